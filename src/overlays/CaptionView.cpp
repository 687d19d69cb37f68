/*
 * Builds the caption's styled text and draws it as one centred line. `windowCaptionText` chooses
 * the wording and gets its styling from `captionText`; `CaptionView` paints whatever text it
 * holds, or nothing without one.
 */
#include "overlays/CaptionView.hpp"

#include <cmath>

#include "platform/foundation/Locale.hpp"

namespace sliverine {

platform::AttributedString captionText(std::string text, platform::FontWeight weight) {
    const double alpha = weight == platform::FontWeight::semibold ? 0.95 : 0.8;
    return platform::AttributedString(std::move(text),
                                      platform::TextAttributes{platform::Font::system(12, weight), platform::Color::white(1, alpha)},
                                      platform::ParagraphStyle{platform::TextAlignment::center, platform::LineBreak::truncateTail, 0});
}

std::optional<platform::AttributedString> windowCaptionText(const std::string& title, const std::string& appName) {
    using platform::FontWeight;
    // Title "a.txt" with application "Editor" gives both parts, while "a.txt - editor" already
    // names it and stands alone.
    if (!title.empty() && !appName.empty() && !platform::localizedCaseInsensitiveContains(title, appName)) {
        platform::AttributedString s = captionText(appName, FontWeight::semibold);
        s.append(captionText("  \u2014  " + title, FontWeight::regular));
        return s;
    }
    if (!title.empty()) return captionText(title, FontWeight::semibold);
    if (!appName.empty()) return captionText(appName, FontWeight::semibold);
    return std::nullopt;
}

void CaptionView::draw(platform::GraphicsContext& g, const platform::Rect&) {
    if (!text) return;
    const platform::Rect b = bounds();
    const double h = std::ceil(platform::measureText(*text).height);
    // The line limit is set on a copy, so the stored text keeps its own paragraph style.
    platform::AttributedString oneLine = *text;
    platform::ParagraphStyle p = oneLine.paragraph();
    p.maximumLines = 1;  // the last visible line truncates
    oneLine.setParagraph(p);
    g.drawText(oneLine, platform::Rect(12, std::round((b.height() - h) / 2), b.width() - 24, h));
}

}  // namespace sliverine
