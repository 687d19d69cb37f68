#pragma once
// A per-application rule: tile or float the application's windows, and where and how wide a new
// window of it enters the strip.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "strip/RawEnum.hpp"

namespace sliverine {

/// The longest bundle identifier a rule takes, in bytes: the desktop's limit for the name of a
/// file, which an application's identifier never exceeds.
inline constexpr std::size_t kLongestBundleID = 255;

struct AppRule {
    enum class Disposition { tile, floating };
    /// How the application's windows share columns.
    enum class Grouping { separate, stack, tabbed };
    /// Where a new window's column enters the strip.
    enum class Position { afterFocus, start, end };

    /// The application's bundle identifier, without white space.
    std::string bundleID;
    Disposition disposition = Disposition::tile;
    /// Width fraction of the usable width for a new window, 0.1 to 1 when present.
    std::optional<double> initialWidth;
    Grouping grouping = Grouping::separate;
    /// Share of a stack's height for a new window, 0.1 to 0.9 when present.
    std::optional<double> stackShare;
    Position position = Position::afterFocus;

    friend bool operator==(const AppRule&, const AppRule&) = default;

    /// A fresh tiling rule without placement options.
    static AppRule tiling(std::string bundleID);
    /// A floating rule without placement options.
    static AppRule floatingRule(std::string bundleID);

    /// The rule sets an initial width, a grouping other than separate columns, or a position
    /// other than after the focused column (a stack share alone does not count).
    bool hasPlacementOptions() const;
};

template <>
struct RawTexts<AppRule::Disposition> {
    static constexpr std::array<std::string_view, 2> values{"tile", "float"};
};
template <>
struct RawTexts<AppRule::Grouping> {
    static constexpr std::array<std::string_view, 3> values{"separate", "stack", "tabbed"};
};
template <>
struct RawTexts<AppRule::Position> {
    static constexpr std::array<std::string_view, 3> values{"afterFocus", "start", "end"};
};

/// The localized titles of the rule editor's pickers.
std::string title(AppRule::Disposition d);
std::string title(AppRule::Grouping g);
std::string title(AppRule::Position p);

/// The list with trimmed identifiers, without rules whose identifier is empty, holds white space
/// or repeats an earlier one, and with out-of-range widths and shares cleared.
std::vector<AppRule> sanitizedRules(const std::vector<AppRule>& rules);

}  // namespace sliverine

/// {"bundleID", "disposition", "initialWidth"?, "grouping", "stackShare"?, "position"}.
template <>
struct platform::JsonCodec<sliverine::AppRule> {
    static Json encode(const sliverine::AppRule& r);
    static std::optional<sliverine::AppRule> decode(const Json& j, JsonContext& ctx);
};
