#pragma once
// One event of the window server's event stream, as event taps see it: a type, a location in the
// global top-left-origin space, modifier flags, a time stamp and numbered integer and double
// fields. Trackpad gesture events also carry their touches.
//
// Events are reference objects (`EventRef`): an active tap may change the event it is handed and
// pass it on, hand back another event, or answer with no event to swallow it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geometry/Geometry.hpp"

namespace platform {

/// Event types with the raw numbers the system uses.
enum class EventType : std::uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    gesture = 29,
    /// Sent to a tap that the system switched off because its callback took too long.
    tapDisabledByTimeout = 0xFFFFFFFEu,
    /// Sent to a tap that the system switched off because of the person's input (secure input).
    tapDisabledByUserInput = 0xFFFFFFFFu,
};

/// A set of event types: bit n stands for the type with raw number n.
using EventMask = std::uint64_t;

/// The mask bit of one type; 0 for the tap-disabled notifications, which every tap receives.
constexpr EventMask eventMaskBit(EventType type) {
    const auto raw = static_cast<std::uint32_t>(type);
    return raw < 64 ? (EventMask{1} << raw) : 0;
}

/// Modifier flags in the event encoding (the same bits describe application events).
namespace ModifierFlag {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t help = 0x400000;
inline constexpr std::uint64_t function = 0x800000;
/// The device-independent part of the flags (the low 16 bits describe the device).
inline constexpr std::uint64_t deviceIndependentMask = 0xFFFF0000;
}  // namespace ModifierFlag

/// Numbered fields of an event. A field that was never set reads as 0.
enum class EventField : std::uint32_t {
    /// The virtual key code of a key event.
    keyCode = 9,
    /// Non-zero when the scrolling device scrolls continuously (a trackpad), 0 for a notched wheel.
    scrollIsContinuous = 88,
    /// The number of the window under the pointer that can handle a mouse event, 0 when none.
    windowThatCanHandleEvent = 92,
    /// Scroll distance in points along the vertical axis.
    scrollPointDeltaAxis1 = 96,
    /// Scroll distance in points along the horizontal axis.
    scrollPointDeltaAxis2 = 97,
    /// The scroll phase (see ScrollPhase).
    scrollPhase = 99,
    /// The momentum phase (see MomentumPhase).
    scrollMomentumPhase = 123,
};

/// Values of the scroll-phase field.
namespace ScrollPhase {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t began = 1;
inline constexpr std::int64_t changed = 2;
inline constexpr std::int64_t ended = 4;
inline constexpr std::int64_t cancelled = 8;
inline constexpr std::int64_t mayBegin = 128;
}  // namespace ScrollPhase

/// Values of the momentum-phase field.
namespace MomentumPhase {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t begin = 1;
inline constexpr std::int64_t carryOn = 2;
inline constexpr std::int64_t end = 3;
}  // namespace MomentumPhase

/// The phase of one touch; the values are bits so that a set of phases is a mask.
enum class TouchPhase : std::uint32_t {
    began = 1,
    moved = 2,
    stationary = 4,
    ended = 8,
    cancelled = 16,
};

/// A touch on a screen (direct) or on a trackpad (indirect).
enum class TouchType : std::uint32_t { direct = 0, indirect = 1 };

/// One finger of a trackpad gesture event.
struct Touch {
    /// Stays the same for one finger from the moment it lands until it lifts.
    std::int64_t identity = 0;
    TouchPhase phase = TouchPhase::moved;
    TouchType type = TouchType::indirect;
    /// A finger that rests on the trackpad without taking part in the gesture.
    bool resting = false;
    /// Position on the trackpad surface, 0 to 1 on each axis.
    Point normalizedPosition;
    friend bool operator==(const Touch&, const Touch&) = default;
};

class Event {
public:
    Event() = default;
    explicit Event(EventType type) : type_(type) {}

    EventType type() const { return type_; }
    void setType(EventType type) { type_ = type; }

    /// Global top-left-origin location of the pointer when the event happened.
    Point location() const { return location_; }
    void setLocation(Point location) { location_ = location; }

    /// Modifier flags (ModifierFlag bits).
    std::uint64_t flags() const { return flags_; }
    void setFlags(std::uint64_t flags) { flags_ = flags; }

    /// Media-clock seconds at which the event happened.
    double timestamp() const { return timestamp_; }
    void setTimestamp(double seconds) { timestamp_ = seconds; }

    /// A field as an integer: a field set as a double reads truncated toward zero (0 when it
    /// is not finite or out of range); an unset field reads 0.
    std::int64_t integerValueField(EventField field) const;
    /// A field as a double: a field set as an integer reads converted; an unset field reads 0.
    double doubleValueField(EventField field) const;
    void setIntegerValueField(EventField field, std::int64_t value);
    void setDoubleValueField(EventField field, double value);

    /// The touches of a gesture event; nullopt when the event carries no readable touch data.
    const std::optional<std::vector<Touch>>& touches() const { return touches_; }
    void setTouches(std::optional<std::vector<Touch>> touches) { touches_ = std::move(touches); }

    friend bool operator==(const Event&, const Event&) = default;

private:
    struct FieldValue {
        std::int64_t integer = 0;
        double real = 0;
        friend bool operator==(const FieldValue&, const FieldValue&) = default;
    };
    EventType type_ = EventType::null;
    Point location_;
    std::uint64_t flags_ = 0;
    double timestamp_ = 0;
    std::map<std::uint32_t, FieldValue> fields_;
    std::optional<std::vector<Touch>> touches_;
};

using EventRef = std::shared_ptr<Event>;

}  // namespace platform
