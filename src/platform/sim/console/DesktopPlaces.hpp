#pragma once
// Where things are on the desktop in the words of the console: displays by their id, Spaces
// by their place among their display's Spaces (1, 2, ...), as "displays" lists them, and where
// a window's frame lies.

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimDisplay.hpp"
#include "platform/sim/SimWindow.hpp"

namespace platform::sim::console {

/// A Space as "displays" numbers it.
struct SpacePlace {
    DisplayID display = 0;
    /// 1 for the display's first Space.
    std::size_t number = 0;
};

/// The display that holds the Space and its number there; none for a Space no display holds.
std::optional<SpacePlace> spacePlace(const std::vector<DisplayState>& displays, SpaceID space);

/// Where a frame lies on the displays.
struct FramePlace {
    /// The display it overlaps most; none when it overlaps none.
    std::optional<DisplayID> display;
    /// It shows at most one point's width or height of that display (a window waiting beside it).
    bool parked = false;
};

FramePlace framePlace(const std::vector<DisplayState>& displays, const Rect& frame);

/// "display 1 Space 2", "display 2, Space 1 of display 1", "off every display, Space 1 of
/// display 1", "display 1, parked, Space 2", "display 1, every Space": a window's display by its
/// frame and its Space as "displays" numbers it.
std::string windowPlaceText(const std::vector<DisplayState>& displays, const WindowState& window);

}  // namespace platform::sim::console
