#pragma once
// Numbers and language names written the way the current interface language writes them.

#include <cstdint>
#include <string>
#include <string_view>

namespace sliverine {

/// A whole number ("1", "١"...). Non-finite values are written as the locale writes them.
std::string integerText(double value);
/// A fraction as a percentage without fraction digits (0.35 gives "35%", "%35" in Turkish).
std::string percentText(double fraction);
/// A number with exactly one fraction digit ("2.0", "2,0").
std::string oneFractionDigitText(double value);
/// The name of a language as that language writes it, its first character upper-cased by that
/// language's rules; the code itself when no name is known.
std::string languageDisplayName(std::string_view code);

}  // namespace sliverine
