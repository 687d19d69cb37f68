/*
 * Keeps one State for the world that is running and turns that world's input, activation and
 * display changes into calls on windows, menus, alerts and the delegate. state() is the entry to
 * all of it: it builds and installs the State the first time a world's desktop token is seen,
 * while observers carry the token and resolve it through stateOf. A pointer event passes the open
 * menu, the menu bar and the alert check before it reaches a window, and a key passes the open
 * menu, alerts and key equivalents first. The Application methods and cursor functions read and
 * write the same State, and return a neutral value or do nothing when no world is current. run()
 * queues the launch step and then drives the thread engine until an accepted termination stops it.
 */
#include "platform/appkit/Application.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/input/KeyboardLayout.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace appkit_detail {

namespace {
// States of worlds that are gone; kept so that nothing in them is destroyed outside its world.
std::vector<std::shared_ptr<State>>& retired() {
    // Allocated once and never deleted, so no static destructor tears these states down at process
    // exit.
    static auto* v = new std::vector<std::shared_ptr<State>>();
    return *v;
}
std::shared_ptr<State>& currentState() {
    // Held through a leaked pointer for the same reason as the list above: the last State must not
    // be destroyed during static teardown, after its world has gone.
    static auto* s = new std::shared_ptr<State>();
    return *s;
}

bool onKey(const AppEvent& event);
State* stateOf(std::uint64_t token);
void onActivation(const Notification& n);

// Gives the text a key press types, reduced to ASCII. Characters from 0x80 up are dropped, so a
// key that types é yields an empty string, as do a missing layout and a failed translation. The
// dead-key state starts at zero on each call, so nothing carries over from one press to the next.
std::string charactersFor(std::uint16_t keyCode, std::uint64_t flags) {
    auto layout = KeyboardLayout::current();
    if (!layout) return {};
    std::uint32_t dead = 0;
    std::u16string out;
    // Only shift reaches the layout. With command or control held the result is still the plain
    // key's character, and that is what onKey offers to the main menu as a key equivalent.
    const std::uint32_t modifierState = (flags & ModifierFlag::shift) ? 0x02 : 0;
    if (layout->translate(keyCode, KeyAction::down, modifierState, keyboardType(), 0, dead, 4, out) != 0) return {};
    std::string s;
    for (char16_t c : out) {
        if (c < 0x80) s += static_cast<char>(c);
    }
    return s;
}

// Runs once for each State, from state(), which has by then filled in token and world and made the
// State current. A callback that fires during installation therefore finds this State instead of
// building another.
void install(State& s) {
    sim::World& world = *s.world;
    s.ownPid = world.desktop().ownProcess();
    // The callbacks capture the token by value and not a pointer to the State, so one that
    // outlives its world resolves to null and does nothing.
    const std::uint64_t token = s.token;
    s.pointerObserver = world.input().addPointerObserver([token](const Event& e) {
        auto* st = stateOf(token);
        if (!st) return false;
        return handlePointerEvent(e);
    });
    s.keyObserver = world.input().addKeyObserver([token](const AppEvent& e) {
        auto* st = stateOf(token);
        if (!st) return;
        onKey(e);
    });
    sim::InputDevices::DesktopAccess access;
    // Window number 0 stands for no window; a key window that is not visible is reported that way
    // too.
    access.ownKeyWindow = [token]() -> std::uint32_t {
        auto* st = stateOf(token);
        if (!st) return 0;
        auto w = st->keyWindow.lock();
        return w && w->isVisible() ? w->windowNumber() : 0;
    };
    access.ownMenuOpen = [token] {
        auto* st = stateOf(token);
        return st && st->openMenu != nullptr;
    };
    // The window that can take a pointer event is the frontmost one under the pointer that does
    // not let it through.
    access.windowAt = [clickThrough = s.clickThrough, desktop = &world.desktop()](Point p) -> std::uint32_t {
        std::set<std::uint32_t> through;
        {
            // The numbers are copied under the lock, so the mutex is not held while the window
            // list is built and walked.
            std::lock_guard lock(clickThrough->mutex);
            through = clickThrough->numbers;
        }
        sim::WindowListQuery q;
        q.onScreenOnly = true;
        for (const auto& row : desktop->windowList(q)) {
            if (!row.bounds.contains(p) || !(row.alpha > 0) || row.desktopElement) continue;
            if (through.count(row.number)) continue;
            return row.number;
        }
        return 0;
    };
    world.input().setDesktopAccess(std::move(access));
    s.activation = NotificationCenter::workspaceCenter().addObserver(std::string(kWorkspaceDidActivateApplicationNotification), nullptr,
                                                                     [token](const Notification& n) {
                                                                         auto* st = stateOf(token);
                                                                         if (st) onActivation(n);
                                                                     });
    s.screens = NotificationCenter::defaultCenter().addObserver(std::string(kApplicationDidChangeScreenParametersNotification), nullptr,
                                                                [token](const Notification&) {
                                                                    auto* st = stateOf(token);
                                                                    if (st) StatusBar::system().relayout();
                                                                });
    // What the program draws changes with the person's display settings.
    s.displayOptions = NotificationCenter::workspaceCenter().addObserver(
        std::string(kWorkspaceAccessibilityDisplayOptionsDidChangeNotification), nullptr, [token](const Notification&) {
            auto* st = stateOf(token);
            if (st) touch();
        });
    // Activation notices report changes only, so the starting value is read from the desktop. With
    // no frontmost application the program starts out inactive.
    auto front = world.desktop().frontmost();
    s.active = front && *front == s.ownPid;
    s.screenWriter = sim::ScreenImages::writeOnSettleFromEnvironment(world);
}
}  // namespace

// Returns 0 when no world is current. stateOf and desktopOf both refuse 0, so a callback holding
// that token can never match.
std::uint64_t currentToken() {
    sim::World* w = sim::World::current();
    return w ? w->desktop().token() : 0;
}

// Returns the current world's State, or null without a world. If the cached State has token 5 and
// the running desktop has token 6, the old one moves to retired() and a new one is built. Retired
// states are not searched again, but they stay allocated, so a State pointer held across a change
// of world does not dangle.
State* state() {
    sim::World* w = sim::World::current();
    if (!w) return nullptr;
    auto& cur = currentState();
    const std::uint64_t token = w->desktop().token();
    if (cur && cur->token == token) return cur.get();
    if (cur) retired().push_back(std::move(cur));
    cur = std::make_shared<State>();
    // Token and world must be set before install, which reads both.
    cur->token = token;
    cur->world = w;
    install(*cur);
    return cur.get();
}

namespace {
/// The application's state when `token` names the current world's desktop; null otherwise, so a
/// world that is gone (whose observers of the process-wide notification centres stay registered)
/// never installs the application into the world that runs now.
State* stateOf(std::uint64_t token) {
    return token != 0 && token == currentToken() ? state() : nullptr;
}
}  // namespace

// Finds the desktop without going through state(), so asking for it never installs the
// application.
sim::Desktop* desktopOf(std::uint64_t token) {
    sim::World* w = sim::World::current();
    if (!w || token == 0 || w->desktop().token() != token) return nullptr;
    return &w->desktop();
}

// Height of the first display in the list, used to flip between coordinates measured from the top
// and from the bottom. It is 0 when there is no world or no display.
double primaryHeight() {
    sim::World* w = sim::World::current();
    if (!w) return 0;
    const auto displays = w->desktop().displays();
    return displays.empty() ? 0 : displays.front().frame.height();
}

// Advances the revision to mark that what is drawn may have changed. It works on the cached State
// directly, so it does nothing before the application is installed.
void touch() {
    auto& cur = currentState();
    if (cur) ++cur->revision;
}

// Updates the set that the windowAt callback reads; both sides take the same mutex.
void setClickThrough(std::uint32_t number, bool on) {
    auto* s = state();
    if (!s) return;
    std::lock_guard lock(s->clickThrough->mutex);
    if (on) s->clickThrough->numbers.insert(number);
    else s->clickThrough->numbers.erase(number);
}

// Forgets a window number. It uses the cached State and not state(), so a window going away cannot
// install the application as a side effect.
void dropWindow(std::uint32_t number) {
    auto& cur = currentState();
    if (!cur) return;
    {
        std::lock_guard lock(cur->clickThrough->mutex);
        cur->clickThrough->numbers.erase(number);
    }
    // The entry goes only when its window is really gone; a live window registered under this
    // number keeps its place.
    auto it = cur->windows.find(number);
    if (it != cur->windows.end() && it->second.expired()) cur->windows.erase(it);
}

namespace {
/// Hands key status to a window (or to none); with `rememberOld`, the window that loses it is
/// kept as the one to go back to.
void changeKeyWindow(State& s, const std::shared_ptr<Window>& window, bool rememberOld) {
    auto old = s.keyWindow.lock();
    // Setting the same window again is a no-op, so a window does not get a resign and become pair
    // for nothing. Two nulls compare equal as well.
    if (old == window) return;
    if (window) {
        // Keeps the history free of dead windows and duplicates, with the latest at the back. With
        // history A, B and key window C, a switch to A removes A and then appends C, leaving B, C.
        // If C is closing, rememberOld is false and only B remains.
        std::erase_if(s.previousKeyWindows, [&](const std::weak_ptr<Window>& weak) {
            auto w = weak.lock();
            return !w || w == window || w == old;
        });
        if (old && rememberOld) s.previousKeyWindows.push_back(old);
    }
    // The new key window is stored before either window is told, so code run by resignKey or
    // becomeKeyWindow already sees the new state.
    s.keyWindow = window;
    // When the new key window cannot be main, or there is none, the main window stays as it was.
    if (window && window->canBecomeMainWindow()) s.mainWindow = window;
    if (old) old->resignKey();
    if (window) window->becomeKeyWindow();
}

/// The latest window that was key before, other than `leaving`, that is on screen and can
/// become key again; null when there is none.
std::shared_ptr<Window> previousKeyWindow(const State& s, const Window& leaving) {
    // Walks from the back because changeKeyWindow appends the most recent window last.
    for (auto it = s.previousKeyWindows.rbegin(); it != s.previousKeyWindows.rend(); ++it) {
        auto w = it->lock();
        if (w && w.get() != &leaving && w->isVisible() && w->canBecomeKeyWindow()) return w;
    }
    return nullptr;
}
}  // namespace

void setKeyWindow(const std::shared_ptr<Window>& window) {
    if (auto* s = state()) changeKeyWindow(*s, window, true);
}

namespace {
// The program's topmost window under a point that takes mouse events, when no other
// application's window lies over it there.
std::shared_ptr<Window> windowUnder(State& s, Point p) {
    sim::WindowListQuery q;
    q.onScreenOnly = true;
    for (const auto& row : s.world->desktop().windowList(q)) {
        if (!row.bounds.contains(p) || !(row.alpha > 0) || row.desktopElement) continue;
        // Rows are examined in list order, frontmost first. An own window that lets the click
        // through passes the search on to the row behind it, while a row of another process ends
        // it.
        if (row.pid == s.ownPid) {
            auto w = Window::withNumber(row.number);
            if (w && w->isVisible() && !w->ignoresMouseEvents()) return w;
            continue;  // click-through
        }
        return nullptr;
    }
    return nullptr;
}

// Turns a global point, measured from the top, into window coordinates measured from the bottom
// left. With a primary height of 900, global (100, 200) becomes screen (100, 700); in a window
// whose frame starts at (50, 600) that is (50, 100).
Point toWindow(const Window& w, Point global) {
    const Point screen{global.x, primaryHeight() - global.y};
    return Point{screen.x - w.frame().minX(), screen.y - w.frame().minY()};
}

// Builds the view-level event in the coordinates of the given window, which need not be the one
// under the pointer. The flags are cut down to the device-independent ones, while source keeps the
// event as it arrived.
UIEvent makeEvent(UIEvent::Type type, const Event& e, const Window& w) {
    UIEvent ui;
    ui.type = type;
    ui.globalLocation = e.location();
    ui.locationInWindow = toWindow(w, e.location());
    ui.modifierFlags = e.flags() & ModifierFlag::deviceIndependentMask;
    ui.timestamp = e.timestamp();
    ui.windowNumber = w.windowNumber();
    ui.source = e;
    return ui;
}

// Holds the owning view strongly, so it survives until updateHover has made its calls, even if a
// handler removes it from the window.
struct AreaHit {
    TrackingAreaRef area;
    std::shared_ptr<View> owner;
};

// Appends the tracking areas under the point, a view's own before those of its subviews. A hidden
// view leaves out its whole subtree, and an area whose owner is gone is skipped.
void collectAreas(View& v, const Window& w, Point windowPoint, bool active, std::vector<AreaHit>& out) {
    if (v.isHidden()) return;
    const Point p = v.convertFromWindow(windowPoint);
    for (const auto& a : v.trackingAreas()) {
        auto owner = a->owner();
        if (!owner) continue;
        // An area counts if it is always active, if it asks for the key window and this is it, or
        // if the application is active.
        const bool live = a->has(TrackingArea::activeAlways) || (a->has(TrackingArea::activeInKeyWindow) && w.isKeyWindow()) || active;
        if (!live) continue;
        // An area tied to the visible rect ignores its stored rect, so it follows scrolling and
        // clipping without being replaced.
        const Rect r = a->has(TrackingArea::inVisibleRect) ? v.visibleRect() : a->rect();
        if (r.contains(p)) out.push_back({a, owner});
    }
    for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) collectAreas(*s, w, windowPoint, active, out);
}

// Compares the areas under the pointer with those of the previous call and reports the difference.
// Going from A, B to B, C sends an exit to A and an entry to C; B and C then also get the movement
// when moved is set. A null target leaves every area.
void updateHover(State& s, const std::shared_ptr<Window>& target, const Event& e, bool moved) {
    std::vector<AreaHit> now;
    if (target && target->contentView()) collectAreas(*target->contentView(), *target, toWindow(*target, e.location()), s.active, now);
    std::vector<std::weak_ptr<TrackingArea>> previous = std::move(s.inside);
    s.inside.clear();
    // The new set is stored before any handler runs, so a handler that leads back here compares
    // against the present position and does not repeat the same exits.
    for (const auto& h : now) s.inside.push_back(h.area);
    auto contains = [](const std::vector<AreaHit>& v, const TrackingArea* a) {
        return std::any_of(v.begin(), v.end(), [&](const AreaHit& h) { return h.area.get() == a; });
    };
    // Exits first, then entries, then movement.
    for (const auto& weak : previous) {
        auto area = weak.lock();
        if (!area || contains(now, area.get()) || !area->has(TrackingArea::mouseEnteredAndExited)) continue;
        auto owner = area->owner();
        // The exit is expressed in the owner's own window, since the target may be another window
        // or null. An area whose view has left its window gets no exit.
        auto w = owner ? owner->window() : nullptr;
        if (!owner || !w) continue;
        UIEvent ui = makeEvent(UIEvent::Type::mouseExited, e, *w);
        ui.trackingArea = area.get();
        owner->mouseExited(ui);
    }
    for (const auto& h : now) {
        // An expired entry locks to null and so never equals a live area.
        const bool was = std::any_of(previous.begin(), previous.end(), [&](const auto& w) { return w.lock() == h.area; });
        if (was || !h.area->has(TrackingArea::mouseEnteredAndExited)) continue;
        UIEvent ui = makeEvent(UIEvent::Type::mouseEntered, e, *target);
        ui.trackingArea = h.area.get();
        h.owner->mouseEntered(ui);
    }
    if (moved) {
        for (const auto& h : now) {
            if (!h.area->has(TrackingArea::mouseMoved)) continue;
            UIEvent ui = makeEvent(UIEvent::Type::mouseMoved, e, *target);
            ui.trackingArea = h.area.get();
            h.owner->mouseMoved(ui);
        }
    }
    s.hoverWindow = target;
    // The cursor for the place under the pointer, with the arrow as fallback. currentCursor shows
    // it while no cursor is pushed.
    s.rectCursor = target ? target->cursorAt(toWindow(*target, e.location())).value_or(Cursor::arrow) : Cursor::arrow;
}

// Tells whether a press on the target must be refused. An alert's own window always gets through,
// and while any alert is up every other window is blocked. After that an open panel's own window
// gets through; a panel that is a sheet blocks only its parent, and one without a parent blocks
// all the rest.
bool blockedByAlert(State& s, const std::shared_ptr<Window>& target) {
    if (!target) return false;
    for (const auto& a : s.alerts) {
        if (a->window() == target) return false;
    }
    if (!s.alerts.empty()) return true;
    // An open panel takes the clicks of the window it is a sheet of, or of every other window
    // when it stands on its own.
    for (const auto& p : s.openPanels) {
        if (p->window() == target) return false;
    }
    for (const auto& p : s.openPanels) {
        const auto parent = p->sheetParent();
        if (!parent || parent == target) return true;
    }
    return false;
}
}  // namespace

// Returns true when the program takes the event. The State reference stays valid through all the
// handlers called here, because a replaced State is retired and not freed.
bool handlePointerEvent(const Event& e) {
    auto* sp = state();
    if (!sp) return false;
    State& s = *sp;
    // Recorded before any branch returns, so the last position is right even for events a menu
    // takes.
    s.lastPointer = e.location();
    if (s.openMenu) return menuHandlesPointer(s, e);
    // The main menu's titles in the menu bar, while the program is in front.
    if (e.type() == EventType::leftMouseDown && menuBarHandlesPress(s, e.location())) return true;
    auto target = windowUnder(s, e.location());
    switch (e.type()) {
        case EventType::mouseMoved:
            updateHover(s, target, e, true);
            return target != nullptr;
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged: {
            updateHover(s, target, e, false);
            // A drag belongs to the window that took the press, wherever the pointer is now, so
            // its window coordinates may lie outside the frame.
            if (auto w = s.mouseDownWindow.lock()) {
                w->sendEvent(makeEvent(UIEvent::Type::leftMouseDragged, e, *w));
                return true;
            }
            return target != nullptr;
        }
        case EventType::leftMouseDown:
        case EventType::rightMouseDown: {
            if (!target) return false;
            // A refused press beeps and still counts as taken. It returns before the click count,
            // key window and activation are touched.
            if (blockedByAlert(s, target)) {
                Application::shared().beep();
                return true;
            }
            const bool left = e.type() == EventType::leftMouseDown;
            UIEvent ui = makeEvent(left ? UIEvent::Type::leftMouseDown : UIEvent::Type::rightMouseDown, e, *target);
            // The gap is measured from the previous press, not from the first of the run. Presses
            // at 10.0, 10.2 and 10.4 count 1, 2, 3; if the third comes at 10.6, 0.4 after the
            // second, it starts again at 1.
            s.clickCount = (e.timestamp() - s.lastClickTime < 0.3) ? s.clickCount + 1 : 1;
            s.lastClickTime = e.timestamp();
            ui.clickCount = s.clickCount;
            auto hit = target->contentView() ? target->contentView()->hitTest(ui.locationInWindow) : nullptr;
            // Read before the window becomes key and the application is activated, because
            // activate() sets the flag and the first-click test below needs the earlier value.
            const bool wasActive = s.active;
            // A nonactivating panel can take key status while another application stays in front.
            const bool nonactivating = (target->styleMask() & StyleMask::nonactivatingPanel) != 0;
            if (target->canBecomeKeyWindow() && !target->becomesKeyOnlyIfNeeded) target->makeKeyWindow();
            if (!nonactivating && !wasActive) Application::shared().activate();
            // While the program is not active, a click only brings it forward unless the view
            // takes the first click.
            // The frame's buttons, title bar and edges take the first click.
            if (!wasActive && target->framePartAt(ui.locationInWindow) == FramePart::none && (!hit || !hit->acceptsFirstMouse(ui)))
                return true;
            // Set only for a press that is delivered. One that merely brought the program forward
            // has already returned and does not claim the drag and release that follow.
            s.mouseDownWindow = target;
            target->sendEvent(ui);
            return true;
        }
        case EventType::leftMouseUp:
        case EventType::rightMouseUp: {
            auto w = s.mouseDownWindow.lock();
            // Cleared before the release is sent, so code run by it no longer sees a press in
            // progress.
            s.mouseDownWindow.reset();
            if (w) {
                w->sendEvent(makeEvent(e.type() == EventType::leftMouseUp ? UIEvent::Type::leftMouseUp : UIEvent::Type::rightMouseUp, e, *w));
                // The window is looked up afresh, because handling the release may have closed or
                // moved windows and left the earlier target out of date.
                updateHover(s, windowUnder(s, e.location()), e, false);
                return true;
            }
            // No window took the press, so nothing is sent; the release still counts as taken when
            // it lies over one of the program's windows.
            return target != nullptr;
        }
        case EventType::scrollWheel: {
            if (!target) return false;
            UIEvent ui = makeEvent(UIEvent::Type::scrollWheel, e, *target);
            ui.hasPreciseScrollingDeltas = e.integerValueField(EventField::scrollIsContinuous) != 0;
            // Axis 1 is the vertical one and axis 2 the horizontal one.
            ui.scrollingDeltaY = e.doubleValueField(EventField::scrollPointDeltaAxis1);
            ui.scrollingDeltaX = e.doubleValueField(EventField::scrollPointDeltaAxis2);
            ui.phase = e.integerValueField(EventField::scrollPhase);
            ui.momentumPhase = e.integerValueField(EventField::scrollMomentumPhase);
            target->sendEvent(ui);
            return true;
        }
        default: return false;
    }
}

// Drops the State's references to a window leaving the screen and passes key status on. The
// leaving window is not remembered as a previous key window, so it cannot be chosen as the one to
// go back to.
void windowOrderedOut(Window& window) {
    auto* s = state();
    if (!s) return;
    if (s->mouseDownWindow.lock().get() == &window) s->mouseDownWindow.reset();
    if (s->mainWindow.lock().get() == &window) s->mainWindow.reset();
    // As on the desktop, when the key window closes or is ordered out (a panel, an alert, a
    // window), the window that was key before it becomes key again; while another application
    // is in front, that is the window that will be key when the program comes back.
    if (s->keyWindow.lock().get() == &window) changeKeyWindow(*s, previousKeyWindow(*s, window), false);
    else if (s->keyBeforeDeactivation.lock().get() == &window) s->keyBeforeDeactivation = previousKeyWindow(*s, window);
}

namespace {
// Returns true when the key is taken. Only key-down events are handled, and the observer made in
// install ignores the result.
bool onKey(const AppEvent& event) {
    auto* s = state();
    if (!s) return false;
    if (event.type() != EventType::keyDown) return false;
    if (s->openMenu) {
        // An open menu takes the keys.
        menuHandlesKey(*s, event.keyCode(), charactersFor(event.keyCode(), event.modifierFlags()),
                       event.modifierFlags() & ModifierFlag::deviceIndependentMask);
        return true;
    }
    auto w = s->keyWindow.lock();
    UIEvent ui;
    ui.type = UIEvent::Type::keyDown;
    ui.keyCode = event.keyCode();
    ui.modifierFlags = event.modifierFlags();
    ui.characters = charactersFor(event.keyCode(), event.modifierFlags());
    ui.timestamp = event.timestamp();
    ui.globalLocation = event.location();
    ui.source = event.event();
    // The event is built even without a key window, so that the main menu can still match a key
    // equivalent.
    if (w) {
        ui.windowNumber = w->windowNumber();
        ui.locationInWindow = toWindow(*w, event.location());
    }
    // Alerts take Return (and the keypad's Enter) and Escape.
    for (const auto& a : std::vector<std::shared_ptr<Alert>>(s->alerts)) {
        // The alert whose window is key takes every key, including those it has no use for. The
        // loop runs over a copy because answering an alert can change the list.
        if (w && a->window() == w) {
            if (event.keyCode() == 36 || event.keyCode() == 76) a->pressReturn();
            else if (event.keyCode() == 53) a->pressEscape();
            return true;
        }
    }
    const bool commandLike = (ui.modifierFlags & (ModifierFlag::command | ModifierFlag::control)) != 0;
    if (commandLike) {
        // The key window's views get the first chance at a command or control key, then the main
        // menu. If neither wants it, it goes on to the window as an ordinary key.
        if (w && w->contentView() && w->contentView()->performKeyEquivalent(ui)) return true;
        if (s->mainMenu && s->mainMenu->performKeyEquivalent(ui.characters, ui.modifierFlags)) return true;
    }
    if (!w) {
        Application::shared().beep();
        return true;
    }
    w->sendEvent(ui);
    return true;
}

// Brings the State in line with the application now in front. Notices that do not change whether
// this program is active are ignored, so moving between two other applications has no effect.
void onActivation(const Notification& n) {
    auto* s = state();
    if (!s) return;
    auto app = Workspace::applicationOf(n);
    if (!app) return;
    const bool nowActive = app->processIdentifier() == s->ownPid;
    if (nowActive == s->active) return;
    s->active = nowActive;
    if (nowActive) {
        // The list is emptied before the windows come back, so each one is restored once for each
        // deactivation.
        for (auto& weak : std::exchange(s->hiddenOnDeactivation, {})) {
            if (auto w = weak.lock()) w->orderFront();
        }
        // Coming back to the front gives key status back to the window that had it.
        if (auto w = s->keyBeforeDeactivation.lock(); w && w->isVisible() && !s->keyWindow.lock()) setKeyWindow(w);
        s->keyBeforeDeactivation.reset();
        NotificationCenter::defaultCenter().post(std::string(kApplicationDidBecomeActiveNotification));
    } else {
        // Must come before setKeyWindow(nullptr), which clears the very value saved here.
        s->keyBeforeDeactivation = s->keyWindow;
        setKeyWindow(nullptr);
        // Walks a copy of the map, since ordering a window out can run code that changes the
        // registered windows.
        for (const auto& [n, weak] : std::map<std::uint32_t, std::weak_ptr<Window>>(s->windows)) {
            auto w = weak.lock();
            if (w && w->isVisible() && w->hidesOnDeactivate) {
                w->orderOut();
                s->hiddenOnDeactivation.push_back(w);
            }
        }
        NotificationCenter::defaultCenter().post(std::string(kApplicationDidResignActiveNotification));
    }
}
}  // namespace

}  // namespace appkit_detail

using appkit_detail::state;

// ---- the application object ---------------------------------------------------------------------

Application& Application::shared() {
    // One object serves the whole process. What it reports lives in the State, so it changes with
    // the current world.
    static Application app;
    return app;
}

// The delegate is held weakly, so the caller must keep it alive; once it is gone, calls to it are
// skipped.
void Application::setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
    if (auto* s = state()) s->delegate = std::move(delegate);
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const {
    auto* s = state();
    return s ? s->delegate.lock() : nullptr;
}

void Application::setActivationPolicy(ActivationPolicy policy) {
    if (auto* s = state()) s->policy = policy;
}

ActivationPolicy Application::activationPolicy() const {
    auto* s = state();
    return s ? s->policy : ActivationPolicy::regular;
}

void Application::setMainMenu(MenuRef menu) {
    if (auto* s = state()) s->mainMenu = std::move(menu);
}

MenuRef Application::mainMenu() const {
    auto* s = state();
    return s ? s->mainMenu : nullptr;
}

// Blocks while the engine runs and returns when it is stopped. The launch step is queued only on
// the first call, and without a thread engine the method returns right after queueing it.
void Application::run() {
    auto* s = state();
    if (!s) return;
    if (!s->launched) {
        s->launched = true;
        const std::uint64_t token = s->token;
        mainQueue()->async([token] {
            auto* st = appkit_detail::stateOf(token);
            if (!st) return;
            // URLs that opened the program reach it before it hears that launching finished.
            st->finishedLaunching = true;
            // finishedLaunching is already set here; otherwise openURLs would put the addresses
            // straight back into pendingURLs.
            Application::shared().openURLs(std::exchange(st->pendingURLs, {}));
            if (auto d = st->delegate.lock()) d->applicationDidFinishLaunching();
        });
    }
    if (auto* engine = s->world->threadEngine()) {
        engine->run();
        // The loop has stopped: a screen image still being drawn is abandoned, so that the program
        // ends at once instead of waiting for it.
        if (auto* after = state()) after->screenWriter.reset();
    }
}

bool Application::isRunning() const {
    auto* s = state();
    return s && s->launched && !s->terminated;
}

// Asks the delegate whether to quit, and quits at once when there is none. Further calls are
// ignored while a later reply is awaited or after termination.
void Application::terminate() {
    auto* s = state();
    if (!s || s->terminated || s->awaitingTerminateReply) return;
    // Set before the question, so isTerminating() is true while the delegate decides; a cancel
    // takes it back.
    s->terminating = true;
    auto d = s->delegate.lock();
    const TerminateReply reply = d ? d->applicationShouldTerminate() : TerminateReply::terminateNow;
    switch (reply) {
        case TerminateReply::terminateNow: replyToApplicationShouldTerminate(true); break;
        case TerminateReply::terminateCancel: s->terminating = false; break;
        case TerminateReply::terminateLater: s->awaitingTerminateReply = true; break;
    }
}

// Finishes a termination, either directly from terminate() or as the delegate's later answer. A
// refusal clears both flags, so terminate() can ask again. During applicationWillTerminate,
// isTerminating() is true but isTerminated() is still false, and stopping the engine afterwards
// lets run() return.
void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
    auto* s = state();
    if (!s || s->terminated) return;
    s->awaitingTerminateReply = false;
    s->terminating = shouldTerminate;
    if (!shouldTerminate) return;
    if (auto d = s->delegate.lock()) d->applicationWillTerminate();
    s->terminated = true;
    if (auto* engine = s->world->threadEngine()) engine->stop();
}

bool Application::isTerminated() const {
    auto* s = state();
    return s && s->terminated;
}

bool Application::isTerminating() const {
    auto* s = state();
    return s && (s->terminating || s->terminated);
}

// Dismisses the open menu, alerts and open panels first, then closes the windows. Only titled
// windows that are visible or miniaturized are closed; hidden and untitled ones are left alone.
void Application::closeWindows() {
    auto* s = state();
    if (!s) return;
    if (const auto menu = s->openMenu) menu->cancel();
    for (const auto& alert : std::vector<std::shared_ptr<Alert>>(s->alerts)) alert->abort();
    for (const auto& panel : std::vector<std::shared_ptr<OpenPanel>>(s->openPanels)) panel->cancel();
    // The windows are collected before any is closed, because closing can change the map being
    // walked. The strong references also keep each one alive until its turn.
    std::vector<std::shared_ptr<Window>> open;
    for (const auto& [number, weak] : s->windows) {
        const auto window = weak.lock();
        if (window && window->isTitled() && (window->isVisible() || window->isMiniaturized())) open.push_back(window);
    }
    for (const auto& window : open) window->close();
}

// Until launching has finished, addresses are queued in order of arrival and handed over together
// by the step run() queues. An empty list never reaches the delegate.
void Application::openURLs(const std::vector<std::string>& urls) {
    auto* s = state();
    if (!s || urls.empty()) return;
    if (!s->finishedLaunching) {
        s->pendingURLs.insert(s->pendingURLs.end(), urls.begin(), urls.end());
        return;
    }
    if (auto d = s->delegate.lock()) d->applicationOpenURLs(urls);
}

// Tells the delegate whether an ordinary window is already showing. Windows at or above the main
// menu's level do not count, so one floating up there alone gives false.
void Application::reopen() {
    auto* s = state();
    if (!s) return;
    bool visible = false;
    for (const auto& [n, w] : s->windows) {
        auto win = w.lock();
        if (win && win->isVisible() && win->level() < WindowLevel::mainMenu) visible = true;
    }
    if (auto d = s->delegate.lock()) d->applicationShouldHandleReopen(visible);
}

void Application::activate() {
    auto* s = state();
    if (!s) return;
    s->world->desktop().activate(s->ownPid);
    // If the desktop call above has already led to onActivation, the flag is set and the
    // notification posted, so it is not posted a second time.
    if (!s->active) {
        s->active = true;
        NotificationCenter::defaultCenter().post(std::string(kApplicationDidBecomeActiveNotification));
    }
}

bool Application::isActive() const {
    auto* s = state();
    return s && s->active;
}

std::shared_ptr<Window> Application::keyWindow() const {
    auto* s = state();
    return s ? s->keyWindow.lock() : nullptr;
}

std::shared_ptr<Window> Application::mainWindow() const {
    auto* s = state();
    return s ? s->mainWindow.lock() : nullptr;
}

// Lists the live windows in ascending order of window number, not front to back; entries whose
// window is gone are skipped.
std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    if (auto* s = state()) {
        for (const auto& [n, w] : s->windows) {
            if (auto win = w.lock()) out.push_back(win);
        }
    }
    return out;
}

void Application::setAppearance(AppearanceSetting setting) {
    if (auto* s = state()) {
        s->appearance = setting;
        appkit_detail::touch();
    }
}

AppearanceSetting Application::appearance() const {
    auto* s = state();
    return s ? s->appearance : AppearanceSetting::system;
}

// An explicit light or dark setting wins; the system setting follows systemAppearance. Without a
// world the answer is light.
Appearance Application::effectiveAppearance() const {
    auto* s = state();
    if (!s) return Appearance::light;
    switch (s->appearance) {
        case AppearanceSetting::light: return Appearance::light;
        case AppearanceSetting::dark: return Appearance::dark;
        case AppearanceSetting::system: return s->systemAppearance;
    }
    return Appearance::light;
}

SystemLook Application::look() const {
    auto* s = state();
    SystemLook l;
    l.appearance = effectiveAppearance();
    if (s) {
        l.accent = s->accent;
        l.reduceTransparency = s->world->desktop().reduceTransparency();
    }
    return l;
}

// Like look(), but without the program's own appearance setting. For a program set to dark on a
// light system, look() gives dark and this gives light, with the same accent and transparency.
SystemLook Application::systemLook() const {
    SystemLook l = look();
    if (auto* s = state()) l.appearance = s->systemAppearance;
    return l;
}

void Application::setSystemAppearance(Appearance appearance) {
    if (auto* s = state()) {
        s->systemAppearance = appearance;
        appkit_detail::touch();
    }
}

// Passing no value clears the accent. The notification goes out last, so an observer that reads
// look() already gets the new colour.
void Application::setSystemAccentColor(std::optional<Color> accent) {
    auto* s = state();
    if (!s) return;
    s->accent = accent;
    appkit_detail::touch();
    NotificationCenter::defaultCenter().post(std::string(kSystemColorsDidChangeNotification));
}

void Application::setReduceTransparency(bool on) {
    // The setting is the person's, kept by the world; the workspace announces a change.
    if (auto* s = state()) {
        s->world->desktop().setReduceTransparency(on);
        appkit_detail::touch();
    }
}

bool Application::reduceTransparency() const { return Workspace::accessibilityDisplayShouldReduceTransparency(); }

// Only counts the beep; beepCount() reads the total.
void Application::beep() {
    if (auto* s = state()) ++s->beeps;
}

int Application::beepCount() const {
    auto* s = state();
    return s ? s->beeps : 0;
}

// Builds the panel on first use and keeps it in the State, so later calls show the same panel
// again.
void Application::orderFrontStandardAboutPanel() {
    auto* s = state();
    if (!s) return;
    if (!s->aboutPanel) {
        // Takes the part after the last dot, so org.example.Editor gives Editor. Without a dot,
        // rfind returns npos, adding 1 wraps to 0, and the whole identifier is used.
        const std::string name = s->world->bundleIdentifier().substr(s->world->bundleIdentifier().rfind('.') + 1);
        auto host = std::make_shared<forms::FormHost>([name] {
            return forms::vstack({forms::symbolImage("rectangle.split.3x1", std::nullopt, 40),
                                  forms::text(name).withStyle(TextStyle::title2).weight(FontWeight::bold)},
                                 10, forms::Alignment::center)
                .padded(24);
        });
        auto panel = std::make_shared<Panel>(Rect(0, 0, 280, 180), StyleMask::titled | StyleMask::closable);
        panel->setContentView(std::make_shared<FormView>(host));
        panel->center();
        s->aboutPanel = panel;
    }
    s->aboutPanel->makeKeyAndOrderFront();
}

std::shared_ptr<Window> Application::aboutPanel() const {
    auto* s = state();
    return s ? s->aboutPanel : nullptr;
}

namespace {
// The key window's own actions, at the end of its responder chain.
constexpr const char* kPerformCloseAction = "performClose:";
// The window itself answers only the close action, and only while it is closable and visible.
bool keyWindowTakes(const Window& w, const std::string& action) {
    return action == kPerformCloseAction && (w.styleMask() & StyleMask::closable) != 0 && w.isVisible();
}
}  // namespace

// Walks from the first responder up through its superviews. The first view that responds decides,
// and its result is returned even when it is false; the window is tried only if no view responds.
bool Application::sendAction(const std::string& action) {
    auto w = keyWindow();
    if (!w) return false;
    for (auto v = w->firstResponder(); v; v = v->superview()) {
        if (v->respondsToAction(action)) return v->performAction(action);
    }
    if (!keyWindowTakes(*w, action)) return false;
    w->performClose();
    return true;
}

// Makes the same walk as sendAction without performing anything. The two must stay in step, or an
// action could be reported as available and then find no taker.
bool Application::canSendAction(const std::string& action) const {
    auto w = keyWindow();
    if (!w) return false;
    for (auto v = w->firstResponder(); v; v = v->superview()) {
        if (v->respondsToAction(action)) return true;
    }
    return keyWindowTakes(*w, action);
}

// Records the notification in the State. The view is kept weakly, so an entry can outlive its
// view.
void Application::postAccessibilityNotification(const std::shared_ptr<View>& view, std::string name) {
    if (auto* s = state()) s->accessibilityNotifications.emplace_back(view, std::move(name));
}

std::vector<std::pair<std::weak_ptr<View>, std::string>> Application::accessibilityNotifications() const {
    auto* s = state();
    return s ? s->accessibilityNotifications : std::vector<std::pair<std::weak_ptr<View>, std::string>>{};
}

// ---- cursors --------------------------------------------------------------------------------------

const char* cursorName(Cursor c) {
    switch (c) {
        case Cursor::arrow: return "arrow";
        case Cursor::pointingHand: return "pointingHand";
        case Cursor::openHand: return "openHand";
        case Cursor::closedHand: return "closedHand";
        case Cursor::iBeam: return "iBeam";
        case Cursor::resizeLeftRight: return "resizeLeftRight";
        case Cursor::crosshair: return "crosshair";
    }
    return "arrow";
}

void pushCursor(Cursor c) {
    if (auto* s = state()) s->cursorStack.push_back(c);
}

// A pop without a matching push is ignored.
void popCursor() {
    auto* s = state();
    if (s && !s->cursorStack.empty()) s->cursorStack.pop_back();
}

// A pushed cursor hides the one under the pointer until it is popped. Hovering keeps updating
// rectCursor meanwhile, so the right cursor shows as soon as the stack is empty.
Cursor currentCursor() {
    auto* s = state();
    if (!s) return Cursor::arrow;
    if (!s->cursorStack.empty()) return s->cursorStack.back();
    return s->rectCursor;
}

int cursorStackDepth() {
    auto* s = state();
    return s ? static_cast<int>(s->cursorStack.size()) : 0;
}

}  // namespace platform
