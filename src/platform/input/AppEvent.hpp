#pragma once
// An event as the application object hands it to the program: the key events that reach the
// program's own windows (and its local event monitors) and the trackpad gesture events that the
// program reads touches from. It is made from a window-server event (`Event`).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input/Event.hpp"

namespace platform {

class AppEvent {
public:
    /// The application event for a window-server event. Fails for the tap-disabled
    /// notifications and for a gesture event without readable touch data.
    static std::optional<AppEvent> fromEvent(const Event& event);

    EventType type() const { return event_.type(); }
    /// Media-clock seconds.
    double timestamp() const { return event_.timestamp(); }
    /// Global top-left-origin location.
    Point location() const { return event_.location(); }
    /// The device-independent modifier flags (ModifierFlag bits).
    std::uint64_t modifierFlags() const { return event_.flags() & ModifierFlag::deviceIndependentMask; }
    /// The virtual key code of a key event (0 for other events).
    std::uint16_t keyCode() const { return keyCode_; }
    /// The number of the program's window the event is sent to, 0 when none.
    std::uint32_t windowNumber() const { return windowNumber_; }
    void setWindowNumber(std::uint32_t number) { windowNumber_ = number; }
    /// Every touch of a gesture event (empty for other events).
    const std::vector<Touch>& allTouches() const { return touches_; }

    /// The window-server event it was made from.
    const Event& event() const { return event_; }

    friend bool operator==(const AppEvent&, const AppEvent&) = default;

private:
    explicit AppEvent(Event event) : event_(std::move(event)) {}
    Event event_;
    std::uint16_t keyCode_ = 0;
    std::uint32_t windowNumber_ = 0;
    std::vector<Touch> touches_;
};

}  // namespace platform
