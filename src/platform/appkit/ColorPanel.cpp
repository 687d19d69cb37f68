/*
 * Shows a floating panel with a colour sample, swatches and a hex field, and reports each pick to
 * the callback given by the latest `show()`. The form is described by `State::body()` from the
 * fields of `State`, and both a swatch and a submitted text end in `State::choose()`, which
 * updates those fields, calls back and asks for a refresh. The window and form host are created on
 * the first `show()` that has application state, then reused. Closing only orders the window out.
 */
#include "platform/appkit/ColorPanel.hpp"

#include <cctype>
#include <cmath>
#include <optional>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/forms/FormHost.hpp"

namespace platform {

namespace {
constexpr double kPanelWidth = 232;
constexpr double kSwatch = 24;
constexpr std::uint16_t kEscapeKey = 53;

// The panel's content: the form, and Escape puts the panel away.
class ColorPanelView : public FormView {
public:
    using FormView::FormView;
    void keyDown(const UIEvent& e) override {
        // While a control has the focus, Escape goes to the form instead, so it does not put the
        // panel away in the middle of an edit.
        if (e.keyCode == kEscapeKey && !host()->focusedControl()) {
            if (auto w = window()) w->orderOut();
            return;
        }
        FormView::keyDown(e);
    }
};

// "#rrggbb", "rrggbb" or the same with alpha; surrounding spaces are ignored.
std::optional<Color> parseTypedColor(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Text made only of spaces is already empty here, so the start stays 0 and an empty string
    // goes to the parser without a "#".
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text = text.substr(start);
    // The "#" is optional when typing: " ff8800 " reaches the parser as "#ff8800".
    if (!text.empty() && text[0] != '#') text = "#" + text;
    return Color::fromHex(text);
}
}  // namespace

// What the panel and its form share. It owns the host, and the form's callbacks use it through a
// plain `this`, so it must outlive them; the host's own closure holds it weakly to avoid a cycle.
struct ColorPanel::State {
    Color color = Color::black();
    std::string typed;
    std::string problem;
    std::function<void(const Color&)> onChoose;
    std::shared_ptr<forms::FormHost> host;
    std::shared_ptr<Panel> window;

    // Called from the form's controls, so the host exists by then. The fields are set before the
    // callback: if that calls `show()` with another colour, nothing here overwrites it afterwards.
    void choose(const Color& c) {
        color = c;
        // Keeps the first seven characters, the length of "#rrggbb", so the field shows no alpha.
        typed = c.hex().substr(0, 7);
        problem.clear();
        if (onChoose) {
            auto f = onChoose;  // the well may open the panel again from its binding
            f(c);
        }
        host->setNeedsUpdate();
    }

    // Builds the whole form anew from the current fields. A change to them appears only once the
    // host updates, which is why the handlers that alter them outside the field's binding ask for
    // it.
    forms::Node body() {
        namespace f = forms;
        std::vector<f::Node> wells;
        for (const auto& [name, c] : swatches()) {
            // The click and drawing functions live on after this loop, so each captures its own
            // copy of the colour.
            const Color swatch = c;
            wells.push_back(f::button(name, [this, swatch] { choose(swatch); })
                                .withLabelHidden()
                                .styled(f::ButtonStyle::plain)
                                .sized(kSwatch, kSwatch)
                                .behind([swatch](GraphicsContext& g, const Rect& r) {
                                    g.fill(Path::roundedRect(r, 4), swatch);
                                    g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), 4), g.color(SystemColor::separator));
                                }));
        }
        // The drawing keeps the colour of this build and does not read the state later, so a new
        // choice needs a new form to show.
        const Color shown = color;
        f::Node sample = f::canvas(Size{44, 24}, [shown](GraphicsContext& g, const Rect& r) {
            g.fill(Path::roundedRect(r, 4), shown);
            g.stroke(Path::roundedRect(r.insetBy(0.5, 0.5), 4), g.color(SystemColor::separator));
        });
        // Typing changes only the text and clears the old message. The colour and the callback
        // wait for the submit, so half-typed values are never reported.
        f::Node field = f::textField("Hex", f::Binding<std::string>{[this] { return typed; }, [this](std::string t) {
                                                                         typed = std::move(t);
                                                                         problem.clear();
                                                                     }},
                                     "#rrggbb")
                            .submit([this] {
                                if (auto c = parseTypedColor(typed)) {
                                    // Typed colours are made opaque: an alpha given in the text is
                                    // accepted but dropped.
                                    choose(c->withAlpha(1));
                                } else {
                                    // The rejected text stays in the field for correction, and the
                                    // colour chosen before stays in force without a callback.
                                    problem = "Type a color as #rrggbb.";
                                    Application::shared().beep();
                                    host->setNeedsUpdate();
                                }
                            });
        std::vector<f::Node> rows{f::hstack({std::move(sample), f::text(color.hex().substr(0, 7)).monospacedDigits(), f::spacer()}),
                                  f::grid(kSwatch, 6, 6, std::move(wells)), f::labeledRow("Hex", std::move(field))};
        // The message takes up a row only while there is one.
        if (!problem.empty()) rows.push_back(f::text(problem).withInk(forms::Ink::secondary()));
        return f::vstack(std::move(rows), 10, f::Alignment::leading).padded(12);
    }
};

ColorPanel::ColorPanel() : state_(std::make_shared<State>()) {}
ColorPanel::~ColorPanel() = default;

ColorPanel& ColorPanel::shared() {
    auto* s = appkit_detail::state();
    static ColorPanel detached;  // without a world nothing is shown
    if (!s) return detached;
    // Kept in the application state, not in a static, so each such state gets its own panel, made
    // when first asked for.
    if (!s->colorPanel) s->colorPanel = std::shared_ptr<ColorPanel>(new ColorPanel());
    return *s->colorPanel;
}

// The order here is the order in the grid, and each name becomes the hidden label of its button.
const std::vector<std::pair<std::string, Color>>& ColorPanel::swatches() {
    static const std::vector<std::pair<std::string, Color>> all{
        {"Red", Color::rgb(1, 0.231, 0.188)},      {"Orange", Color::rgb(1, 0.584, 0)},    {"Yellow", Color::rgb(1, 0.8, 0)},
        {"Green", Color::rgb(0.204, 0.78, 0.349)}, {"Mint", Color::rgb(0, 0.78, 0.745)},   {"Teal", Color::rgb(0.188, 0.69, 0.78)},
        {"Blue", Color::rgb(0, 0.478, 1)},         {"Indigo", Color::rgb(0.345, 0.337, 0.839)}, {"Purple", Color::rgb(0.686, 0.322, 0.871)},
        {"Pink", Color::rgb(1, 0.176, 0.333)},     {"Brown", Color::rgb(0.635, 0.518, 0.369)}, {"Gray", Color::rgb(0.557, 0.557, 0.576)},
        {"Black", Color::black()},                 {"White", Color::white(1)},
    };
    return all;
}

// Sets up the panel for a new opener: the earlier callback is replaced and hears nothing more.
// Showing does not itself report a colour; only a pick does.
void ColorPanel::show(const Color& current, std::function<void(const Color&)> onChoose) {
    State& st = *state_;
    st.color = current;
    st.typed = current.hex().substr(0, 7);
    st.problem.clear();
    st.onChoose = std::move(onChoose);
    // Leaves after the values are stored, so `color()` answers with the current colour even where
    // no window can be shown.
    if (!appkit_detail::state()) return;
    if (!st.window) {
        // A strong reference here would form a cycle, with the state owning the host, the host its
        // closure and the closure the state, and none would be freed.
        std::weak_ptr<State> weak = state_;
        st.host = std::make_shared<forms::FormHost>([weak] {
            auto self = weak.lock();
            return self ? self->body() : forms::Node{};
        });
        // Measured once, from the form as it is at the first opening. A fitting height of 150.2
        // becomes 151 + 24 = 175.
        const double height = std::ceil(st.host->fittingSize(kPanelWidth).height) + 24;
        const Size size{kPanelWidth, height};
        using namespace StyleMask;
        st.window = std::make_shared<Panel>(Rect(Point{0, 0}, size), titled | closable | utilityWindow);
        st.window->setTitle("Colors");
        st.window->setLevel(WindowLevel::floating);
        st.window->setContentView(std::make_shared<ColorPanelView>(st.host, Rect(Point{0, 0}, size)));
        // Beside the window that opened it: at the right of the main screen, near its top.
        if (auto screen = Screen::primary()) {
            const Rect v = screen->visibleFrame;
            // The frame's own size is subtracted because the origin is its lower corner: with the
            // visible right edge at 1440 and a frame 232 wide, x is 1188. This runs only at
            // creation, so a later `show()` does not move the panel back.
            st.window->setFrameOrigin(Point{v.maxX() - st.window->frame().width() - 20, v.maxY() - st.window->frame().height() - 60});
        } else {
            st.window->center();
        }
    }
    // Needed when the window is reused, as its form still describes the previous opening; updating
    // first brings it forward with the new colour and text.
    st.host->update();
    st.window->makeKeyAndOrderFront();
}

void ColorPanel::close() {
    // The window, host and callback are kept for the next `show()`. Before the first one there is
    // nothing to hide.
    if (state_->window) state_->window->orderOut();
}

bool ColorPanel::isVisible() const { return state_->window && state_->window->isVisible(); }
Color ColorPanel::color() const { return state_->color; }
// Null until a `show()` has created the window; after `close()` it still returns the hidden one.
std::shared_ptr<Window> ColorPanel::window() const { return state_->window; }

}  // namespace platform
