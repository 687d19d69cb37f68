// The practice area and the practice's focus indicator.

#include <algorithm>

#include "app/TutorialView.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/IndicatorColorPicker.hpp"
#include "settings_ui/SampleWindowCard.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::Color;
using platform::GraphicsContext;
using platform::Path;
using platform::Rect;

namespace {
constexpr double kStageRadius = 12;
constexpr double kRingWidth = 2.5;
}  // namespace

// An unfocused card, or one at zero strength, comes back unchanged. Otherwise strength, capped at
// 1, scales the colour's own alpha: 0.8 at strength 0.5 draws at 0.4.
forms::Node PracticeFocus::apply(forms::Node card) const {
    if (!isFocused || strength <= 0) return card;
    const Color base = drawingColor(color);
    const Color c = base.withAlpha(base.alpha * std::min(strength, 1.0));
    if (style == FocusIndicatorStyle::halo) {
        // The card's shape filled with the colour under two glows; the card covers all but the glow.
        return std::move(card).behind([c](GraphicsContext& g, const Rect& r) {
            // Save and restore enclose each pass, so the wide shadow of 8 is gone before the tight
            // one of 3 is set.
            g.save();
            g.setShadow(platform::Shadow{platform::Point{0, 0}, 8, c.withAlpha(0.9)});
            g.fill(Path::roundedRect(r, cornerRadius), c);
            g.restore();
            g.save();
            g.setShadow(platform::Shadow{platform::Point{0, 0}, 3, c.withAlpha(0.7)});
            g.fill(Path::roundedRect(r, cornerRadius), c);
            g.restore();
        });
    }
    // The ring: the shape grown by its width on every side, stroked outside the card's edge.
    return std::move(card).over([c](GraphicsContext& g, const Rect& r) {
        // The stroke is centred on its path, so growing by 2.5 with a width of 2.5 puts the ring
        // from 1.25 to 3.75 points outside the card and leaves a narrow gap.
        g.stroke(Path::roundedRect(r.insetBy(-kRingWidth, -kRingWidth), cornerRadius), c, platform::StrokeStyle::ofWidth(kRingWidth));
    });
}

forms::Node PracticeStage::sampleWindowCard(const TutorialPractice::SampleWindow& window, double s,
                                            const std::map<WindowID, Rect>& frames) const {
    const auto it = frames.find(window.id);
    // A window without a frame in this pass draws nothing.
    if (it == frames.end()) return forms::none();
    const Rect r = it->second;
    // Stacking and the selected state follow the practice's focused window, while the indicator
    // and the opacity follow the motion. At a focus share of 0.25 the gaining card has opacity
    // 0.91 and the losing one, at 0.75, has 0.97.
    const bool focused = practice.focusedWindow.get() == window.id;
    // While the focus moves, the card gaining it fades in and the card losing it fades out.
    const double share = motion.focused() == window.id ? motion.focusShare() : motion.previous() == window.id ? 1 - motion.focusShare() : 0;
    const std::string title = platform::localized(window.title);
    // The size here and the offset below use the same scale: with s at 0.5, a card at x 100 is
    // moved by 50.
    forms::Node card = SampleWindowCard{title, window.symbol, window.hue}.view(platform::Size{r.width() * s, r.height() * s});
    // Passing share > 0 instead of focused lets the card losing the focus keep its indicator until
    // the fade ends.
    card = PracticeFocus{share > 0, settings.focusIndicatorStyle.get(), settings.indicatorColor.get(), share}.apply(std::move(card));
    return std::move(card)
        .withOpacity(0.88 + 0.12 * share)
        .offsetBy(r.minX() * s, r.minY() * s)
        .layer(focused ? 1 : 0)
        .labelled(title)
        .selectedIf(focused)
        .withID("card" + std::to_string(window.id));
}

forms::Node PracticeStage::body(double nominalWidth) const {
    const double aspect = TutorialPractice::area.width / TutorialPractice::area.height;
    // Called whenever the stage is laid out, long after this view value is gone.
    auto content = [stage = *this](platform::Size size) {
        // The scale comes from the size actually laid out, not from nominalWidth. One factor
        // serves both axes because aspectFit below holds the stage to the practice area's
        // proportions.
        const double s = size.width / TutorialPractice::area.width;
        std::vector<forms::Node> layers;
        // The backdrop: a gradient from the top leading to the bottom trailing corner.
        layers.push_back(forms::canvas(platform::Size{size.width, size.height}, [](GraphicsContext& g, const Rect& r) {
                             g.fillGradient(Path::rect(r), platform::LinearGradient{Color::hsb(0.6, 0.25, 0.55), Color::hsb(0.75, 0.3, 0.35),
                                                                                    r.origin, platform::Point{r.maxX(), r.maxY()}});
                         }).hiddenFromAccessibility());
        // The frames are read once per layout, so the cards of one pass share the same moment of
        // the motion.
        const auto frames = stage.motion.frames();
        for (const auto& w : stage.practice.windows()) layers.push_back(stage.sampleWindowCard(w, s, frames));
        forms::Node area = forms::zstack(std::move(layers), forms::Alignment::leading).sized(size.width, size.height);
        if (stage.isKey) return area;
        // The hint, centred, while the window is not key.
        forms::Node hint = forms::text(platform::localized("Click here, then try your shortcuts"))
                               .withStyle(platform::TextStyle::callout)
                               .weight(platform::FontWeight::medium)
                               .padded(forms::EdgeInsets::symmetric(12, 6))
                               .behind([](GraphicsContext& g, const Rect& r) {
                                   // Half the height as radius gives the hint round ends, 14 for a
                                   // height of 28. The appearance is read while drawing, not when
                                   // the view is built.
                                   g.fill(Path::roundedRect(r, r.height() / 2), g.look().appearance == platform::Appearance::dark
                                                                                    ? Color::black(0.55)
                                                                                    : Color::white(0.8));
                               })
                               .layer(2);
        // The hint goes into an outer stack because the cards' stack is aligned to the leading
        // edge, which would pull it off centre.
        return forms::zstack({std::move(area), std::move(hint)});
    };
    // The border is added after the clip, so rounding the content does not cut into it.
    return forms::geometryReader(platform::Size{nominalWidth, nominalWidth / aspect}, content)
        .aspectFit(aspect)
        .fillWidth()
        .clipped(kStageRadius)
        .over([](GraphicsContext& g, const Rect& r) {
            // The inset of half the line width keeps the 1-point border inside the stage, and
            // taking the same 0.5 off the radius, 12 to 11.5, keeps its corners parallel to the
            // clipped ones.
            g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), kStageRadius - 0.5),
                     forms::Ink::primary().withOpacity(0.15).resolve(g.look()), platform::StrokeStyle::ofWidth(1));
        })
        .labelled(platform::localized("Practice area"))
        .withID("stage");
}

}  // namespace sliverine
