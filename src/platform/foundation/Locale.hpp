#pragma once
// Numbers, language names and text comparison the way the current language writes and sorts
// them (ICU, with the language the texts are shown in; no installed system locale is needed).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A whole number with the language's digits and grouping ("12,345" in "en", "12.345" in "de").
std::string formatInteger(std::int64_t value);
/// A fraction as a percentage without fraction digits (0.35 → "35%" in "en", "35 %" in "de").
std::string formatPercent(double fraction);
/// A number with exactly one fraction digit ("1.8", "2.0" in "en"; "1,8" in "de").
std::string formatOneFractionDigit(double value);

/// The name of a language as that language writes it, its first character upper-cased by that
/// language's rules ("de" → "Deutsch", "fr" → "Français"); nullopt when none is known.
std::optional<std::string> languageNameInItself(std::string_view code);

/// Orders two texts the way the current language sorts them in lists (numbers inside texts by
/// their value): negative, zero or positive.
int localizedStandardCompare(std::string_view a, std::string_view b);
/// Whether `text` contains `part` when case is ignored by the current language's rules. An empty
/// `part` is contained nowhere.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view part);

}  // namespace platform
