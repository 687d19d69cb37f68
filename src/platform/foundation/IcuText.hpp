#pragma once
// Conversions between the UTF-8 texts of the program and ICU's texts and locales. Internal to
// the foundation module.

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::icu_text {

inline icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

inline std::string utf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

/// ICU's name of a language code ("zh-Hans" → "zh_Hans").
inline std::string localeName(std::string_view language) {
    std::string name(language);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

inline icu::Locale locale(std::string_view language) { return icu::Locale(localeName(language).c_str()); }

}  // namespace platform::icu_text
