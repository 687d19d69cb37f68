/*
 * Maps each text style to a point size and weight of the system typeface, and prints a font as
 * short text for diagnostics.
 */
#include "platform/graphics/Font.hpp"

#include <cmath>
#include <cstdio>

namespace platform {

Font Font::of(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return system(26);
        case TextStyle::title1: return system(22);
        case TextStyle::title2: return system(17);
        case TextStyle::title3: return system(15);
        case TextStyle::headline: return system(13, FontWeight::bold);
        case TextStyle::subheadline: return system(11);
        case TextStyle::body: return system(13);
        case TextStyle::callout: return system(12);
        case TextStyle::footnote: return system(10);
        case TextStyle::caption: return system(10);
        case TextStyle::caption2: return system(10, FontWeight::medium);
    }
    // Reached only by a value outside the enumerators, which gets 13 point regular, the same as
    // body.
    return system();
}

std::string Font::description() const {
    // Both tables are indexed by the enum's numeric value, so they must keep the order of
    // FontWeight and FontDesign: semibold is 5.
    static const char* const weights[] = {"ultralight", "thin", "light", "regular", "medium", "semibold", "bold", "heavy", "black"};
    static const char* const designs[] = {"", " rounded", " monospaced", " serif"};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%g %s%s%s", size, weights[static_cast<int>(weight)], designs[static_cast<int>(design)],
                  monospacedDigits ? " mono-digits" : "");
    return buf;
}

}  // namespace platform
