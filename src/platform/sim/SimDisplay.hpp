#pragma once
// A display of the simulated desktop and its Spaces, as a scene or a test describes it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/EdgeInsets.hpp"
#include "platform/geometry/Geometry.hpp"

namespace platform::sim {

using DisplayID = std::uint32_t;
using SpaceID = std::int64_t;

/// One Space of a display. A full-screen Space holds one window in full screen.
struct SpaceSpec {
    SpaceID id = 0;
    bool fullScreen = false;
    friend bool operator==(const SpaceSpec&, const SpaceSpec&) = default;
};

/// How a screen's device description carries its display number.
enum class ScreenNumberForm {
    number,   ///< "NSScreenNumber" is the display id as a number (the normal case)
    missing,  ///< the entry is absent
    text,     ///< the entry is a text, not a number
};

/// The menu bar of a display, and of a display with a camera notch in its top edge (the bar
/// grows to the notch's depth; the safe area starts below the notch).
inline constexpr double kMenuBarHeight = 24;
inline constexpr double kNotchedMenuBarHeight = 37;
inline constexpr double kNotchDepth = 32;

/// The Dock: it reserves a band along one edge of one display (an auto-hidden Dock still keeps
/// a thin band where the pointer brings it out).
enum class DockEdge { bottom, left, right };
struct DockSpec {
    /// The display it sits on; the primary display when absent or gone.
    std::optional<DisplayID> display;
    DockEdge edge = DockEdge::bottom;
    /// The depth of its band, in points.
    double size = kDefaultSize;
    bool autohide = false;
    static constexpr double kDefaultSize = 70;
    static constexpr double kAutoHiddenInset = 4;
    /// The band it takes from its display's visible frame.
    double inset() const { return autohide ? kAutoHiddenInset : size; }
    friend bool operator==(const DockSpec&, const DockSpec&) = default;
};

struct DisplaySpec {
    /// The display id; a fresh one when absent.
    std::optional<DisplayID> id;
    /// The display's UUID in canonical upper-case form; a fresh one when absent.
    std::optional<std::string> uuid;
    /// False for a display the window server gives no UUID for.
    bool hasUUID = true;
    std::string name = "Display";
    /// Global top-left-origin coordinates; the primary display's origin is (0, 0).
    Rect frame;
    /// The usable area; when absent it follows the display: the frame less the menu bar and, on
    /// the Dock's display, the Dock's band.
    std::optional<Rect> visibleFrame;
    /// A camera notch in the top edge: the taller menu bar and a safe area below the notch.
    bool notch = false;
    /// The menu bar's height; `kMenuBarHeight` (or `kNotchedMenuBarHeight` with a notch) when absent.
    std::optional<double> menuBarHeight;
    /// Its Spaces in order; one fresh ordinary Space when empty.
    std::vector<SpaceSpec> spaces;
    /// The Space it shows; the first one when absent.
    std::optional<SpaceID> currentSpace;
    /// The "Display Identifier" of its entry in the managed-Spaces answer; the UUID when absent
    /// (some single-display systems answer "Main").
    std::optional<std::string> spacesIdentifier;
    ScreenNumberForm screenNumber = ScreenNumberForm::number;
    friend bool operator==(const DisplaySpec&, const DisplaySpec&) = default;
};

/// A display as the world holds it now.
struct DisplayState {
    DisplayID id = 0;
    std::optional<std::string> uuid;
    std::string name;
    Rect frame;
    Rect visibleFrame;
    /// The visible frame follows the frame, the menu bar and the Dock (not set by hand).
    bool visibleFrameFollows = true;
    double menuBarHeight = kMenuBarHeight;
    bool notch = false;
    /// The part of the screen that nothing covers: below the notch, when there is one.
    EdgeInsets safeAreaInsets;
    std::vector<SpaceSpec> spaces;
    SpaceID currentSpace = 0;
    std::optional<std::string> spacesIdentifier;
    ScreenNumberForm screenNumber = ScreenNumberForm::number;
    friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

}  // namespace platform::sim
