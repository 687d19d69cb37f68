#pragma once
// Fonts of the system's typeface: a size in points, a weight, a design and whether digits are
// drawn at one fixed width (so that changing numbers do not make text jump).

#include <string>

namespace platform {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, rounded, monospaced, serif };

/// The text styles of the system, each a size and weight.
enum class TextStyle { largeTitle, title1, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2 };

struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedDigits = false;

    friend bool operator==(const Font&, const Font&) = default;

    /// The size of the system font for ordinary controls and text.
    static constexpr double systemFontSize = 13;
    static constexpr double smallSystemFontSize = 11;

    static Font system(double size = systemFontSize, FontWeight weight = FontWeight::regular) {
        return Font{size, weight, FontDesign::standard, false};
    }
    static Font monospacedDigitSystem(double size, FontWeight weight = FontWeight::regular) {
        return Font{size, weight, FontDesign::standard, true};
    }
    /// The font of a text style.
    static Font of(TextStyle style);

    Font withWeight(FontWeight w) const { Font f = *this; f.weight = w; return f; }
    Font withDesign(FontDesign d) const { Font f = *this; f.design = d; return f; }
    Font withMonospacedDigits(bool on = true) const { Font f = *this; f.monospacedDigits = on; return f; }
    Font withSize(double s) const { Font f = *this; f.size = s; return f; }

    /// A short description such as "13 semibold mono-digits", for diagnostics and tests.
    std::string description() const;
};

}  // namespace platform
