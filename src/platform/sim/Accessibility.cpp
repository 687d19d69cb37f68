/*
 * Answers accessibility calls from the state of the current world's desktop, and turns writes and
 * actions into changes of that state. Reads, writes, actions and notification changes first pass
 * through `enter`, which validates the call and charges its waiting time without keeping the lock.
 * The caller then locks the desktop and, for most calls, looks the element up again before
 * touching the model. Changes collect follow-up work in an `Effects` object, which is flushed
 * after the lock is released. Elements are plain identifiers tied to a desktop token, so a stale
 * one is refused and not followed.
 */
#include "platform/sim/Accessibility.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/ax/AXElementRef.hpp"
#include "platform/sim/AnsweringTime.hpp"
#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

using namespace model;
using Guard = std::lock_guard<Lock>;

namespace {

// In seconds. `setDefaultTimeout` puts this value back when it is given 0.
constexpr double kSystemDefaultTimeout = 6.0;

// Gives the subrole `readButton` falls back on when the button's spec names none of its own.
std::string_view buttonSubrole(ButtonKind k) {
    switch (k) {
        case ButtonKind::minimize:
            return "AXMinimizeButton";
        case ButtonKind::fullScreen:
            return "AXFullScreenButton";
        case ButtonKind::close:
            return "AXCloseButton";
        case ButtonKind::none:
            break;
    }
    return "";
}

// Returns a reference into the window state, so the result is good only while the record lives and
// the lock is held. The static empty optional gives `ButtonKind::none` something to refer to that
// outlives the call.
const std::optional<ButtonSpec>& buttonOf(const WindowState& w, ButtonKind k) {
    static const std::optional<ButtonSpec> none;
    switch (k) {
        case ButtonKind::minimize:
            return w.minimizeButton;
        case ButtonKind::fullScreen:
            return w.fullScreenButton;
        case ButtonKind::close:
            return w.closeButton;
        case ButtonKind::none:
            break;
    }
    return none;
}

// The application window an element stands for, when it still exists.
WindowRecord* windowOf(Desktop::Model& m, const ElementId& e) {
    // The number alone does not identify a window: the serial must match too, so an element of a
    // closed window cannot reach a later window that has the same number. Windows of another kind
    // than application are treated as if they did not exist.
    WindowRecord* w = findWindow(m, e.window);
    if (!w || w->serial != e.serial || w->kind != WindowRecord::Kind::application) return nullptr;
    return w;
}

// Whether the element still stands for something.
bool exists(Desktop::Model& m, const ElementId& e) {
    switch (e.kind) {
        case ElementKind::systemWide:
            return true;
        case ElementKind::application: {
            // A terminated application may still have a record, so finding the record is not
            // enough.
            const AppRecord* app = findApp(m, e.pid);
            return app && !app->state.terminated;
        }
        case ElementKind::window:
            return windowOf(m, e) != nullptr;
        case ElementKind::button: {
            // A button needs both its window and the matching spec in the window state. This is
            // what lets `readButton` and `perform` dereference `buttonOf` once this check has
            // passed under the same lock.
            const WindowRecord* w = windowOf(m, e);
            return w && buttonOf(w->state, e.button).has_value();
        }
    }
    return false;
}

// Enters a call: checks the world, the desktop and the trust, and takes the time the
// application needs to answer from the calling queue. Null with the error when the call fails.
Desktop* enter(const AXCall& call, AXError& error) {
    // Must run with no desktop lock held, because the lock is taken below and the waiting time is
    // charged to the calling queue.
    Lock::assertNoneHeld();
    World* world = World::current();
    if (!world) {
        error = AXError::cannotComplete;
        return nullptr;
    }
    Desktop& d = world->desktop();
    // The token ties an element to the desktop that made it. Without this check an identifier from
    // an earlier desktop could match an unrelated application or window here.
    if (call.desktop != d.token()) {
        error = AXError::invalidUIElement;
        return nullptr;
    }
    double latency = 0;
    bool hangs = false;
    double timeout = 0;
    {
        // The lock covers only the checks and the collection of the delays. It is released before
        // any time is charged, so the model may have changed by the time the caller locks again,
        // and the caller has to repeat `exists` before it dereferences a record.
        Guard g(d.lock());
        Desktop::Model& m = d.model();
        if (!m.trusted) {
            error = AXError::apiDisabled;
            return nullptr;
        }
        if (!exists(m, call.element)) {
            error = AXError::invalidUIElement;
            return nullptr;
        }
        // The call's own timeout wins. Zero or a negative value selects the desktop's default.
        timeout = call.timeout > 0 ? call.timeout : m.defaultTimeout;
        // Delays add up: a window or button call waits for the application and for the window.
        // With 0.5 s for the application and 0.75 s for the window the call needs 1.25 s. The
        // system-wide element belongs to no application and has no delay.
        if (call.element.kind != ElementKind::systemWide) {
            if (const AppRecord* app = findApp(m, call.element.pid)) {
                latency += app->state.behaviour.latency;
                hangs = hangs || app->state.behaviour.hangs;
            }
        }
        if (call.element.kind == ElementKind::window || call.element.kind == ElementKind::button) {
            if (const WindowRecord* w = windowOf(m, call.element)) {
                latency += w->state.behaviour.latency;
                hangs = hangs || w->state.behaviour.hangs;
            }
        }
    }
    // A call that takes exactly the timeout still succeeds. With a latency of 1.25 s, a timeout of
    // 1.25 s passes, while a timeout of 1 s charges 1 s and fails. A hanging application or window
    // costs the full timeout whatever its latency is.
    if (hangs || latency > timeout) {
        chargeCurrentQueue(timeout);
        error = AXError::cannotComplete;
        return nullptr;
    }
    chargeCurrentQueue(latency);
    error = AXError::success;
    return &d;
}

// Stamps the identifier with the desktop's token, the value `enter` later compares with the one in
// the call.
Value element(const Desktop& d, const ElementId& id) { return detail::elementValue(id, d.token()); }

// Starts from the window's element so that the button carries the same window identity. `windowOf`
// therefore resolves a button element just as it does a window element.
ElementId buttonElement(const WindowRecord& w, ButtonKind k) {
    ElementId e = windowElement(w);
    e.kind = ElementKind::button;
    e.button = k;
    return e;
}

// Whether the application lists the window in "AXWindows": a window on a Space its display
// shows, whether the application is hidden or not, and every minimized window (they wait in
// the Dock, on no Space). Windows of Spaces not shown (a full-screen Space among them) are
// missing.
bool isListed(const Desktop::Model& m, const WindowRecord& w) {
    // Has to come before the Space lookup, since a minimized window is on no Space and would
    // otherwise be dropped.
    if (w.state.minimized) return true;
    const DisplayState* disp = displayOfSpace(m, w.state.space);
    // A window on all Spaces still needs a display for its recorded Space. Otherwise the Space
    // must be the current one: with Space 3 showing, a window on Space 5 is not listed.
    return disp && (w.state.onAllSpaces || disp->currentSpace == w.state.space);
}

// Walks `m.order`, so the array has the desktop's window order. An application with no listed
// windows yields an empty array, not an error.
ValueArray listedWindows(const Desktop& d, const Desktop::Model& m, Pid pid) {
    ValueArray out;
    for (WindowNumber n : m.order) {
        const WindowRecord* w = findWindow(m, n);
        if (!w || w->kind != WindowRecord::Kind::application || w->state.pid != pid || !isListed(m, *w)) continue;
        out.push_back(element(d, windowElement(*w)));
    }
    return out;
}

// Looks up a configured error for an attribute. No entry means the normal answer applies. The
// map's transparent comparison allows the search by `string_view` without building a string.
std::optional<AXError> failure(const std::map<std::string, AXError, std::less<>>& table, std::string_view attribute) {
    auto it = table.find(attribute);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Stores the value and yields success in one expression, so each attribute in the readers below
// can be a single return.
AXError answer(std::optional<Value>& out, Value v) {
    out = std::move(v);
    return AXError::success;
}

// Reads what the desktop as a whole answers. Having no frontmost application is reported as
// `noValue`, which differs from an attribute this element does not know.
AXError readSystemWide(const Desktop& d, const Desktop::Model& m, std::string_view a, std::optional<Value>& out) {
    if (a == "AXRole") return answer(out, "AXSystemWide");
    if (a == "AXFocusedApplication") {
        if (!m.frontmost) return AXError::noValue;
        return answer(out, element(d, appElement(*m.frontmost)));
    }
    // The focused element is given as the frontmost application's focused window, not as a control
    // inside it. Each missing link on the way, from application to window, gives `noValue`.
    if (a == "AXFocusedUIElement") {
        if (!m.frontmost) return AXError::noValue;
        const AppRecord* app = findApp(m, *m.frontmost);
        if (!app || !app->state.focusedWindow) return AXError::noValue;
        const WindowRecord* w = findWindow(m, *app->state.focusedWindow);
        if (!w) return AXError::noValue;
        return answer(out, element(d, windowElement(*w)));
    }
    return AXError::attributeUnsupported;
}

// Requires that `exists` has succeeded for this application under the lock now held, because the
// lookup is dereferenced unchecked. Configured failures are consulted first and so hide even
// attributes that would be unsupported.
AXError readApplication(const Desktop& d, const Desktop::Model& m, Pid pid, std::string_view a, std::optional<Value>& out) {
    const AppRecord& app = *findApp(m, pid);
    if (auto f = failure(app.state.behaviour.failingAttributes, a)) return *f;
    if (a == "AXRole") return answer(out, "AXApplication");
    if (a == "AXTitle") {
        if (!app.state.name) return AXError::noValue;
        return answer(out, *app.state.name);
    }
    if (a == "AXWindows") return answer(out, listedWindows(d, m, pid));
    if (a == "AXFocusedWindow" || a == "AXMainWindow") {
        if (!app.state.focusedWindow) return AXError::noValue;
        const WindowRecord* w = findWindow(m, *app.state.focusedWindow);
        // The focused window is reported only if "AXWindows" would list it too. If it sits on a
        // Space that is not shown, the answer is `noValue` although the state still names it.
        if (!w || !isListed(m, *w)) return AXError::noValue;
        return answer(out, element(d, windowElement(*w)));
    }
    // `m.frontmost` is optional; when it is empty the comparison is false.
    if (a == "AXFrontmost") return answer(out, m.frontmost == pid);
    if (a == "AXHidden") return answer(out, app.state.hidden);
    if (a == "AXEnhancedUserInterface") {
        if (!app.state.behaviour.supportsEnhancedUserInterface) return AXError::attributeUnsupported;
        return answer(out, app.state.enhancedUserInterface);
    }
    return AXError::attributeUnsupported;
}

// Answers in order of precedence: a configured failure, then a configured override, then the
// window's state. An override can thus answer for an attribute the code below does not know, but
// it cannot hide a failure.
AXError readWindow(const Desktop& d, const Desktop::Model& m, const WindowRecord& w, std::string_view a, std::optional<Value>& out) {
    const WindowState& s = w.state;
    if (auto f = failure(s.behaviour.failingAttributes, a)) return *f;
    if (auto it = s.behaviour.valueOverrides.find(a); it != s.behaviour.valueOverrides.end()) {
        out = it->second;
        return AXError::success;
    }
    auto text = [&](const std::optional<std::string>& t) {
        if (!t) return AXError::noValue;
        return answer(out, *t);
    };
    if (a == "AXRole") return text(s.role);
    if (a == "AXSubrole") return text(s.subrole);
    if (a == "AXTitle") return text(s.title);
    if (a == "AXPosition") return answer(out, s.frame.origin);
    if (a == "AXSize") return answer(out, s.frame.size);
    if (a == "AXMinimized") return answer(out, s.minimized);
    if (a == "AXFullScreen") return answer(out, s.fullScreen);
    if (a == "AXModal") return answer(out, s.modal);
    const AppRecord* app = findApp(m, s.pid);
    // "AXMain" needs only that the application has this window as its focused one, while
    // "AXFocused" also needs the application to be frontmost. A background application's focused
    // window therefore answers true to the first and false to the second.
    const bool focused = app && app->state.focusedWindow == s.number;
    if (a == "AXMain") return answer(out, focused);
    if (a == "AXFocused") return answer(out, focused && m.frontmost == s.pid);
    // With an owner that can be found, both attributes give the owner. Without one they part: the
    // parent is the application, and "AXWindow" is the window itself.
    if (a == "AXParent" || a == "AXWindow") {
        if (s.owner) {
            if (const WindowRecord* owner = findWindow(m, *s.owner)) return answer(out, element(d, windowElement(*owner)));
        }
        return answer(out, element(d, a == "AXParent" ? appElement(s.pid) : windowElement(w)));
    }
    // An absent button gives `noValue`, not `attributeUnsupported`: the window knows the attribute
    // but has nothing to put in it.
    auto button = [&](ButtonKind k) {
        if (!buttonOf(s, k)) return AXError::noValue;
        return answer(out, element(d, buttonElement(w, k)));
    };
    if (a == "AXMinimizeButton") return button(ButtonKind::minimize);
    if (a == "AXFullScreenButton") return button(ButtonKind::fullScreen);
    if (a == "AXCloseButton") return button(ButtonKind::close);
    // The same stored text is answered as a URL or as a string, depending on `documentIsURL`, so
    // readers of this attribute have to accept both types.
    if (a == "AXDocument") {
        if (!s.document) return AXError::noValue;
        if (s.documentIsURL) return answer(out, Url{*s.document});
        return answer(out, *s.document);
    }
    return AXError::attributeUnsupported;
}

// Requires that `exists` has succeeded for this button under the lock now held, since the spec is
// dereferenced unchecked.
AXError readButton(const Desktop& d, const WindowRecord& w, ButtonKind k, std::string_view a, std::optional<Value>& out) {
    const ButtonSpec& b = *buttonOf(w.state, k);
    if (auto f = failure(b.failingAttributes, a)) return *f;
    if (a == "AXRole") return answer(out, "AXButton");
    if (a == "AXSubrole") return answer(out, b.subrole.value_or(std::string(buttonSubrole(k))));
    if (a == "AXEnabled") return answer(out, b.enabled);
    if (a == "AXParent" || a == "AXWindow") return answer(out, element(d, windowElement(w)));
    return AXError::attributeUnsupported;
}

// The lists are fixed for each kind of element and do not depend on the window's or application's
// state, so a listed attribute can still answer `noValue` or a configured failure.
// "AXEnhancedUserInterface" is not listed, though applications that support it answer it. A new
// attribute in one of the readers has to be added here by hand to be listed.
const std::vector<std::string>& attributeNames(ElementKind k) {
    static const std::vector<std::string> system{"AXRole", "AXFocusedApplication", "AXFocusedUIElement"};
    static const std::vector<std::string> app{"AXRole", "AXTitle", "AXWindows", "AXFocusedWindow", "AXMainWindow",
                                              "AXFrontmost", "AXHidden"};
    static const std::vector<std::string> window{
        "AXRole", "AXSubrole", "AXTitle", "AXPosition", "AXSize", "AXMinimized", "AXFullScreen", "AXModal",
        "AXMain", "AXFocused", "AXParent", "AXWindow", "AXMinimizeButton", "AXFullScreenButton", "AXCloseButton", "AXDocument"};
    static const std::vector<std::string> button{"AXRole", "AXSubrole", "AXEnabled", "AXParent", "AXWindow"};
    switch (k) {
        case ElementKind::systemWide:
            return system;
        case ElementKind::application:
            return app;
        case ElementKind::window:
            return window;
        case ElementKind::button:
            break;
    }
    return button;
}

// Keeps a log of writes together with their results, failed ones included. The window number is
// filled in only for window and button elements. The oldest entry is dropped once the log exceeds
// `kAXWriteRecord`, so its length stays bounded. The caller must hold the desktop lock.
void record(Desktop::Model& m, const ElementId& e, std::string_view attribute, const Value& value, AXError result) {
    Desktop::AXWrite w;
    w.pid = e.pid;
    if (e.kind == ElementKind::window || e.kind == ElementKind::button) w.window = e.window;
    w.attribute = std::string(attribute);
    w.value = value;
    w.result = result;
    w.time = mediaTime();
    m.writes.push_back(std::move(w));
    if (m.writes.size() > Desktop::kAXWriteRecord) m.writes.pop_front();
}

// An application with the enhanced user interface on animates its frame changes.
bool animates(const Desktop::Model& m, const WindowRecord& w) {
    // The setting must be supported as well as on, and there must be at least two steps: with a
    // single step the frame is changed directly.
    const AppRecord* app = findApp(m, w.state.pid);
    return app && app->state.behaviour.supportsEnhancedUserInterface && app->state.enhancedUserInterface &&
           app->state.behaviour.animationSteps > 1;
}

// The window becomes its application's main and focused window (a tab is selected first).
void focusNow(Desktop::Model& m, Desktop::Effects& fx, WindowRecord& w) {
    if (w.state.tabGroup) {
        selectTabNow(m, fx, w);
    } else if (AppRecord* app = findApp(m, w.state.pid)) {
        setFocusedWindow(m, fx, *app, w.state.number);
    }
}

AXError writeApplication(Desktop::Model& m, Desktop::Effects& fx, Pid pid, std::string_view a, const Value& v) {
    AppRecord& app = *findApp(m, pid);
    // Read failures apply to writes as well and are looked up first. An attribute in both tables
    // gives the error from `failingAttributes`.
    if (auto f = failure(app.state.behaviour.failingAttributes, a)) return *f;
    if (auto f = failure(app.state.behaviour.failingWrites, a)) return *f;
    auto flag = v.boolValue();
    if (a == "AXFrontmost") {
        if (!flag) return AXError::illegalArgument;
        // Writing false succeeds but changes nothing; an application leaves the front only when
        // another one is activated.
        if (*flag) activateApp(m, fx, app);
        return AXError::success;
    }
    if (a == "AXHidden") {
        if (!flag) return AXError::illegalArgument;
        setHidden(m, fx, app, *flag);
        return AXError::success;
    }
    if (a == "AXEnhancedUserInterface") {
        if (!app.state.behaviour.supportsEnhancedUserInterface) return AXError::attributeUnsupported;
        if (!flag) return AXError::illegalArgument;
        app.state.enhancedUserInterface = *flag;
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// Applies one attribute write with the desktop lock held by the caller. Work that must wait goes
// into `fx`. For position and size, the settable check comes before the value check, so a fixed
// window answers `attributeUnsupported` even to a malformed value.
AXError writeWindow(Desktop& d, Desktop::Model& m, Desktop::Effects& fx, WindowRecord& w, std::string_view a, const Value& v) {
    WindowState& s = w.state;
    if (auto f = failure(s.behaviour.failingAttributes, a)) return *f;
    if (auto f = failure(s.behaviour.failingWrites, a)) return *f;
    if (a == "AXPosition") {
        if (!s.behaviour.positionSettable) return AXError::attributeUnsupported;
        auto p = v.point();
        // Infinite and NaN coordinates are refused here, before they can enter the frame.
        if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return AXError::illegalArgument;
        if (animates(m, w)) {
            // Combines the new origin with the size a running animation is heading for, not the
            // size it has reached. If a window is animating from 800 by 600 to 1000 by 700 and is
            // then moved to (50, 40), the new target is 1000 by 700 at (50, 40), and the earlier
            // size write is kept.
            animateFrame(m, fx, w, Rect{*p, w.animationTarget.value_or(s.frame).size});
        } else {
            applyOrigin(m, fx, w, *p);
        }
        return AXError::success;
    }
    if (a == "AXSize") {
        if (!s.behaviour.sizeSettable) return AXError::attributeUnsupported;
        auto size = v.size();
        if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) return AXError::illegalArgument;
        // The requested size passes through the window's constraints first, so success does not
        // mean the window gets exactly the size that was asked for.
        const Size target = constrainedSize(m, w, *size);
        // Counts each accepted size write, whichever branch carries it out, so a delayed one can
        // tell that it has been overtaken.
        const std::uint64_t generation = ++w.sizeGeneration;
        if (animates(m, w)) {
            animateFrame(m, fx, w, Rect{w.animationTarget.value_or(s.frame).origin, target});
        } else if (s.behaviour.lateSize > 0) {
            // The write reports success at once although the frame changes only after `lateSize`.
            // Until then a read of "AXSize" still gives the size in the frame.
            w.pendingSize = target;
            const WindowNumber n = s.number;
            const std::uint64_t serial = w.serial;
            // The window may be gone when this runs, so the closure keeps the number and serial
            // and looks the record up again instead of holding a reference. It does nothing if a
            // newer write came first: a closure made at generation 6 finds 7 and leaves the size
            // alone. `pendingSize` must also still be set, so clearing it cancels the change. The
            // desktop is captured by reference and has to outlive the closure.
            fx.later.push_back({s.behaviour.lateSize, [&d, n, serial, generation, target] {
                                    Desktop::Effects later;
                                    {
                                        Guard g(d.lock());
                                        WindowRecord* lw = findWindow(d.model(), n);
                                        if (lw && lw->serial == serial && lw->sizeGeneration == generation && lw->pendingSize)
                                            applySizeNow(d.model(), later, *lw, target);
                                    }
                                    // Runs after the guard's scope has ended, the same order `set`
                                    // and `perform` use.
                                    d.flush(later);
                                }});
        } else {
            applySizeNow(m, fx, w, target);
        }
        return AXError::success;
    }
    auto flag = v.boolValue();
    if (a == "AXMinimized") {
        if (!flag) return AXError::illegalArgument;
        setMinimizedNow(m, fx, w, *flag);
        return AXError::success;
    }
    if (a == "AXMain" || a == "AXFocused") {
        if (!flag) return AXError::illegalArgument;
        // As with "AXFrontmost", only true has an effect. Writing false is accepted and leaves the
        // focus where it is.
        if (*flag) focusNow(m, fx, w);
        return AXError::success;
    }
    if (a == "AXFullScreen") {
        // The full-screen button decides whether the window can be full screen at all;
        // `windowSettable` uses the same test.
        if (!s.fullScreenButton) return AXError::attributeUnsupported;
        if (!flag) return AXError::illegalArgument;
        requestFullScreen(m, fx, w, *flag);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// Mirrors the conditions in `writeWindow` and must be kept in step with it. `failingWrites` is not
// consulted, so an attribute can be reported as settable and its write still fail.
bool windowSettable(const WindowState& s, std::string_view a) {
    if (a == "AXPosition") return s.behaviour.positionSettable;
    if (a == "AXSize") return s.behaviour.sizeSettable;
    if (a == "AXMinimized" || a == "AXMain" || a == "AXFocused") return true;
    if (a == "AXFullScreen") return s.fullScreenButton.has_value();
    return false;
}

}  // namespace

AXError Accessibility::copy(const AXCall& call, std::string_view attribute, std::optional<Value>& value) {
    const AnsweringTime answering;
    // Cleared before anything can fail, so an early return never leaves the previous call's value
    // in place.
    value.reset();
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) return error;
    Guard g(d->lock());
    Desktop::Model& m = d->model();
    // `enter` released the lock while time was charged, so the element may have vanished since.
    // The dereferences in the switch rely on this second check, and the lock must stay held from
    // here to the end of the read.
    if (!exists(m, call.element)) return AXError::invalidUIElement;
    switch (call.element.kind) {
        case ElementKind::systemWide:
            error = readSystemWide(*d, m, attribute, value);
            break;
        case ElementKind::application:
            error = readApplication(*d, m, call.element.pid, attribute, value);
            break;
        case ElementKind::window:
            error = readWindow(*d, m, *windowOf(m, call.element), attribute, value);
            break;
        case ElementKind::button:
            error = readButton(*d, *windowOf(m, call.element), call.element.button, attribute, value);
            break;
    }
    // A reader might have stored something before failing; the caller gets a value only together
    // with success.
    if (error != AXError::success) value.reset();
    return error;
}

AXError Accessibility::names(const AXCall& call, std::vector<std::string>& names) {
    const AnsweringTime answering;
    names.clear();
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) return error;
    // Needs no lock, because the lists are constant and the result is a copy.
    names = attributeNames(call.element.kind);
    return AXError::success;
}

AXError Accessibility::set(const AXCall& call, std::string_view attribute, const Value& value) {
    const AnsweringTime answering;
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) {
        // Of the errors `enter` can give, only a timeout is logged. An untrusted caller or an
        // invalid element leaves no entry. `cannotComplete` also stands for a missing world, which
        // the test of `w` rules out. The write is only logged here, not applied to the window.
        if (World* w = World::current(); w && error == AXError::cannotComplete && call.desktop == w->desktop().token()) {
            // A write that timed out still counts: it was sent.
            Guard g(w->desktop().lock());
            record(w->desktop().model(), call.element, attribute, value, error);
        }
        return error;
    }
    Desktop::Effects fx;
    {
        Guard g(d->lock());
        Desktop::Model& m = d->model();
        // Unlike a failure in `enter`, an element that disappears between the two checks is
        // logged, with `invalidUIElement` as its result.
        if (!exists(m, call.element)) {
            error = AXError::invalidUIElement;
        } else {
            switch (call.element.kind) {
                case ElementKind::systemWide:
                case ElementKind::button:
                    error = AXError::attributeUnsupported;
                    break;
                case ElementKind::application:
                    error = writeApplication(m, fx, call.element.pid, attribute, value);
                    break;
                case ElementKind::window:
                    error = writeWindow(*d, m, fx, *windowOf(m, call.element), attribute, value);
                    break;
            }
        }
        record(m, call.element, attribute, value, error);
    }
    // The effects go out only after the lock is released. Were this moved into the block above, an
    // effect that called back into this class would meet the no-lock assertion in `enter`.
    d->flush(fx);
    return error;
}

AXError Accessibility::settable(const AXCall& call, std::string_view attribute, bool& settable) {
    const AnsweringTime answering;
    // Stays false for the system-wide element, for buttons and for unknown attributes. These are
    // answered with success, not with an error.
    settable = false;
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) return error;
    Guard g(d->lock());
    Desktop::Model& m = d->model();
    if (!exists(m, call.element)) return AXError::invalidUIElement;
    switch (call.element.kind) {
        case ElementKind::systemWide:
        case ElementKind::button:
            return AXError::success;
        case ElementKind::application: {
            const AppRecord& app = *findApp(m, call.element.pid);
            if (auto f = failure(app.state.behaviour.failingAttributes, attribute)) return *f;
            // The same three attributes `writeApplication` accepts, with the same condition on the
            // last.
            settable = attribute == "AXFrontmost" || attribute == "AXHidden" ||
                       (attribute == "AXEnhancedUserInterface" && app.state.behaviour.supportsEnhancedUserInterface);
            return AXError::success;
        }
        case ElementKind::window: {
            const WindowRecord& w = *windowOf(m, call.element);
            if (auto f = failure(w.state.behaviour.failingAttributes, attribute)) return *f;
            settable = windowSettable(w.state, attribute);
            return AXError::success;
        }
    }
    return AXError::success;
}

AXError Accessibility::perform(const AXCall& call, std::string_view action) {
    const AnsweringTime answering;
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) return error;
    Desktop::Effects fx;
    {
        Guard g(d->lock());
        Desktop::Model& m = d->model();
        // Returning without a flush loses nothing, as no effects have been collected yet.
        if (!exists(m, call.element)) return AXError::invalidUIElement;
        // Stands unless one of the two pairs below matches: "AXRaise" on a window or "AXPress" on
        // a button.
        error = AXError::actionUnsupported;
        if (call.element.kind == ElementKind::window && action == "AXRaise") {
            WindowRecord& w = *windowOf(m, call.element);
            bringToFront(m, w.state.number);
            // A minimized window is moved in the order but does not take the focus, and it stays
            // minimized.
            if (!w.state.minimized) focusNow(m, fx, w);
            error = AXError::success;
        } else if (call.element.kind == ElementKind::button && action == "AXPress") {
            WindowRecord& w = *windowOf(m, call.element);
            const ButtonSpec& b = *buttonOf(w.state, call.element.button);
            // A disabled button exists and supports the action, so the press fails with
            // `cannotComplete` and not with `actionUnsupported`.
            if (!b.enabled) {
                error = AXError::cannotComplete;
            } else {
                error = AXError::success;
                switch (call.element.button) {
                    case ButtonKind::minimize:
                        setMinimizedNow(m, fx, w, true);
                        break;
                    case ButtonKind::fullScreen:
                        // The button toggles: pressing it in full screen asks to leave it. The
                        // minimize button, by contrast, only ever minimizes.
                        requestFullScreen(m, fx, w, !w.state.fullScreen);
                        break;
                    case ButtonKind::close:
                        // The window record may not outlast this call, so neither `w` nor `b` may
                        // be used after it.
                        closeWindowNow(m, fx, w.state.number);
                        break;
                    case ButtonKind::none:
                        break;
                }
            }
        }
    }
    d->flush(fx);
    return error;
}

AXError Accessibility::setDefaultTimeout(double seconds) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with negative numbers. Infinity is caught by the second test.
    if (!(seconds >= 0) || !std::isfinite(seconds)) return AXError::illegalArgument;
    World* world = World::current();
    if (!world) return AXError::cannotComplete;
    Guard g(world->desktop().lock());
    world->desktop().model().defaultTimeout = seconds > 0 ? seconds : kSystemDefaultTimeout;
    return AXError::success;
}

// Answers from the identifier alone, without looking at the world, so it also works for an element
// whose application or window is gone. The system-wide element has no process to name.
AXError Accessibility::pid(const AXCall& call, std::int32_t& pid) {
    const AnsweringTime answering;
    pid = 0;
    if (call.element.kind == ElementKind::systemWide) return AXError::illegalArgument;
    pid = call.element.pid;
    return AXError::success;
}

bool Accessibility::trusted() {
    World* world = World::current();
    return world && world->desktop().isTrusted();
}

bool Accessibility::trustedWithPrompt(bool prompt) {
    World* world = World::current();
    if (!world) return false;
    // The prompt is reached only when it was asked for and trust is missing; its result is then
    // the answer.
    if (!prompt || world->desktop().isTrusted()) return world->desktop().isTrusted();
    return world->desktop().promptForTrust();
}

bool Accessibility::windowNumberLookupAvailable() {
    World* world = World::current();
    return world && world->desktop().windowNumberLookupAvailable();
}

// Goes without `enter`, so neither trust nor the application's latency plays a part. A lookup that
// is switched off is reported before the element is examined, hence `failure` even for an element
// of the wrong kind. `number` stays 0 on every error.
AXError Accessibility::windowNumber(const AXCall& call, std::uint32_t& number) {
    const AnsweringTime answering;
    number = 0;
    World* world = World::current();
    if (!world) return AXError::cannotComplete;
    Desktop& d = world->desktop();
    if (call.desktop != d.token()) return AXError::invalidUIElement;
    Guard g(d.lock());
    Desktop::Model& m = d.model();
    if (!m.windowNumberLookup) return AXError::failure;
    if (call.element.kind != ElementKind::window) return AXError::illegalArgument;
    const WindowRecord* w = windowOf(m, call.element);
    if (!w) return AXError::invalidUIElement;
    if (!w->state.behaviour.hasWindowNumber) return AXError::failure;
    number = w->state.number;
    return AXError::success;
}

AXError Accessibility::createObserver(std::int32_t pid, Deliver deliver, std::uint64_t& serial, std::uint64_t& desktop) {
    serial = 0;
    desktop = 0;
    Lock::assertNoneHeld();
    World* world = World::current();
    if (!world) return AXError::cannotComplete;
    Desktop& d = world->desktop();
    Guard g(d.lock());
    Desktop::Model& m = d.model();
    if (!m.trusted) return AXError::apiDisabled;
    AppRecord* app = findApp(m, pid);
    if (!app || app->state.terminated) return AXError::illegalArgument;
    // An application that is still starting refuses the first few observers.
    if (app->observerCreations++ < app->state.behaviour.observerFailures) return AXError::cannotComplete;
    // Serials are counted within one desktop's model, so they identify an observer only together
    // with the token returned beside them.
    serial = m.nextObserver++;
    desktop = d.token();
    ObserverRecord o;
    o.pid = pid;
    o.deliver = std::move(deliver);
    m.observers.emplace(serial, std::move(o));
    return AXError::success;
}

void Accessibility::releaseObserver(std::uint64_t desktop, std::uint64_t serial) {
    World* world = World::current();
    // Another desktop may have given out the same serial. Without the token check, a late release
    // could end an observer that belongs to the current desktop. An unknown serial is ignored.
    if (!world || world->desktop().token() != desktop) return;
    Guard g(world->desktop().lock());
    world->desktop().model().observers.erase(serial);
}

void Accessibility::setObserverSource(std::uint64_t desktop, std::uint64_t serial, bool added) {
    World* world = World::current();
    if (!world || world->desktop().token() != desktop) return;
    Guard g(world->desktop().lock());
    auto& observers = world->desktop().model().observers;
    // An observer that has already been released is passed over silently.
    if (auto it = observers.find(serial); it != observers.end()) it->second.sourceAdded = added;
}

AXError Accessibility::addNotification(std::uint64_t observerDesktop, std::uint64_t serial, const AXCall& call,
                                       std::string_view name, std::weak_ptr<void> context) {
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) return error;
    // `enter` has matched the element's token, so this makes sure the observer comes from the same
    // desktop as the element.
    if (observerDesktop != d->token()) return AXError::invalidUIElementObserver;
    Guard g(d->lock());
    Desktop::Model& m = d->model();
    auto it = m.observers.find(serial);
    if (it == m.observers.end()) return AXError::invalidUIElementObserver;
    // An observer serves one process only: elements of other processes, and the system-wide
    // element, are refused.
    if (call.element.kind == ElementKind::systemWide || call.element.pid != it->second.pid) return AXError::illegalArgument;
    if (!exists(m, call.element)) return AXError::invalidUIElement;
    AppRecord* app = findApp(m, call.element.pid);
    // Until it has finished launching an application cannot take registrations.
    if (!app->finishedLaunching) return AXError::cannotComplete;
    if (auto f = failure(app->state.behaviour.refusedNotifications, name)) return *f;
    // Counted apart from observer creation, and only for this notification. With
    // `windowCreatedFailures` at 1 the first attempt fails and the next goes on. The test precedes
    // the duplicate check, so a repeated registration advances the count too.
    if (name == "AXWindowCreated" && app->windowCreatedRegistrations++ < app->state.behaviour.windowCreatedFailures)
        return AXError::cannotComplete;
    auto key = std::make_pair(call.element, std::string(name));
    // The key is the element with the name, so one observer can hold several names for an element
    // but each pair only once. A duplicate is refused and the context of the first registration
    // stays.
    if (it->second.registrations.count(key)) return AXError::notificationAlreadyRegistered;
    it->second.registrations.emplace(std::move(key), std::move(context));
    return AXError::success;
}

AXError Accessibility::removeNotification(std::uint64_t observerDesktop, std::uint64_t serial, const AXCall& call,
                                          std::string_view name) {
    AXError error;
    Desktop* d = enter(call, error);
    if (!d) return error;
    if (observerDesktop != d->token()) return AXError::invalidUIElementObserver;
    Guard g(d->lock());
    auto& observers = d->model().observers;
    auto it = observers.find(serial);
    if (it == observers.end()) return AXError::invalidUIElementObserver;
    // Removes only the exact pair of element and name, leaving the observer and its other
    // registrations in place. Since `enter` runs first, an element that no longer exists gets
    // `invalidUIElement` before this line is reached.
    if (it->second.registrations.erase({call.element, std::string(name)}) == 0) return AXError::notificationNotRegistered;
    return AXError::success;
}

}  // namespace platform::sim
