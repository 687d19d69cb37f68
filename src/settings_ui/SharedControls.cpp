#include "settings_ui/SharedControls.hpp"

#include <algorithm>
#include <cmath>

#include "platform/graphics/AttributedString.hpp"
#include "settings_ui/ValueTexts.hpp"

namespace sliverine {

namespace forms = platform::forms;

namespace {
// At least 48 points wide, so the slider keeps its place as the text changes width, and never
// narrower than the text itself.
forms::Node valueText(std::string text) {
    forms::Node n = forms::text(std::move(text)).monospacedDigits().lines(1).aligned(forms::Alignment::trailing);
    const double natural = std::ceil(platform::measureText(platform::AttributedString::plain(n.title, *n.font)).width);
    n.frame.minWidth = std::max(48.0, natural);
    n.frame.alignment = forms::Alignment::trailing;
    return n;
}
}  // namespace

forms::Node valueSlider(forms::Binding<double> value, double lower, double upper, double step, std::string text) {
    // The text keeps a minimum width, aligned to the trailing edge, so the slider stays put as
    // the text changes width.
    return forms::hstack({forms::slider(std::move(value), lower, upper, step),
                          valueText(std::move(text))});
}

forms::Node valueSliderRow(std::string label, forms::Binding<double> value, double lower, double upper, double step,
                           std::string text) {
    forms::Node row = valueSlider(std::move(value), lower, upper, step, std::move(text));
    row.children.front().accessibilityLabel = label;
    return forms::labeledRow(std::move(label), std::move(row));
}

forms::Choice<double> widthOptionRow(double width) { return forms::Choice<double>(widthLabel(width), width); }

}  // namespace sliverine

namespace sliverine {

forms::Node noteText(std::string text) {
    return forms::text(std::move(text)).withStyle(platform::TextStyle::caption).withInk(forms::Ink::secondary());
}

forms::Node calloutText(std::string text) {
    return forms::text(std::move(text)).withStyle(platform::TextStyle::callout).withInk(forms::Ink::secondary());
}

}  // namespace sliverine
