#pragma once
// An event as a window hands it to its views: mouse presses, drags, moves, tracking-area
// entries and exits, scroll-wheel samples and key presses. Locations are in the window's
// coordinates (bottom-left origin); the global location is the window server's (top-left origin).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometry/Geometry.hpp"
#include "platform/input/Event.hpp"

namespace platform {

class TrackingArea;

struct UIEvent {
    enum class Type {
        leftMouseDown,
        leftMouseUp,
        leftMouseDragged,
        rightMouseDown,
        rightMouseUp,
        mouseMoved,
        mouseEntered,
        mouseExited,
        scrollWheel,
        keyDown,
        keyUp,
        flagsChanged,
    };

    Type type = Type::mouseMoved;
    /// In the coordinates of the window the event is sent to (bottom-left origin).
    Point locationInWindow;
    /// The window server's global top-left-origin location of the pointer.
    Point globalLocation;
    /// Device-independent modifier flags (ModifierFlag bits).
    std::uint64_t modifierFlags = 0;
    /// Media-clock seconds.
    double timestamp = 0;
    /// The number of the window the event is sent to, 0 when none.
    std::uint32_t windowNumber = 0;
    int clickCount = 0;

    // scroll-wheel events
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
    /// True for a trackpad (deltas in points), false for a notched wheel (deltas in lines).
    bool hasPreciseScrollingDeltas = false;
    std::int64_t phase = ScrollPhase::none;
    std::int64_t momentumPhase = MomentumPhase::none;

    // key events
    std::uint16_t keyCode = 0;
    std::string characters;

    /// The tracking area of an entry or exit event.
    const TrackingArea* trackingArea = nullptr;
    /// The window-server event it came from, when it came from one.
    std::optional<Event> source;

    bool isMouseDown() const { return type == Type::leftMouseDown || type == Type::rightMouseDown; }
};

}  // namespace platform
