#pragma once
// The simulated person's input: keyboard, pointer, scroll wheel and trackpad, and the system
// services behind them (the event stream with its taps, global hot keys, the system's own
// shortcuts, the keyboard layout, local event monitors).
//
// Tests drive it with the injection calls below. Every injected event travels the event stream
// in order (see EventTapChain) and then reaches, on the main queue, where a real one would go:
// - a key press whose combination is an enabled system shortcut goes to the system;
// - one that another program holds goes to that program;
// - one the program registered as a hot key goes to the program's hot-key handlers (it does not
//   pass the event taps);
// - any other key event passes the taps and goes to the frontmost application; when that is the
//   program itself, through its local event monitors to the key observers (its key window);
// - pointer, scroll and gesture events pass the taps and are offered to the pointer observers
//   (the program's own panels) before they go to the application under the pointer; the
//   applications take no trackpad gestures, so a gesture no panel takes goes to nobody.
// A press of the left button on another application's window does what it does on a real
// desktop: the application comes to the front and the window becomes its key window; a press in
// the title bar takes the window along with the pointer until the button goes up (the
// application reports each move).
// A press on the desktop background, where no window lies, brings the desktop's own application
// (which has no window) to the front, as on a real desktop.
// `deliveries` records where each event went; `whenDelivered` says when the events sent so far
// have all arrived.
//
// Everything here is safe to call from any thread; no observer, monitor, handler or tap callback
// is called with a lock held.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/input/AppEvent.hpp"
#include "platform/input/Event.hpp"
#include "platform/input/HotKeys.hpp"
#include "platform/input/KeyboardLayout.hpp"
#include "platform/input/LocalEventMonitor.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/EventTapChain.hpp"

namespace platform::sim {

class World;
class HotKeyRegistry;

class InputDevices {
public:
    explicit InputDevices(World& world);
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    World& world() { return world_; }

    // ---- what input needs of the rest of the desktop ----------------------------------------------
    /// By default the world's desktop answers. Tests and the program's own windows may replace
    /// single answers; each function may be called from any thread. Unset functions keep theirs.
    struct DesktopAccess {
        /// Whether the program is trusted for Accessibility (taps need it).
        std::function<bool()> isTrusted{};
        /// Display frames in global top-left coordinates, the primary display first. Without
        /// displays the pointer goes anywhere and the primary height is 0.
        std::function<std::vector<Rect>()> displayFrames{};
        /// The frontmost application's process id.
        std::function<std::optional<std::int32_t>()> frontmostPID{};
        /// The program's own process id.
        std::function<std::int32_t()> ownPID{};
        /// The window under a point that can handle a mouse event, 0 when none: the frontmost
        /// window on screen that contains the point.
        std::function<std::uint32_t(Point)> windowAt{};
        /// The program's key window, 0 when none (0 until the program's windows say otherwise).
        std::function<std::uint32_t()> ownKeyWindow{};
        /// Whether the program has a menu open: an open menu takes the keys, whichever
        /// application is in front.
        std::function<bool()> ownMenuOpen{};
    };
    void setDesktopAccess(DesktopAccess access);
    /// The window a pointer event at `point` would name as able to handle it, 0 when none.
    std::uint32_t windowAt(Point point) const;

    // ---- a person's input ---------------------------------------------------------------------
    /// Presses and releases a key with `flags` held besides the modifiers held already (for the
    /// press only).
    void pressKey(std::uint16_t keyCode, std::uint64_t flags = 0);
    /// Presses modifier keys and keeps them held (ModifierFlag bits).
    void holdModifiers(std::uint64_t flags);
    void releaseModifiers(std::uint64_t flags);

    /// Moves the pointer (a drag while the left button is down). `window` overrides the window
    /// that the event names as able to handle it.
    void movePointer(Point to, std::optional<std::uint32_t> window = std::nullopt);
    void mouseDown(std::optional<std::uint32_t> window = std::nullopt);
    void mouseUp(std::optional<std::uint32_t> window = std::nullopt);
    /// Moves the pointer to `at` (when it is elsewhere), then presses and releases the left button.
    void click(Point at, std::optional<std::uint32_t> window = std::nullopt);
    /// Moves the pointer to `at` (when it is elsewhere), then presses and releases the right
    /// (secondary) button.
    void secondaryClick(Point at, std::optional<std::uint32_t> window = std::nullopt);

    /// One scroll event at the pointer.
    struct Scroll {
        double deltaX = 0;
        double deltaY = 0;
        /// A trackpad (true) or a notched wheel (false).
        bool continuous = true;
        std::int64_t phase = ScrollPhase::none;
        std::int64_t momentumPhase = MomentumPhase::none;
        /// Modifier flags of the event; the modifiers held now when absent.
        std::optional<std::uint64_t> flags{};
    };
    void scroll(const Scroll& sample);

    /// One trackpad gesture event at the pointer with these touches.
    void touches(std::vector<Touch> touches);
    /// `count` trackpad fingers (identities 1 ... count) in a row whose mean position is
    /// `centroid` (up to rounding), all in `phase`, none resting.
    static std::vector<Touch> fingers(int count, Point centroid, TouchPhase phase = TouchPhase::moved);
    /// A gesture event whose touch data cannot be read.
    void unreadableGesture();

    /// Sends any event along the event stream to its usual destination, as it is.
    void post(Event event);

    // ---- the event stream ---------------------------------------------------------------------
    std::vector<EventTapChain::TapInfo> eventTaps() const;
    /// Switches off every enabled tap, telling each why (`tapDisabledByTimeout`/`...ByUserInput`).
    void disableEventTaps(EventType reason);
    /// Switches off one tap (an index of `eventTaps`); false when there is none.
    bool disableEventTap(std::size_t index, EventType reason);
    /// How long a tap callback may take before the system switches the tap off (1 s at first).
    void setTapTimeout(double seconds);

    // ---- hot keys, system shortcuts, keyboard layout --------------------------------------------
    HotKeyRegistry& hotKeys();

    struct SymbolicHotKey {
        bool enabled = true;
        std::int64_t code = 0;
        /// Hot-key modifier mask.
        std::int64_t modifiers = 0;
    };
    /// The shortcuts of a standard system.
    static std::vector<SymbolicHotKey> standardSymbolicHotKeys();
    void setSymbolicHotKeys(const std::vector<SymbolicHotKey>& hotKeys);
    /// Sets the raw answer of the system (entries may be malformed; nullopt for no array).
    void setSymbolicHotKeyEntries(std::optional<ValueArray> entries, OSStatus status = noErr);
    std::pair<OSStatus, std::optional<ValueArray>> symbolicHotKeyEntries() const;

    /// Null for no current layout.
    void setKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout);
    std::shared_ptr<const KeyboardLayout> keyboardLayout() const;

    // ---- where input went ----------------------------------------------------------------------
    struct Delivery {
        enum class To {
            system,          // an enabled system shortcut
            otherProgram,    // a hot key another program holds (pid)
            hotKey,          // the program's hot-key handlers
            tap,             // swallowed by an event tap
            localMonitor,    // swallowed by one of the program's local monitors
            ownPanel,        // taken by a pointer observer (the program's panels)
            ownApplication,  // the program's key window (after its local monitors), or another
                             // window of the program under the pointer
            application,     // another application (pid; 0 when there is none: no application in
                             // front for a key, the desktop itself for the pointer)
            nobody,          // nothing takes it (a trackpad gesture no panel takes)
            suppressed,      // pointer motion held back after a warp
        };
        Event event;
        To to = To::application;
        std::int32_t pid = 0;
        /// The event's place in the stream: the number of events sent before it.
        std::uint64_t number = 0;
        /// An enabled listen-only tap saw it on its way (the tap's owner may act on it).
        bool watched = false;
    };
    /// The latest deliveries (at most `kDeliveryRecord`), oldest first.
    std::vector<Delivery> deliveries() const;
    void clearDeliveries();
    static constexpr std::size_t kDeliveryRecord = 10000;
    /// How many events have been sent along the stream so far; each reaches one destination.
    std::uint64_t sentEvents() const;
    /// Runs `task` on the main queue once the first `count` events sent have reached their
    /// destinations (at once when they have).
    void whenDelivered(std::uint64_t count, Task task);

    // ---- the program's own panels and windows -------------------------------------------------------
    /// Sees pointer, scroll and gesture events that passed the taps, on the main queue, in the
    /// order added; answers true when the program's own panel took the event.
    using PointerObserver = std::function<bool(const Event&)>;
    /// Sees key events that reached the program's key window, on the main queue.
    using KeyObserver = std::function<void(const AppEvent&)>;
    std::uint64_t addPointerObserver(PointerObserver observer);
    std::uint64_t addKeyObserver(KeyObserver observer);
    void removeObserver(std::uint64_t id);

    // ---- state --------------------------------------------------------------------------------------
    Point pointerLocation() const;
    std::uint64_t modifierFlags() const;
    bool isButtonDown() const;
    bool isCursorAssociated() const;
    /// The height of the primary display, 0 without displays.
    double primaryDisplayHeight() const;

    // ---- services behind platform/input ---------------------------------------------------------------
    bool tapsAllowed() const;
    std::shared_ptr<EventTapChain> tapChain();
    void warpCursor(Point to);
    void associateCursor(bool connected);
    void addLocalMonitor(std::shared_ptr<LocalEventMonitor> monitor);
    void removeLocalMonitor(const std::shared_ptr<LocalEventMonitor>& monitor);

    struct Core;

private:
    World& world_;
    std::shared_ptr<Core> core_;
};

}  // namespace platform::sim
