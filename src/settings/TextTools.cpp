/*
 * Converts UTF-8 or UTF-16 input to ICU strings to test or change it, and returns UTF-8.
 */
#include "settings/TextTools.hpp"

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace sliverine {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

bool containsWhitespaceOrNewline(std::string_view text) {
    const icu::UnicodeString s = fromUtf8(text);
    for (std::int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (u_isUWhiteSpace(c)) return true;
        // Advances by whole code points: a character outside the basic plane takes two units.
        i += U16_LENGTH(c);
    }
    return false;
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    // The root locale keeps "i" becoming "I" even for a Turkish user. The result can be longer
    // than the input, as "ß" becomes "SS".
    s.toUpper(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string utf8FromUtf16(std::u16string_view units) {
    return toUtf8(icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())));
}

}  // namespace sliverine
