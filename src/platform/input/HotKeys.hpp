#pragma once
// Global hot keys and the application's event handlers.
//
// A program registers a key combination (virtual key code plus a modifier mask: command 0x100,
// shift 0x200, option 0x800, control 0x1000) under a hot-key id (a four-character signature and a
// number). When the person presses it, whatever application is in front, the system sends a
// hot-key-pressed event (class "keyb", kind 5) to the handlers installed on the registration's
// target, on the main queue: the most recently installed handler first; a handler that answers
// `eventNotHandledErr` passes the event to the next one. The event's direct-object parameter,
// of type "hkid", holds the 8 bytes of the hot-key id.
//
// A combination that is registered already, by this program or by another one, is refused with
// `eventHotKeyExistsErr`. Every function is safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

using OSStatus = std::int32_t;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;

/// Four characters packed big-endian into 32 bits ("SLVM" -> 0x534C564D).
constexpr std::uint32_t fourCharCode(std::string_view code) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (i < code.size() ? static_cast<unsigned char>(code[i]) : 0u);
    return v;
}

inline constexpr std::uint32_t eventClassKeyboard = fourCharCode("keyb");
inline constexpr std::uint32_t eventHotKeyPressed = 5;
inline constexpr std::uint32_t eventParamDirectObject = fourCharCode("----");
inline constexpr std::uint32_t typeEventHotKeyID = fourCharCode("hkid");

/// Carbon-style modifier mask bits of a hot key.
namespace HotKeyModifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t capsLock = 0x400;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace HotKeyModifier

/// The identity of a registered hot key: 8 bytes, signature first.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};
static_assert(sizeof(HotKeyID) == 8);

/// A target that handlers are installed on and hot keys are registered for.
struct EventTarget {
    std::uint32_t value = 0;
    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};
/// The application's own event target, which dispatches its events.
EventTarget applicationEventTarget();

struct EventTypeSpec {
    std::uint32_t eventClass = 0;
    std::uint32_t eventKind = 0;
    friend bool operator==(const EventTypeSpec&, const EventTypeSpec&) = default;
};

/// Handles of registrations; a zero value is no handle.
struct HotKeyRef {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const HotKeyRef&, const HotKeyRef&) = default;
};
struct EventHandlerRef {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const EventHandlerRef&, const EventHandlerRef&) = default;
};

/// An event of the application's event dispatcher: a class, a kind and typed parameters.
class HotKeyEvent {
public:
    HotKeyEvent(std::uint32_t eventClass, std::uint32_t eventKind) : class_(eventClass), kind_(eventKind) {}

    std::uint32_t eventClass() const { return class_; }
    std::uint32_t eventKind() const { return kind_; }

    void setParameter(std::uint32_t name, std::uint32_t type, std::span<const std::byte> bytes);
    /// Copies the parameter into `out`. `eventParameterNotFoundErr` when the event has no such
    /// parameter; `paramErr` when it has another type or does not fit into `out`. `actualSize`,
    /// when given, receives the parameter's size.
    OSStatus getParameter(std::uint32_t name, std::uint32_t desiredType, std::span<std::byte> out,
                          std::size_t* actualSize = nullptr) const;

    /// A hot-key-pressed event carrying `id` as its direct object.
    static HotKeyEvent hotKeyPressed(HotKeyID id);

private:
    struct Parameter {
        std::uint32_t type = 0;
        std::vector<std::byte> bytes;
    };
    std::uint32_t class_;
    std::uint32_t kind_;
    std::map<std::uint32_t, Parameter> parameters_;
};

/// Called on the main queue with the event (null only when the system has none to give).
using EventHandlerProc = std::function<OSStatus(const HotKeyEvent* event)>;

/// Installs a handler for the listed event types on a target. `paramErr` for an unknown target,
/// an empty list or an empty function.
OSStatus installEventHandler(EventTarget target, EventHandlerProc handler, std::span<const EventTypeSpec> types,
                             EventHandlerRef* outRef);
OSStatus removeEventHandler(EventHandlerRef ref);

/// Registers a global hot key. On success the status is `noErr` and `outRef` holds the handle;
/// the system may also answer `noErr` without a handle, in which case nothing was registered.
OSStatus registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id, EventTarget target,
                             std::uint32_t options, HotKeyRef* outRef);
/// `paramErr` for a handle that is not registered (any more).
OSStatus unregisterEventHotKey(HotKeyRef ref);

}  // namespace platform
