#pragma once
// Column widths offered for selection: the built-in widths, when two widths count as the same,
// the outcomes of editing the width lists, and the reader of the percentage field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sliverine {

/// Why a width edit was refused.
enum class WidthEditError {
    /// The percentage is not a whole number from 10 to 100.
    outOfRange,
    /// The width is the same as one of the offered widths.
    duplicate,
    /// The width is the only preset left.
    lastPreset,
    /// The width is not one of the custom widths.
    notCustom,
};

/// The message the settings window shows for a refused edit; none for `notCustom`, which the
/// window's own choices cannot produce.
std::optional<std::string> message(WidthEditError error);

/// The eight built-in widths, ascending (the thirds as exact quotients).
inline const std::array<double, 8> kBuiltInWidths{0.25, 1.0 / 3.0, 0.4, 0.5, 0.6, 2.0 / 3.0, 0.75, 1.0};

/// Two widths are the same when they differ by less than 0.005.
bool sameWidth(double a, double b);
/// Whether some member of the list is the same width.
bool containsSameWidth(const std::vector<double>& list, double width);

/// The whole number typed into a percentage field ("45", "45%", full-width digits, blanks
/// around), or none.
std::optional<std::int64_t> parseNumberField(std::string_view text);

}  // namespace sliverine
