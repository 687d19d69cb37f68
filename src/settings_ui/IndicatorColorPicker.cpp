/*
 * Builds a row of colour choices that all write to one IndicatorColor binding. The swatches set a
 * fixed value when clicked, while the colour well converts between the drawing colour and a custom
 * value. Which item is marked as selected is decided while the row is built, by reading the
 * binding, and drawn as a ring around that item.
 */
#include "settings_ui/IndicatorColorPicker.hpp"

#include "platform/foundation/Localization.hpp"
#include "platform/graphics/Image.hpp"
#include "strip/RawEnum.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::Color;
using platform::Path;
using platform::Rect;

namespace {

// The side of a swatch button in points, and also the diameter of the ring around the colour well.
constexpr double kFrame = 26;

// A ring stroked inside a circle of the given diameter, centred in `r`.
void ring(platform::GraphicsContext& g, const Rect& r, double diameter) {
    // For a diameter of 24 the stroked circle is 22 wide, and the 2-point line covers radii 10 to
    // 12. A swatch has radius 9, which leaves a 1-point gap inside the ring.
    const double inset = 1;  // half the 2-point line, so the line lies inside the edge
    const Rect circle(r.midX() - diameter / 2 + inset, r.midY() - diameter / 2 + inset, diameter - 2 * inset, diameter - 2 * inset);
    g.stroke(Path::oval(circle), forms::Ink::primary().resolve(g.look()), platform::StrokeStyle::ofWidth(2));
}

forms::Node swatch(const IndicatorColor& value, const std::string& name, bool accent, const forms::Binding<IndicatorColor>& selection) {
    const bool selected = selection.get().rawValue() == value.rawValue();
    // The drawer captures copies, not references, because it runs later, when the parameters of
    // this call are gone.
    forms::Drawer label = [value, accent, selected](platform::GraphicsContext& g, const Rect& r) {
        const Rect circle(r.midX() - 9, r.midY() - 9, 18, 18);
        g.fill(Path::oval(circle), drawingColor(value));
        if (accent) {
            // The symbol lookup can come back empty; the filled circle is then drawn without the
            // letter.
            if (auto a = platform::Image::symbol("a.circle")) {
                platform::ImageDrawing d;
                d.tint = Color::white(1);
                g.drawImage(*a, Rect(r.midX() - 5.5, r.midY() - 5.5, 11, 11), d);
            }
        }
        if (selected) ring(g, r, 24);
    };
    // The button has no text of its own, so the name is given as its label and help, and the
    // drawing is laid over it.
    return forms::button("", [selection, value] { selection.set(value); })
        .styled(forms::ButtonStyle::borderless)
        .sized(kFrame, kFrame)
        .over(std::move(label))
        .labelled(name)
        .withHelp(name)
        .selectedIf(selected);
}

}  // namespace

Color drawingColor(const IndicatorColor& color) {
    const RGBAColor c = color.nsColor();
    return Color::rgb(c.red, c.green, c.blue, c.alpha);
}

forms::Node indicatorColorPicker(forms::Binding<IndicatorColor> selection) {
    std::vector<forms::Node> items;
    items.push_back(swatch(IndicatorColor::accent(), platform::localized("System accent color"), true, selection));
    for (auto p : allCases<IndicatorColor::Palette>()) {
        items.push_back(swatch(IndicatorColor::palette(p), displayName(p), false, selection));
    }

    const std::string customName = platform::localized("Custom color");
    // Reading goes through drawingColor, so the well shows the current colour even when a swatch
    // is selected. Writing stores a custom colour with alpha fixed at 1, whatever alpha the well
    // delivers.
    forms::Binding<Color> well{[selection] { return drawingColor(selection.get()); },
                               [selection](Color c) {
                                   selection.set(IndicatorColor::customFrom(RGBAColor{c.red, c.green, c.blue, 1}));
                               }};
    forms::Node wellNode = forms::colorWell(customName, std::move(well), false).withLabelHidden().withHelp(customName);
    if (selection.get().customValue()) {
        // Set in place: assigning the node its own moved self would empty its label and help.
        wellNode.overlay = [](platform::GraphicsContext& g, const Rect& r) { ring(g, r, kFrame); };
    }
    items.push_back(std::move(wellNode));
    return forms::hstack(std::move(items), 6);
}

}  // namespace sliverine
