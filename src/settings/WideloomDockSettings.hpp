#pragma once
// The user's settings of the program's own dock.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.hpp"
#include "strip/RawEnum.hpp"

namespace sliverine {

struct WideloomDockSettings {
    /// What the dock lists while windows are not arranged in a strip.
    enum class Source { desktop, runningApps };
    /// Whether the strip gives up room for the dock, the dock floats over windows, or the dock
    /// shows only when the pointer reaches the bottom edge.
    enum class Placement { reserved, floating, reveal };
    /// Whether a scroll over the dock moves its icon row or the display's strip.
    enum class Scrolling { browse, linked };

    bool enabled = false;
    Source source = Source::desktop;
    Placement placement = Placement::reserved;
    Scrolling scrolling = Scrolling::browse;
    /// One icon per application instead of one per window.
    bool groupByApp = false;
    /// Favourite applications first.
    bool showFavorites = false;
    /// Bundle identifiers of the favourite applications, in the user's order.
    std::vector<std::string> favorites;

    friend bool operator==(const WideloomDockSettings&, const WideloomDockSettings&) = default;
};

template <>
struct RawTexts<WideloomDockSettings::Source> {
    static constexpr std::array<std::string_view, 2> values{"desktop", "runningApps"};
};
template <>
struct RawTexts<WideloomDockSettings::Placement> {
    static constexpr std::array<std::string_view, 3> values{"reserved", "floating", "reveal"};
};
template <>
struct RawTexts<WideloomDockSettings::Scrolling> {
    static constexpr std::array<std::string_view, 2> values{"browse", "linked"};
};

}  // namespace sliverine

/// One object with all seven fields, each required with its JSON type; other keys are ignored.
template <>
struct platform::JsonCodec<sliverine::WideloomDockSettings> {
    static Json encode(const sliverine::WideloomDockSettings& s);
    static std::optional<sliverine::WideloomDockSettings> decode(const Json& j, JsonContext& ctx);
};
