#pragma once
// What the overlays and the dock show of one window: its application and title. The manager
// builds the labels from its tracked windows; a window it does not track gets the empty label.

#include <cstdint>
#include <string>

namespace sliverine {

struct WindowLabel {
    /// The owning application's process id; 0 for a window the manager does not track.
    std::int32_t pid = 0;
    /// Empty when the manager knows no title.
    std::string title;
    /// Empty when the manager knows no application name.
    std::string appName;
    /// 0 for a window the manager does not track.
    std::uint32_t id = 0;

    friend bool operator==(const WindowLabel&, const WindowLabel&) = default;
};

}  // namespace sliverine
