/*
 * Simulates a person's keyboard, pointer and trackpad by turning injected input into events and
 * settling where each one lands. The public calls update the shared state in `Core`, build an
 * event and hand it to `send`, which numbers it, passes it through the tap chain and hops to the
 * main queue. There a deliver method picks the destination, and `record` logs the outcome and
 * releases tasks waiting on the delivery count. One mutex guards the shared state; code that needs
 * a caller-supplied function copies it under the lock and calls it after unlocking. Button and
 * modifier state changes at injection, while the press that drags follow is set at delivery.
 */
#include "platform/sim/InputDevices.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

#include "platform/foundation/Process.hpp"
#include "platform/input/Pointer.hpp"
#include "platform/input/SymbolicHotKeys.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

namespace {

// Caps lock and the function key have no counterpart here and drop out, so a shortcut matches the
// same with caps lock on. System shortcuts and hot keys are both compared in this mask.
std::uint32_t hotKeyModifiers(std::uint64_t flags) {
    std::uint32_t m = 0;
    if (flags & ModifierFlag::command) m |= HotKeyModifier::command;
    if (flags & ModifierFlag::shift) m |= HotKeyModifier::shift;
    if (flags & ModifierFlag::option) m |= HotKeyModifier::option;
    if (flags & ModifierFlag::control) m |= HotKeyModifier::control;
    return m;
}

/// The key code of the modifier key whose press or release changes `changed` (the lowest bit).
std::uint16_t modifierKeyCode(std::uint64_t changed) {
    // The tests run in a fixed order and the first hit wins, because one event carries one key
    // code. Changing shift and command together gives 56, the shift key; a mask with none of these
    // flags gives 0.
    if (changed & ModifierFlag::capsLock) return 57;
    if (changed & ModifierFlag::shift) return 56;
    if (changed & ModifierFlag::control) return 59;
    if (changed & ModifierFlag::option) return 58;
    if (changed & ModifierFlag::command) return 55;
    if (changed & ModifierFlag::function) return 63;
    return 0;
}

// Lets `deliverAny` choose between the key route and the pointer route; a type not listed here
// goes the pointer way.
bool isKeyType(EventType type) {
    return type == EventType::keyDown || type == EventType::keyUp || type == EventType::flagsChanged;
}

// Builds the same dictionary shape that `isSystemShortcut` reads back, so typed shortcuts and raw
// entries given by a test go through one lookup.
ValueArray symbolicEntries(const std::vector<InputDevices::SymbolicHotKey>& hotKeys) {
    ValueArray out;
    for (const auto& k : hotKeys) {
        ValueDictionary d;
        d.emplace(std::string(symbolicHotKeyEnabledKey), Value(k.enabled));
        d.emplace(std::string(symbolicHotKeyCodeKey), Value(k.code));
        d.emplace(std::string(symbolicHotKeyModifiersKey), Value(k.modifiers));
        out.emplace_back(std::move(d));
    }
    return out;
}

}  // namespace

// Held by a shared pointer so that events still in flight can keep a weak reference. Once the
// input devices are gone, their queued deliveries find no `Core` and end without touching it.
struct InputDevices::Core : std::enable_shared_from_this<Core> {
    /// Where a sent event stands in the stream, carried to its delivery.
    struct Sent {
        std::uint64_t number = 0;
        bool watched = false;
    };
    /// Where the left button went down: drags and the release follow it there, wherever the
    /// pointer goes. A window pressed in its title bar moves with the pointer from where it was.
    struct Press {
        Delivery::To to = Delivery::To::application;
        std::int32_t pid = 0;
        std::uint32_t window = 0;
        Point at;
        // Set when `pressWindow` answered true for the press: the window's origin before the drag
        // began. Empty means that drags are recorded for the pressed place but move nothing.
        std::optional<Point> takenFrom;
    };

    explicit Core(Desktop& d) : desktop(d) {}

    // Not recursive, so a method that holds it must not call `accessCopy`, `makeEvent`, `number`,
    // `record` or the public getters, which lock it themselves.
    mutable std::mutex mutex;
    DesktopAccess access;
    /// Lives as long as the input devices (the world creates it first and destroys it last).
    Desktop& desktop;

    Point location;
    std::uint64_t flags = 0;
    // Follows the injected presses and decides whether a move is sent as a drag. It can run ahead
    // of `press`, which changes when the event is delivered.
    bool buttonDown = false;
    bool associated = true;
    // Pointer motion before this media time is held back. Minus infinity lies before every time,
    // so nothing is suppressed until the first warp.
    double suppressedUntil = -std::numeric_limits<double>::infinity();

    std::shared_ptr<const KeyboardLayout> layout = usEnglishLayout();
    OSStatus symbolicStatus = noErr;
    std::optional<ValueArray> symbolic = symbolicEntries(InputDevices::standardSymbolicHotKeys());

    std::vector<std::shared_ptr<LocalEventMonitor>> monitors;
    std::vector<std::pair<std::uint64_t, PointerObserver>> pointerObservers;
    std::vector<std::pair<std::uint64_t, KeyObserver>> keyObservers;
    // One counter serves both observer lists, so an id names one observer across the two and
    // `removeObserver` needs no kind.
    std::uint64_t nextObserverId = 1;
    std::deque<Delivery> deliveries;
    // Both the count of events numbered so far and the number the next one gets.
    std::uint64_t sent = 0;
    std::uint64_t delivered = 0;
    // Keyed by the delivery count that each task waits for; several tasks may wait for the same
    // count.
    std::multimap<std::uint64_t, Task> waiters;
    /// Main queue only: where the left button is down, when it went down to the desktop, an
    /// application or the program's window.
    std::optional<Press> press;

    std::shared_ptr<EventTapChain> chain = std::make_shared<EventTapChain>();
    HotKeyRegistry hotKeys;

    // Returns a copy so that the functions in it run without the lock. They may then take their
    // time or call back into the input devices without a deadlock.
    DesktopAccess accessCopy() const {
        std::lock_guard lock(mutex);
        return access;
    }

    // Counts one arrival, so a delivery path must come through here exactly once per event. A path
    // that skipped it would leave `delivered` behind `sent` and tasks from `whenDelivered`
    // waiting; a second call would release them early.
    void record(const Event& event, Delivery::To to, std::int32_t pid, const Sent& sentAs) {
        std::vector<Task> due;
        {
            std::lock_guard lock(mutex);
            deliveries.push_back({event, to, pid, sentAs.number, sentAs.watched});
            if (deliveries.size() > kDeliveryRecord) deliveries.pop_front();
            ++delivered;
            // The map is sorted by count, so the due tasks are at the front. With tasks waiting
            // for 3 and 5, the arrival that raises `delivered` to 3 takes the first and leaves the
            // second.
            while (!waiters.empty() && waiters.begin()->first <= delivered) {
                due.push_back(std::move(waiters.begin()->second));
                waiters.erase(waiters.begin());
            }
        }
        for (auto& task : due) mainQueue()->async(std::move(task));
    }

    /// Numbers the next event of the stream; it is watched when an enabled listen-only tap
    /// takes its type.
    Sent number(const Event& event, bool throughTaps) {
        // Stays false for events that bypass the taps. For the others it reflects the taps as they
        // stand at sending, and the chain is asked before the lock is taken.
        bool watched = false;
        if (throughTaps) {
            const EventMask bit = eventMaskBit(event.type());
            for (const auto& tap : chain->taps())
                watched = watched || (tap.listenOnly && tap.enabled && !tap.runLoop.empty() && (tap.mask & bit));
        }
        std::lock_guard lock(mutex);
        // The old value of the counter is returned, so the first event gets 0 and an event's
        // number equals the count of those before it.
        return {sent++, watched};
    }

    Event makeEvent(EventType type) const {
        Event e(type);
        // Location and flags are read under one lock, so the event shows a pointer position and
        // modifiers that held at the same moment.
        std::lock_guard lock(mutex);
        e.setLocation(location);
        e.setFlags(flags);
        e.setTimestamp(mediaTime());
        return e;
    }

    // A given window is used as it is, even 0, which names no window. Otherwise the lookup uses
    // the event's own location, so that must be set before this call.
    void nameWindow(Event& e, std::optional<std::uint32_t> window) const {
        std::uint32_t number = 0;
        if (window) {
            number = *window;
        } else {
            auto windowAt = accessCopy().windowAt;
            if (windowAt) number = windowAt(e.location());
        }
        e.setIntegerValueField(EventField::windowThatCanHandleEvent, number);
    }

    Point clampToDisplays(Point p) const {
        auto displays = accessCopy().displayFrames;
        const std::vector<Rect> frames = displays ? displays() : std::vector<Rect>{};
        // Without displays there is nothing to clamp to, and the point stays as it is.
        if (frames.empty()) return p;
        for (const Rect& f : frames)
            if (f.contains(p)) return p;
        Point best = p;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const Rect& f : frames) {
            // An empty frame has no point to land on. If all frames are empty, `best` is still `p`
            // and the point comes back unchanged.
            if (f.isEmpty()) continue;
            // The nearest point of this frame, staying one unit short of its right and bottom
            // edges. For a 100 by 100 frame at the origin, (150, 40) becomes (99, 40), with a
            // squared distance of 51 * 51 = 2601.
            const Point c{std::max(f.minX(), std::min(p.x, f.maxX() - 1)), std::max(f.minY(), std::min(p.y, f.maxY() - 1))};
            const double d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y);
            // Strictly less, so of two displays equally near, the earlier in the list wins.
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        return best;
    }

    bool isSystemShortcut(std::uint16_t keyCode, std::uint32_t modifiers) const {
        std::lock_guard lock(mutex);
        // An error status or a missing array means that no system shortcut applies, and the press
        // goes on to the hot keys and the ordinary route.
        if (symbolicStatus != noErr || !symbolic) return false;
        for (const Value& entry : *symbolic) {
            const Value* enabled = entry.member(symbolicHotKeyEnabledKey);
            const Value* code = entry.member(symbolicHotKeyCodeKey);
            const Value* mods = entry.member(symbolicHotKeyModifiersKey);
            // Entries may be malformed, so one without a true enabled value, a code or modifiers
            // is passed over and the search goes on with the next.
            if (!enabled || enabled->boolValue() != true || !code || !mods) continue;
            auto c = code->integerValue();
            auto m = mods->integerValue();
            if (!c || !m) continue;
            // The entry's mask is cut to the significant modifier bits first, so other bits set in
            // it do not prevent a match.
            if (*c == keyCode && (static_cast<std::uint64_t>(*m) & HotKeyRegistry::significantModifiers) == modifiers)
                return true;
        }
        return false;
    }

    // ---- destinations, on the main queue ------------------------------------------------------

    void deliverSystem(const Event* e, const Sent& sentAs) {
        if (e) record(*e, Delivery::To::system, 0, sentAs);
    }

    void deliverHotKey(const Event* e, const Sent& sentAs) {
        if (!e) return;
        const auto keyCode = static_cast<std::uint16_t>(e->integerValueField(EventField::keyCode));
        // Looked up afresh, because registrations may have changed since `pressKey` chose this
        // route. The answer at delivery decides who gets the press.
        auto match = hotKeys.match(keyCode, hotKeyModifiers(e->flags()));
        if (!match) {
            // Unregistered between the press and its delivery: the press goes on to the application.
            deliverKey(e, sentAs);
            return;
        }
        // A match without a registration of this program's own stands for a hot key that another
        // process holds.
        if (!match->registration) {
            record(*e, Delivery::To::otherProgram, match->otherPID, sentAs);
            return;
        }
        // Recorded before the handlers run, so a handler that reads the deliveries already finds
        // this press among them.
        record(*e, Delivery::To::hotKey, ownPID(), sentAs);
        const HotKeyEvent pressed = HotKeyEvent::hotKeyPressed(match->registration->id);
        auto answers = hotKeys.dispatch(&pressed, match->registration->target, eventClassKeyboard, eventHotKeyPressed);
        // Keeps what the handlers answered along with the id, so a press can be examined in the
        // registry afterwards.
        hotKeys.recordPress({match->registration->id, std::move(answers)});
    }

    std::int32_t ownPID() const {
        auto f = accessCopy().ownPID;
        return f ? f() : processIdentifier();
    }

    void deliverKey(const Event* e, const Sent& sentAs) {
        if (!e) return;
        const DesktopAccess a = accessCopy();
        std::int32_t front = 0;
        bool hasFront = false;
        if (a.frontmostPID) {
            if (auto pid = a.frontmostPID()) {
                hasFront = true;
                front = *pid;
            }
        }
        const std::int32_t own = a.ownPID ? a.ownPID() : processIdentifier();
        // The program takes the key when it is in front or has a menu open. Without a frontmost
        // application and without an open menu, the key is recorded for an application with pid 0.
        if ((!hasFront || front != own) && !(a.ownMenuOpen && a.ownMenuOpen())) {
            record(*e, Delivery::To::application, front, sentAs);
            return;
        }
        // An event that has no application form cannot be shown to monitors or observers, so it
        // ends here with nobody.
        auto appEvent = AppEvent::fromEvent(*e);
        if (!appEvent) {
            record(*e, Delivery::To::nobody, 0, sentAs);
            return;
        }
        appEvent->setWindowNumber(a.ownKeyWindow ? a.ownKeyWindow() : 0);
        // Working on copies lets a handler add or remove monitors and observers while the round
        // runs. One added meanwhile first takes part in the next event.
        std::vector<std::shared_ptr<LocalEventMonitor>> ms;
        std::vector<KeyObserver> observers;
        {
            std::lock_guard lock(mutex);
            ms = monitors;
            for (const auto& [id, o] : keyObservers) observers.push_back(o);
        }
        const EventMask bit = eventMaskBit(e->type());
        for (const auto& m : ms) {
            if (!(m->mask() & bit)) continue;
            {
                // A monitor removed by an earlier one in this round sees nothing more.
                std::lock_guard lock(mutex);
                if (std::find(monitors.begin(), monitors.end(), m) == monitors.end()) continue;
            }
            // A handler may return the event, return a changed one or return nothing. What it
            // returns is what the next monitor sees; nothing ends the round before the observers
            // are reached.
            auto passed = m->handler()(*appEvent);
            if (!passed) {
                // The swallowed event is recorded as it came out of the taps, without changes made
                // by earlier monitors. The record at the end of this method holds the event as the
                // monitors left it.
                record(*e, Delivery::To::localMonitor, own, sentAs);
                return;
            }
            appEvent = std::move(passed);
        }
        for (const auto& o : observers) o(*appEvent);
        record(appEvent->event(), Delivery::To::ownApplication, own, sentAs);
    }

    // Reads the type after the event has come out of the stream, so the route follows the event as
    // it arrives here.
    void deliverAny(const Event* e, const Sent& sentAs) {
        if (!e) return;
        if (isKeyType(e->type()))
            deliverKey(e, sentAs);
        else
            deliverPointer(e, sentAs);
    }

    void deliverPointer(const Event* e, const Sent& sentAs) {
        if (!e) return;
        // A press or a release ends the press before it, whoever takes the event.
        const EventType type = e->type();
        // Copied before the reset, because a release ends the press yet must still be delivered to
        // the place where the button went down.
        const std::optional<Press> held = press;
        if (type == EventType::leftMouseDown || type == EventType::leftMouseUp) press.reset();
        std::vector<PointerObserver> observers;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, o] : pointerObservers) observers.push_back(o);
        }
        for (const auto& o : observers) {
            // The first observer that answers true takes the event and later ones do not see it. A
            // left press taken here leaves `press` empty, so the desktop is not told of it and the
            // drags that follow have no held place.
            if (o(*e)) {
                record(*e, Delivery::To::ownPanel, ownPID(), sentAs);
                return;
            }
        }
        if (type == EventType::gesture) {
            record(*e, Delivery::To::nobody, 0, sentAs);
            return;
        }
        // The window that the event names is ignored here: while a press is held, its drags and
        // release belong to where it began.
        if (held && (type == EventType::leftMouseDragged || type == EventType::leftMouseUp)) {
            // The new origin is the starting origin plus the pointer's whole way since the press,
            // so skipped or merged drags add no error. A window at (100, 50) pressed at (120, 60)
            // and dragged to (150, 80) goes to (130, 70). The release itself moves nothing.
            if (held->takenFrom && type == EventType::leftMouseDragged)
                desktop.moveWindow(held->window, {held->takenFrom->x + e->location().x - held->at.x,
                                                  held->takenFrom->y + e->location().y - held->at.y});
            record(*e, held->to, held->pid, sentAs);
            return;
        }
        const auto number = static_cast<std::uint32_t>(e->integerValueField(EventField::windowThatCanHandleEvent));
        // The window is looked up at delivery. Number 0, or a number that the desktop no longer
        // knows, leaves it empty, and the event counts as being over the desktop background.
        const auto window = number ? desktop.window(number) : std::nullopt;
        // Stands for the desktop background until a window is found: an application with pid 0 and
        // window 0.
        Press here{Delivery::To::application, 0, 0, e->location(), std::nullopt};
        if (window && window->pid == ownPID()) {
            here = {Delivery::To::ownApplication, window->pid, number, e->location(), std::nullopt};
        } else if (window) {
            here = {Delivery::To::application, window->pid, number, e->location(), std::nullopt};
            // Only a left press is reported to the desktop; moves, scrolls and right clicks pass
            // over the window without changing it. The origin comes from the row read before the
            // press was reported.
            if (type == EventType::leftMouseDown && desktop.pressWindow(number, e->location()))
                here.takenFrom = window->frame.origin;
        } else if (type == EventType::leftMouseDown) {
            // The desktop background takes the press; the desktop's own application comes forward.
            desktop.pressDesktop(e->location());
        }
        // Stored for the program's own windows and the background as well, so their drags also
        // stay with the place of the press.
        if (type == EventType::leftMouseDown) press = here;
        record(*e, here.to, here.pid, sentAs);
    }

    using Destination = void (Core::*)(const Event* event, const Sent& sentAs);

    /// Sends the event along the stream; once it has come out, `deliver` takes it on the main queue.
    /// `throughTaps` false keeps its place in the stream without showing it to the taps.
    void send(Event event, Destination deliver, bool throughTaps = true) {
        // The closures hold a weak reference, so an event waiting in the chain or on the main
        // queue does not keep `Core` alive.
        std::weak_ptr<Core> weak = weak_from_this();
        const Sent sentAs = number(event, throughTaps);
        // The chain works on this copy, which taps can change. The untouched `original` is kept
        // beside it, because a swallowed event comes out as null and must still be recorded.
        auto ref = std::make_shared<Event>(event);
        chain->send(ref, throughTaps, [weak, deliver, sentAs, original = std::move(event)](EventRef out) {
            // Delivery hops to the main queue whatever thread the chain answers on, which is what
            // lets `press` do without the lock.
            mainQueue()->async([weak, deliver, out, original, sentAs] {
                auto self = weak.lock();
                if (!self) return;
                if (!out) {
                    self->record(original, Delivery::To::tap, 0, sentAs);
                    return;
                }
                ((*self).*deliver)(out.get(), sentAs);
            });
        });
    }

    void sendKey(EventType type, std::uint16_t keyCode, std::uint64_t eventFlags) {
        Event e = makeEvent(type);
        // Replaces the held flags that `makeEvent` filled in, so a key can be sent with modifiers
        // that apply to it alone.
        e.setFlags(eventFlags);
        e.setIntegerValueField(EventField::keyCode, keyCode);
        send(std::move(e), &Core::deliverKey);
    }

    void sendPointer(EventType type, std::optional<std::uint32_t> window) {
        Event e = makeEvent(type);
        // The window is named before the event enters the stream, so the field tells what lay
        // under the pointer at sending.
        nameWindow(e, window);
        send(std::move(e), &Core::deliverPointer);
    }
};

// Fills the access functions from the world's desktop without locking, since nothing else can
// reach the new `Core` yet. `ownMenuOpen` stays unset, which `deliverKey` takes as no open menu.
InputDevices::InputDevices(World& world) : world_(world), core_(std::make_shared<Core>(world.desktop())) {
    // The desktop lives as long as the input devices (the world creates it first and destroys
    // it last) and may be asked from any thread.
    Desktop& desktop = world.desktop();
    DesktopAccess& a = core_->access;
    a.isTrusted = [&desktop] { return desktop.isTrusted(); };
    a.displayFrames = [&desktop] {
        std::vector<Rect> frames;
        for (const DisplayState& d : desktop.displays()) frames.push_back(d.frame);
        return frames;
    };
    a.frontmostPID = [&desktop] { return desktop.frontmost(); };
    a.ownPID = [&desktop] { return desktop.ownProcess(); };
    a.windowAt = [&desktop](Point p) {
        auto row = desktop.windowAt(p);
        return row ? row->number : WindowNumber{0};
    };
    a.ownKeyWindow = [] { return std::uint32_t{0}; };
}

InputDevices::~InputDevices() = default;

// Empty functions are skipped, so an answer can be replaced but not cleared by passing an empty
// one.
void InputDevices::setDesktopAccess(DesktopAccess access) {
    std::lock_guard lock(core_->mutex);
    DesktopAccess& a = core_->access;
    if (access.isTrusted) a.isTrusted = std::move(access.isTrusted);
    if (access.displayFrames) a.displayFrames = std::move(access.displayFrames);
    if (access.frontmostPID) a.frontmostPID = std::move(access.frontmostPID);
    if (access.ownPID) a.ownPID = std::move(access.ownPID);
    if (access.windowAt) a.windowAt = std::move(access.windowAt);
    if (access.ownKeyWindow) a.ownKeyWindow = std::move(access.ownKeyWindow);
    if (access.ownMenuOpen) a.ownMenuOpen = std::move(access.ownMenuOpen);
}

std::uint32_t InputDevices::windowAt(Point point) const {
    const auto windowAt = core_->accessCopy().windowAt;
    return windowAt ? windowAt(point) : 0;
}

// ---- a person's input ------------------------------------------------------------------------

void InputDevices::pressKey(std::uint16_t keyCode, std::uint64_t flags) {
    // The extra flags join the held ones for these events alone; the stored state is not changed,
    // so there is nothing to undo afterwards.
    const std::uint64_t held = modifierFlags() | flags;
    const std::uint32_t modifiers = hotKeyModifiers(held);
    Event down = core_->makeEvent(EventType::keyDown);
    down.setFlags(held);
    down.setIntegerValueField(EventField::keyCode, keyCode);
    // System shortcuts are tested before hot keys, so a combination in both goes to the system.
    // Either way a single key-down is sent, where an ordinary key sends a press and a release,
    // which matters when counting for `whenDelivered`.
    if (core_->isSystemShortcut(keyCode, modifiers)) {
        core_->send(std::move(down), &Core::deliverSystem, false);
        return;
    }
    if (core_->hotKeys.match(keyCode, modifiers)) {
        // Hot keys are taken out of the stream before the taps; they keep their place in it.
        core_->send(std::move(down), &Core::deliverHotKey, false);
        return;
    }
    core_->sendKey(EventType::keyDown, keyCode, held);
    core_->sendKey(EventType::keyUp, keyCode, held);
}

void InputDevices::holdModifiers(std::uint64_t flags) {
    {
        // The state changes before the event is built, so the event carries the modifiers as they
        // are after the change. The block ends the lock early because `modifierFlags` takes it
        // again.
        std::lock_guard lock(core_->mutex);
        core_->flags |= flags;
    }
    core_->sendKey(EventType::flagsChanged, modifierKeyCode(flags), modifierFlags());
}

void InputDevices::releaseModifiers(std::uint64_t flags) {
    {
        std::lock_guard lock(core_->mutex);
        core_->flags &= ~flags;
    }
    core_->sendKey(EventType::flagsChanged, modifierKeyCode(flags), modifierFlags());
}

void InputDevices::movePointer(Point to, std::optional<std::uint32_t> window) {
    // Clamped before the lock below, as the clamping takes the same mutex to copy the display
    // function.
    const Point target = core_->clampToDisplays(to);
    bool suppressed = false;
    bool dragging = false;
    {
        std::lock_guard lock(core_->mutex);
        dragging = core_->buttonDown;
        // A suppressed move leaves the stored location alone. So does a move while the cursor is
        // disconnected, but that one is still sent, at the old location.
        if (mediaTime() < core_->suppressedUntil)
            suppressed = true;
        else if (core_->associated)
            core_->location = target;
    }
    const EventType type = dragging ? EventType::leftMouseDragged : EventType::mouseMoved;
    if (suppressed) {
        Event e = core_->makeEvent(type);
        e.setLocation(target);
        // Takes a number and is recorded at once, without entering the chain, so that `sent` and
        // `delivered` grow together and later waits still come out even.
        core_->record(e, Delivery::To::suppressed, 0, core_->number(e, false));
        return;
    }
    core_->sendPointer(type, window);
}

void InputDevices::mouseDown(std::optional<std::uint32_t> window) {
    {
        std::lock_guard lock(core_->mutex);
        // Set at injection, so a move made straight after this call is already a drag even if the
        // press has not been delivered.
        core_->buttonDown = true;
    }
    core_->sendPointer(EventType::leftMouseDown, window);
}

void InputDevices::mouseUp(std::optional<std::uint32_t> window) {
    {
        std::lock_guard lock(core_->mutex);
        core_->buttonDown = false;
    }
    core_->sendPointer(EventType::leftMouseUp, window);
}

void InputDevices::click(Point at, std::optional<std::uint32_t> window) {
    // A pointer already in place sends no move, so a click is two events there and three
    // elsewhere. The press uses the stored location, which may differ from `at` when the move was
    // clamped, suppressed or made while disconnected.
    if (pointerLocation() != at) movePointer(at, window);
    mouseDown(window);
    mouseUp(window);
}

void InputDevices::secondaryClick(Point at, std::optional<std::uint32_t> window) {
    if (pointerLocation() != at) movePointer(at, window);
    // The right button does not touch `buttonDown`, so moves between such a press and its release
    // stay plain moves.
    core_->sendPointer(EventType::rightMouseDown, window);
    core_->sendPointer(EventType::rightMouseUp, window);
}

void InputDevices::scroll(const Scroll& sample) {
    Event e = core_->makeEvent(EventType::scrollWheel);
    if (sample.flags) e.setFlags(*sample.flags);
    e.setIntegerValueField(EventField::scrollIsContinuous, sample.continuous ? 1 : 0);
    // Axis 1 is the vertical one and axis 2 the horizontal one, hence the y delta comes first.
    e.setDoubleValueField(EventField::scrollPointDeltaAxis1, sample.deltaY);
    e.setDoubleValueField(EventField::scrollPointDeltaAxis2, sample.deltaX);
    e.setIntegerValueField(EventField::scrollPhase, sample.phase);
    e.setIntegerValueField(EventField::scrollMomentumPhase, sample.momentumPhase);
    core_->nameWindow(e, std::nullopt);
    core_->send(std::move(e), &Core::deliverPointer);
}

void InputDevices::touches(std::vector<Touch> touches) {
    // No window is named, because `deliverPointer` settles gestures before it looks at the window.
    Event e = core_->makeEvent(EventType::gesture);
    e.setTouches(std::move(touches));
    core_->send(std::move(e), &Core::deliverPointer);
}

std::vector<Touch> InputDevices::fingers(int count, Point centroid, TouchPhase phase) {
    std::vector<Touch> out;
    for (int i = 0; i < count; ++i) {
        // Side by side across the pad, 0.05 apart, centred on the centroid.
        const double offset = (i - (count - 1) / 2.0) * 0.05;
        out.push_back({i + 1, phase, TouchType::indirect, false, {centroid.x + offset, centroid.y}});
    }
    return out;
}

void InputDevices::unreadableGesture() {
    Event e = core_->makeEvent(EventType::gesture);
    // No touch list at all, which differs from an empty list, where the data can be read and holds
    // no fingers.
    e.setTouches(std::nullopt);
    core_->send(std::move(e), &Core::deliverPointer);
}

// The event keeps its own location, flags and window, and the stored pointer, button and modifier
// state stays as it was. Key events posted this way skip the system shortcut and hot-key tests
// that `pressKey` makes.
void InputDevices::post(Event event) { core_->send(std::move(event), &Core::deliverAny); }

// ---- the event stream ----------------------------------------------------------------------------

std::vector<EventTapChain::TapInfo> InputDevices::eventTaps() const { return core_->chain->taps(); }
void InputDevices::disableEventTaps(EventType reason) { core_->chain->disableAll(reason); }
bool InputDevices::disableEventTap(std::size_t index, EventType reason) { return core_->chain->disable(index, reason); }
void InputDevices::setTapTimeout(double seconds) { core_->chain->setTimeout(seconds); }

// ---- hot keys, system shortcuts, keyboard layout ---------------------------------------------

HotKeyRegistry& InputDevices::hotKeys() { return core_->hotKeys; }

// Disabled entries stay in the list but match nothing: control with key 18 is passed over by
// `isSystemShortcut` and remains free for a hot key.
std::vector<InputDevices::SymbolicHotKey> InputDevices::standardSymbolicHotKeys() {
    constexpr std::int64_t cmd = HotKeyModifier::command, shift = HotKeyModifier::shift,
                           opt = HotKeyModifier::option, ctrl = HotKeyModifier::control;
    return {
        {true, 49, cmd},            // search
        {true, 49, cmd | opt},      // search in a file window
        {true, 49, ctrl},           // previous input source
        {false, 49, ctrl | opt},    // next input source
        {true, 126, ctrl},          // all windows of all Spaces
        {true, 125, ctrl},          // the front application's windows
        {true, 123, ctrl},          // one Space to the left
        {true, 124, ctrl},          // one Space to the right
        {false, 18, ctrl},          // Space 1
        {true, 103, 0},             // show the desktop
        {true, 20, cmd | shift},    // picture of the screen
        {true, 21, cmd | shift},    // picture of an area
        {true, 23, cmd | shift},    // screen pictures and recording
        {true, 2, cmd | opt},       // hide or show the Dock
        {true, 65535, 0},           // a shortcut without a key
    };
}

void InputDevices::setSymbolicHotKeys(const std::vector<SymbolicHotKey>& hotKeys) {
    // Passing `noErr` also ends an error status set earlier, so the new shortcuts take effect at
    // once.
    setSymbolicHotKeyEntries(symbolicEntries(hotKeys), noErr);
}

void InputDevices::setSymbolicHotKeyEntries(std::optional<ValueArray> entries, OSStatus status) {
    // Entries and status change under one lock, so a key press is not judged by new entries with
    // an old status.
    std::lock_guard lock(core_->mutex);
    core_->symbolic = std::move(entries);
    core_->symbolicStatus = status;
}

std::pair<OSStatus, std::optional<ValueArray>> InputDevices::symbolicHotKeyEntries() const {
    std::lock_guard lock(core_->mutex);
    // The entries stay stored while an error is set, but the caller gets none of them.
    if (core_->symbolicStatus != noErr) return {core_->symbolicStatus, std::nullopt};
    return {noErr, core_->symbolic};
}

void InputDevices::setKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout) {
    std::lock_guard lock(core_->mutex);
    core_->layout = std::move(layout);
}

std::shared_ptr<const KeyboardLayout> InputDevices::keyboardLayout() const {
    std::lock_guard lock(core_->mutex);
    return core_->layout;
}

// ---- records and observers -----------------------------------------------------------------------

std::vector<InputDevices::Delivery> InputDevices::deliveries() const {
    std::lock_guard lock(core_->mutex);
    return {core_->deliveries.begin(), core_->deliveries.end()};
}

std::uint64_t InputDevices::sentEvents() const {
    std::lock_guard lock(core_->mutex);
    return core_->sent;
}

void InputDevices::whenDelivered(std::uint64_t count, Task task) {
    {
        std::lock_guard lock(core_->mutex);
        // The test and the insertion share the lock that `record` takes to count. Otherwise the
        // last awaited delivery could slip in between, and the task would wait for an arrival that
        // had already happened.
        if (core_->delivered < count) {
            core_->waiters.emplace(count, std::move(task));
            return;
        }
    }
    // Queued even when the count has been reached, so the task does not run inside this call.
    mainQueue()->async(std::move(task));
}

void InputDevices::clearDeliveries() {
    std::lock_guard lock(core_->mutex);
    // Drops the log alone. `sent` and `delivered` go on counting, so event numbers and waiting
    // tasks are unaffected.
    core_->deliveries.clear();
}

std::uint64_t InputDevices::addPointerObserver(PointerObserver observer) {
    std::lock_guard lock(core_->mutex);
    const std::uint64_t id = core_->nextObserverId++;
    core_->pointerObservers.emplace_back(id, std::move(observer));
    return id;
}

std::uint64_t InputDevices::addKeyObserver(KeyObserver observer) {
    std::lock_guard lock(core_->mutex);
    const std::uint64_t id = core_->nextObserverId++;
    core_->keyObservers.emplace_back(id, std::move(observer));
    return id;
}

void InputDevices::removeObserver(std::uint64_t id) {
    // An id that is not in either list changes nothing. A delivery already under way works on its
    // own copy and may still call the removed observer once.
    std::lock_guard lock(core_->mutex);
    std::erase_if(core_->pointerObservers, [&](const auto& p) { return p.first == id; });
    std::erase_if(core_->keyObservers, [&](const auto& p) { return p.first == id; });
}

// ---- state ---------------------------------------------------------------------------------------

Point InputDevices::pointerLocation() const {
    std::lock_guard lock(core_->mutex);
    return core_->location;
}

std::uint64_t InputDevices::modifierFlags() const {
    std::lock_guard lock(core_->mutex);
    return core_->flags;
}

bool InputDevices::isButtonDown() const {
    std::lock_guard lock(core_->mutex);
    return core_->buttonDown;
}

bool InputDevices::isCursorAssociated() const {
    std::lock_guard lock(core_->mutex);
    return core_->associated;
}

double InputDevices::primaryDisplayHeight() const {
    auto displays = core_->accessCopy().displayFrames;
    const std::vector<Rect> frames = displays ? displays() : std::vector<Rect>{};
    // The first frame is taken as the primary display.
    return frames.empty() ? 0.0 : frames.front().height();
}

// ---- services behind platform/input -----------------------------------------------------------------

bool InputDevices::tapsAllowed() const {
    // Asked anew on each call, so a change of trust shows at once; a missing function counts as
    // not trusted.
    auto trusted = core_->accessCopy().isTrusted;
    return trusted && trusted();
}

std::shared_ptr<EventTapChain> InputDevices::tapChain() { return core_->chain; }

// Moves the stored location without sending an event, even while the cursor is disconnected. A
// second warp starts the suppression interval again from its own time.
void InputDevices::warpCursor(Point to) {
    const Point target = core_->clampToDisplays(to);
    std::lock_guard lock(core_->mutex);
    core_->location = target;
    core_->suppressedUntil = mediaTime() + warpSuppressionInterval;
}

void InputDevices::associateCursor(bool connected) {
    std::lock_guard lock(core_->mutex);
    core_->associated = connected;
    // Reconnecting ends the suppression left by a warp, so the next move takes effect at once.
    // Disconnecting leaves it running.
    if (connected) core_->suppressedUntil = -std::numeric_limits<double>::infinity();
}

void InputDevices::addLocalMonitor(std::shared_ptr<LocalEventMonitor> monitor) {
    std::lock_guard lock(core_->mutex);
    // Added at the end, and `deliverKey` calls monitors in this order, so a later one sees what
    // the earlier ones made of the event.
    core_->monitors.push_back(std::move(monitor));
}

void InputDevices::removeLocalMonitor(const std::shared_ptr<LocalEventMonitor>& monitor) {
    std::lock_guard lock(core_->mutex);
    std::erase(core_->monitors, monitor);
}

}  // namespace platform::sim
