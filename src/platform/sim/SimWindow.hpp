#pragma once
// A window of the simulated desktop, as a scene or a test describes it, and its behaviours.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/ax/AXError.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/sim/SimDisplay.hpp"

namespace platform::sim {

using WindowNumber = std::uint32_t;

/// A title-bar button of a window.
struct ButtonSpec {
    bool enabled = true;
    /// Its "AXSubrole"; the button's own kind ("AXMinimizeButton", ...) when absent.
    std::optional<std::string> subrole;
    /// Reads of these button attributes fail with the error.
    std::map<std::string, AXError, std::less<>> failingAttributes;
    friend bool operator==(const ButtonSpec&, const ButtonSpec&) = default;
};

/// How a window reacts to the Accessibility interface. Each knob stands for a kind of
/// application met in practice.
struct WindowBehaviour {
    /// Limits its size the way the application's own minimum and maximum do.
    std::optional<Size> minSize;
    std::optional<Size> maxSize;
    /// Answers success to a smaller size but keeps its size in the axes that would shrink.
    bool refusesToShrink = false;
    /// A set size answers success at once but takes effect this many seconds later.
    double lateSize = 0;
    /// Keeps itself inside the visible frame of the display it lands on.
    bool clampsToDisplay = false;
    /// Sizes itself in whole character cells (a terminal): a size reads back as the largest
    /// multiple of the cell not above the one asked for, in each axis.
    std::optional<Size> cellSize;
    /// Every Accessibility call concerning the window takes this long (added to the application's).
    double latency = 0;
    /// Calls concerning the window fail after the messaging timeout.
    bool hangs = false;
    /// Reads and writes of these attributes fail with the error.
    std::map<std::string, AXError, std::less<>> failingAttributes;
    /// Writes (only) of these attributes fail with the error.
    std::map<std::string, AXError, std::less<>> failingWrites;
    /// Reads of these attributes answer this value instead (absent: success without a value).
    std::map<std::string, std::optional<Value>, std::less<>> valueOverrides;
    /// The private element-to-number lookup finds the window's number.
    bool hasWindowNumber = true;
    bool positionSettable = true;
    bool sizeSettable = true;
    friend bool operator==(const WindowBehaviour&, const WindowBehaviour&) = default;
};

/// How the window's row of the window list is damaged (a test of the readers' skipping).
enum class RowDefect {
    none,
    missingNumber,
    missingOwner,
    ownerNotANumber,
    missingLayer,
    missingAlpha,
    alphaNotANumber,
    missingBounds,
    boundsNotADictionary,
    boundsIncomplete,
};

struct WindowSpec {
    /// The window number; a fresh one when absent.
    std::optional<WindowNumber> number;
    std::optional<std::string> title;
    /// Global top-left-origin coordinates.
    Rect frame{100, 100, 800, 600};
    std::optional<std::string> role = std::string("AXWindow");
    std::optional<std::string> subrole = std::string("AXStandardWindow");
    bool modal = false;
    /// The window this one belongs to (a sheet, drawer or panel of it): its "AXParent" and
    /// "AXWindow" name that window.
    std::optional<WindowNumber> owner;
    std::optional<ButtonSpec> minimizeButton = ButtonSpec{};
    std::optional<ButtonSpec> fullScreenButton = ButtonSpec{};
    std::optional<ButtonSpec> closeButton = ButtonSpec{};
    /// "AXDocument": a text (or a URL when `documentIsURL`); absent answers "no value".
    std::optional<std::string> document;
    bool documentIsURL = false;
    std::int32_t layer = 0;
    double alpha = 1.0;
    bool minimized = false;
    /// The Space it is on; the current Space of the display it lies on when absent.
    std::optional<SpaceID> space;
    /// Shown on every Space of its display.
    bool onAllSpaces = false;
    /// Opens as a tab of this window of the same application (behind the selected tab, with its
    /// frame).
    std::optional<WindowNumber> tabOf;
    RowDefect rowDefect = RowDefect::none;
    WindowBehaviour behaviour;
    friend bool operator==(const WindowSpec&, const WindowSpec&) = default;
};

/// A window as the world holds it now.
struct WindowState {
    WindowNumber number = 0;
    std::int32_t pid = 0;
    std::optional<std::string> title;
    Rect frame;
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    bool modal = false;
    std::optional<WindowNumber> owner;
    std::optional<ButtonSpec> minimizeButton;
    std::optional<ButtonSpec> fullScreenButton;
    std::optional<ButtonSpec> closeButton;
    std::optional<std::string> document;
    bool documentIsURL = false;
    std::int32_t layer = 0;
    double alpha = 1.0;
    bool minimized = false;
    bool fullScreen = false;
    SpaceID space = 0;
    bool onAllSpaces = false;
    /// The tab group it belongs to (windows of one group share one frame; only the selected tab
    /// is on screen).
    std::optional<std::uint64_t> tabGroup;
    bool selectedTab = true;
    /// Listed as on screen by the window server now.
    bool onScreen = false;
    RowDefect rowDefect = RowDefect::none;
    WindowBehaviour behaviour;
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

/// One of the program's own windows (its panels), which the window server lists under the
/// program's own process id.
struct OwnWindowSpec {
    Rect frame;
    std::int32_t level = 0;
    double alpha = 1.0;
    /// Ordered in (shown); an ordered-out window is not listed on screen.
    bool visible = true;
    std::optional<std::string> title;
    friend bool operator==(const OwnWindowSpec&, const OwnWindowSpec&) = default;
};

/// Where to put a window in the front-to-back order of its level.
enum class WindowOrdering { front, back, above, below };

}  // namespace platform::sim
