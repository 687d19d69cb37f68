#pragma once
// Text in runs of one font and colour each, with one paragraph style for the whole string.

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"

namespace platform {

enum class TextAlignment { natural, left, center, right };
enum class LineBreak { wordWrap, charWrap, clip, truncateHead, truncateTail, truncateMiddle };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::natural;
    LineBreak lineBreak = LineBreak::wordWrap;
    /// At most this many lines; 0 means no limit. Truncation applies to the last line shown.
    int maximumLines = 0;
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct TextAttributes {
    Font font = Font::system();
    /// Absent: the label colour of the look the text is drawn in.
    std::optional<Color> color;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

class AttributedString {
public:
    struct Run {
        std::string text;  // UTF-8
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes = {}, ParagraphStyle paragraph = {});
    static AttributedString plain(std::string text, Font font = Font::system(), std::optional<Color> color = std::nullopt) {
        return AttributedString(std::move(text), TextAttributes{font, color});
    }

    AttributedString& append(std::string text, TextAttributes attributes);
    AttributedString& append(const AttributedString& other);

    const std::vector<Run>& runs() const { return runs_; }
    const ParagraphStyle& paragraph() const { return paragraph_; }
    void setParagraph(ParagraphStyle p) { paragraph_ = p; }
    AttributedString withParagraph(ParagraphStyle p) const { AttributedString s = *this; s.paragraph_ = p; return s; }

    /// The plain text of all runs.
    std::string string() const;
    bool empty() const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    std::vector<Run> runs_;
    ParagraphStyle paragraph_;
};

/// The size a text takes when laid out, wrapped at `maxWidth` when one is given (and the paragraph
/// style wraps), in points. Every backend lays text out with the same metrics, so a measurement
/// made here matches what is drawn.
Size measureText(const AttributedString& text, std::optional<double> maxWidth = std::nullopt);
/// The number of lines the text takes at that width.
int lineCount(const AttributedString& text, std::optional<double> maxWidth = std::nullopt);
/// How many characters of the text no installed font has a glyph for (they would be drawn as
/// missing-glyph boxes).
int missingGlyphCount(const AttributedString& text);

}  // namespace platform
