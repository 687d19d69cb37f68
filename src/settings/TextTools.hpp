#pragma once
// Unicode text helpers of the settings layer (over ICU): white-space trimming, upper-casing,
// the full-width to half-width transform, character counts and locale-aware number reading.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sliverine {

/// Whether the code point is white space or a line break.
bool isWhitespaceOrNewline(char32_t c);
/// The text without white space and line breaks at both ends.
std::string trimWhitespaceAndNewlines(std::string_view text);
/// Whether any character of the text is white space or a line break.
bool containsWhitespaceOrNewline(std::string_view text);
/// The text in upper case (locale-independent).
std::string uppercased(std::string_view text);
/// Full-width characters replaced by their half-width forms; none when the transform fails.
std::optional<std::string> fullWidthToHalfWidth(std::string_view text);
/// UTF-16 units as UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8FromUtf16(std::u16string_view units);
/// The number of Unicode characters (code points), not bytes.
std::int64_t characterCount(std::string_view text);

/// The number the whole text reads as with the decimal format of the user's locale, else with
/// the plain format of the POSIX locale; none when neither reads all of it.
std::optional<double> parseLocalizedNumber(std::string_view text);

}  // namespace sliverine
