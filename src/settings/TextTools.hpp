#pragma once
// Unicode text helpers of the settings layer (over ICU) that the platform's own text helpers
// do not offer.

#include <string>
#include <string_view>

namespace sliverine {

/// Whether any character of the text is white space or a line break.
bool containsWhitespaceOrNewline(std::string_view text);
/// The text in upper case (locale-independent).
std::string uppercased(std::string_view text);
/// UTF-16 units as UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8FromUtf16(std::u16string_view units);

}  // namespace sliverine
