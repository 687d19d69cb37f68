#pragma once
// Screens as the application object sees them, in the system's order: the first screen holds
// the menu bar and defines the coordinate space. Frames are in bottom-left-origin coordinates
// (y grows upwards from the bottom of the first screen). When the screens change, the
// application's default notification centre posts
// `kApplicationDidChangeScreenParametersNotification`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/geometry/EdgeInsets.hpp"
#include "platform/geometry/Geometry.hpp"

namespace platform {

inline constexpr std::string_view kApplicationDidChangeScreenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification";
/// The device-description key of the display number (an integer).
inline constexpr std::string_view kScreenNumberKey = "NSScreenNumber";

struct Screen {
    Rect frame;
    /// Without the menu bar and the dock.
    Rect visibleFrame;
    /// The part nothing covers, as distances from the frame's edges: below a camera notch.
    EdgeInsets safeAreaInsets;
    std::string localizedName;
    /// "NSScreenNumber" (the display id) and "NSDeviceSize".
    ValueDictionary deviceDescription;
    friend bool operator==(const Screen&, const Screen&) = default;

    static std::vector<Screen> screens();
    /// The first screen, or nullopt without screens.
    static std::optional<Screen> primary();
};

}  // namespace platform
