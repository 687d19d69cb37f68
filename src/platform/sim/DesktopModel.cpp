#include "platform/sim/DesktopModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::sim::model {

bool sameOrBothAbsent(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

DisplayState* findDisplay(Model& m, DisplayID id) {
    for (auto& d : m.displays)
        if (d.id == id) return &d;
    return nullptr;
}
const DisplayState* findDisplay(const Model& m, DisplayID id) { return findDisplay(const_cast<Model&>(m), id); }

DisplayState* displayOfSpace(Model& m, SpaceID space) {
    for (auto& d : m.displays)
        for (const auto& s : d.spaces)
            if (s.id == space) return &d;
    return nullptr;
}
const DisplayState* displayOfSpace(const Model& m, SpaceID space) { return displayOfSpace(const_cast<Model&>(m), space); }

const DisplayState* bestDisplay(const Model& m, Rect frame) {
    const DisplayState* best = nullptr;
    double bestArea = 0;
    for (const auto& d : m.displays) {
        const Rect i = d.frame.intersection(frame);
        if (i.isNull()) continue;
        const double area = i.width() * i.height();
        if (area > bestArea) {
            bestArea = area;
            best = &d;
        }
    }
    if (best) return best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const Point c = frame.isFinite() ? frame.center() : Point{};
    for (const auto& d : m.displays) {
        const Point dc = d.frame.center();
        const double dist = std::hypot(dc.x - c.x, dc.y - c.y);
        if (!best || dist < bestDistance) {
            bestDistance = dist;
            best = &d;
        }
    }
    return best;
}

AppRecord* findApp(Model& m, Pid pid) {
    auto it = m.apps.find(pid);
    return it == m.apps.end() ? nullptr : &it->second;
}
const AppRecord* findApp(const Model& m, Pid pid) { return findApp(const_cast<Model&>(m), pid); }

WindowRecord* findWindow(Model& m, WindowNumber n) {
    auto it = m.windows.find(n);
    return it == m.windows.end() ? nullptr : &it->second;
}
const WindowRecord* findWindow(const Model& m, WindowNumber n) { return findWindow(const_cast<Model&>(m), n); }

bool isOnScreen(const Model& m, const WindowRecord& w) {
    switch (w.kind) {
        case WindowRecord::Kind::menuBar:
        case WindowRecord::Kind::desktopPicture:
            return true;
        case WindowRecord::Kind::own:
            return w.state.onScreen;  // ordered in or out by the program
        case WindowRecord::Kind::menu:
        case WindowRecord::Kind::application:
            break;
    }
    const AppRecord* app = findApp(m, w.state.pid);
    if (!app || app->state.terminated || app->state.hidden) return false;
    if (w.state.minimized) return false;
    const DisplayState* d = displayOfSpace(m, w.state.space);
    if (!d) return false;
    if (w.state.onAllSpaces) {
        // A window on every Space hides behind a full-screen Space like any other.
        for (const auto& s : d->spaces)
            if (s.id == d->currentSpace) return !s.fullScreen || s.id == w.state.space;
        return true;
    }
    return d->currentSpace == w.state.space;
}

void refreshOnScreen(Model& m) {
    for (auto& [n, w] : m.windows)
        if (w.kind != WindowRecord::Kind::own) w.state.onScreen = isOnScreen(m, w);
}

ElementId appElement(Pid pid) {
    ElementId e;
    e.kind = ElementKind::application;
    e.pid = pid;
    return e;
}

ElementId windowElement(const WindowRecord& w) {
    ElementId e;
    e.kind = ElementKind::window;
    e.pid = w.state.pid;
    e.window = w.state.number;
    e.serial = w.serial;
    return e;
}

void emitAX(Model& m, Effects& fx, Pid pid, const ElementId& element, const std::string& name) {
    const ElementId app = appElement(pid);
    for (auto& [serial, o] : m.observers) {
        if (o.pid != pid) continue;
        std::optional<ElementId> on;
        if (o.registrations.count({element, name})) {
            on = element;
        } else if (o.registrations.count({app, name})) {
            on = app;
        }
        if (!on) continue;
        Effects::Item item;
        item.observer = serial;
        item.registeredOn = *on;
        item.element = element;
        item.name = name;
        item.context = o.registrations[{*on, name}];
        fx.items.push_back(std::move(item));
    }
}

void emitAppLevel(Model& m, Effects& fx, Pid pid, const std::string& name, std::optional<ElementId> subject) {
    const ElementId app = appElement(pid);
    for (auto& [serial, o] : m.observers) {
        if (o.pid != pid || !o.registrations.count({app, name})) continue;
        Effects::Item item;
        item.observer = serial;
        item.registeredOn = app;
        item.element = subject.value_or(app);
        item.name = name;
        item.context = o.registrations[{app, name}];
        fx.items.push_back(std::move(item));
    }
}

void postSystem(Model& m, Effects& fx, SystemNotification::Center center, std::string_view name, std::optional<Pid> pid) {
    SystemNotification n{center, std::string(name), pid};
    m.posted.push_back(n);
    Effects::Item item;
    item.isSystem = true;
    item.system = std::move(n);
    fx.items.push_back(std::move(item));
}

void bringToFront(Model& m, WindowNumber n) {
    auto it = std::find(m.order.begin(), m.order.end(), n);
    if (it != m.order.end()) m.order.erase(it);
    m.order.insert(m.order.begin(), n);
}

namespace {
// Keeps the window's Space in step with the display it now lies on.
void followDisplay(Model& m, WindowRecord& w) {
    if (w.state.fullScreen) return;
    const DisplayState* now = bestDisplay(m, w.state.frame);
    const DisplayState* was = displayOfSpace(m, w.state.space);
    if (now && now != was) w.state.space = now->currentSpace;
}
}  // namespace

void applyOrigin(Model& m, Effects& fx, WindowRecord& w, Point origin) {
    Point p = origin;
    if (w.state.behaviour.clampsToDisplay) {
        if (const DisplayState* d = bestDisplay(m, Rect{p, w.state.frame.size})) {
            const Rect vf = d->visibleFrame;
            const double wdt = w.state.frame.size.width;
            const double hgt = w.state.frame.size.height;
            if (p.x + wdt > vf.maxX()) p.x = vf.maxX() - wdt;
            if (p.x < vf.minX()) p.x = vf.minX();
            if (p.y + hgt > vf.maxY()) p.y = vf.maxY() - hgt;
            if (p.y < vf.minY()) p.y = vf.minY();
        }
    }
    if (p == w.state.frame.origin) return;
    w.state.frame.origin = p;
    followDisplay(m, w);
    refreshOnScreen(m);
    emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowMoved");
}

Size constrainedSize(const Model& m, const WindowRecord& w, Size requested) {
    Size s = requested;
    const WindowBehaviour& b = w.state.behaviour;
    if (b.maxSize) {
        if (s.width > b.maxSize->width) s.width = b.maxSize->width;
        if (s.height > b.maxSize->height) s.height = b.maxSize->height;
    }
    if (b.minSize) {
        if (s.width < b.minSize->width) s.width = b.minSize->width;
        if (s.height < b.minSize->height) s.height = b.minSize->height;
    }
    if (b.refusesToShrink) {
        if (s.width < w.state.frame.size.width) s.width = w.state.frame.size.width;
        if (s.height < w.state.frame.size.height) s.height = w.state.frame.size.height;
    }
    if (b.clampsToDisplay) {
        if (const DisplayState* d = bestDisplay(m, w.state.frame)) {
            if (s.width > d->visibleFrame.width()) s.width = d->visibleFrame.width();
            if (s.height > d->visibleFrame.height()) s.height = d->visibleFrame.height();
        }
    }
    if (s.width < 0) s.width = 0;
    if (s.height < 0) s.height = 0;
    return s;
}

void applySizeNow(Model& m, Effects& fx, WindowRecord& w, Size size) {
    w.pendingSize.reset();
    if (size == w.state.frame.size) return;
    w.state.frame.size = size;
    if (w.state.behaviour.clampsToDisplay) {
        // A window that keeps itself on its display also pulls its origin back in.
        const Point before = w.state.frame.origin;
        Effects none;
        applyOrigin(m, none, w, before);
        for (auto& item : none.items) fx.items.push_back(std::move(item));
    }
    followDisplay(m, w);
    refreshOnScreen(m);
    emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowResized");
}

std::optional<WindowNumber> nextFocusCandidate(const Model& m, Pid pid, std::optional<WindowNumber> excluding) {
    for (WindowNumber n : m.order) {
        if (excluding && n == *excluding) continue;
        const WindowRecord* w = findWindow(m, n);
        if (!w || w->kind != WindowRecord::Kind::application || w->state.pid != pid) continue;
        if (w->state.minimized || !w->state.onScreen) continue;
        return n;
    }
    return std::nullopt;
}

void setFocusedWindow(Model& m, Effects& fx, AppRecord& app, std::optional<WindowNumber> n) {
    if (app.state.focusedWindow == n) return;
    app.state.focusedWindow = n;
    emitAppLevel(m, fx, app.state.pid, "AXFocusedWindowChanged");
    emitAppLevel(m, fx, app.state.pid, "AXMainWindowChanged");
}

void activateApp(Model& m, Effects& fx, AppRecord& app) {
    if (app.state.hidden) {
        app.state.hidden = false;
        refreshOnScreen(m);
        emitAppLevel(m, fx, app.state.pid, "AXApplicationShown");
        postSystem(m, fx, SystemNotification::Center::workspace, kDidUnhideApplication, app.state.pid);
    }
    // Its windows come to the front, keeping their order among themselves.
    std::vector<WindowNumber> mine;
    std::vector<WindowNumber> others;
    for (WindowNumber n : m.order) {
        const WindowRecord* w = findWindow(m, n);
        if (w && w->kind == WindowRecord::Kind::application && w->state.pid == app.state.pid)
            mine.push_back(n);
        else
            others.push_back(n);
    }
    m.order = mine;
    m.order.insert(m.order.end(), others.begin(), others.end());
    if (!app.state.focusedWindow) setFocusedWindow(m, fx, app, nextFocusCandidate(m, app.state.pid, std::nullopt));
    if (m.frontmost == app.state.pid) return;
    m.frontmost = app.state.pid;
    postSystem(m, fx, SystemNotification::Center::workspace, kDidActivateApplication, app.state.pid);
}

void activateNextApp(Model& m, Effects& fx, Pid leaving) {
    if (m.frontmost != leaving) return;
    m.frontmost.reset();
    for (WindowNumber n : m.order) {
        const WindowRecord* w = findWindow(m, n);
        if (!w || w->kind != WindowRecord::Kind::application || w->state.pid == leaving) continue;
        if (!w->state.onScreen || w->state.layer != 0) continue;
        AppRecord* app = findApp(m, w->state.pid);
        if (!app || app->state.terminated || app->state.policy != AppPolicy::regular) continue;
        activateApp(m, fx, *app);
        return;
    }
}

void setMinimizedNow(Model& m, Effects& fx, WindowRecord& w, bool minimized) {
    if (w.state.minimized == minimized) return;
    w.state.minimized = minimized;
    refreshOnScreen(m);
    AppRecord* app = findApp(m, w.state.pid);
    if (minimized) {
        emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowMiniaturized");
        if (app && app->state.focusedWindow == w.state.number)
            setFocusedWindow(m, fx, *app, nextFocusCandidate(m, w.state.pid, w.state.number));
    } else {
        bringToFront(m, w.state.number);
        emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowDeminiaturized");
        if (app) setFocusedWindow(m, fx, *app, w.state.number);
    }
}

bool switchSpaceNow(Model& m, Effects& fx, DisplayState& d, SpaceID space) {
    bool known = false;
    for (const auto& s : d.spaces) known = known || s.id == space;
    if (!known) return false;
    if (d.currentSpace == space) return true;
    d.currentSpace = space;
    refreshOnScreen(m);
    postSystem(m, fx, SystemNotification::Center::workspace, kActiveSpaceDidChange, std::nullopt);
    return true;
}

void setFullScreenNow(Model& m, Effects& fx, WindowRecord& w, bool fullScreen) {
    if (w.state.fullScreen == fullScreen) return;
    const Rect before = w.state.frame;
    if (fullScreen) {
        DisplayState* d = displayOfSpace(m, w.state.space);
        if (!d) return;
        const SpaceID space = m.nextSpace++;
        d->spaces.push_back(SpaceSpec{space, true});
        w.frameBeforeFullScreen = w.state.frame;
        w.spaceBeforeFullScreen = w.state.space;
        w.state.fullScreen = true;
        w.state.space = space;
        w.state.frame = d->frame;
        switchSpaceNow(m, fx, *d, space);
    } else {
        DisplayState* d = displayOfSpace(m, w.state.space);
        const SpaceID fsSpace = w.state.space;
        w.state.fullScreen = false;
        if (w.frameBeforeFullScreen) w.state.frame = *w.frameBeforeFullScreen;
        SpaceID back = w.spaceBeforeFullScreen.value_or(0);
        if (!displayOfSpace(m, back) && d) back = d->spaces.empty() ? 0 : d->spaces.front().id;
        w.state.space = back;
        w.frameBeforeFullScreen.reset();
        w.spaceBeforeFullScreen.reset();
        if (d) {
            if (d->currentSpace == fsSpace) switchSpaceNow(m, fx, *d, back);
            std::erase_if(d->spaces, [&](const SpaceSpec& s) { return s.id == fsSpace; });
        }
        refreshOnScreen(m);
    }
    if (w.state.frame.origin != before.origin) emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowMoved");
    if (w.state.frame.size != before.size) emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowResized");
}

void closeWindowNow(Model& m, Effects& fx, WindowNumber n) {
    WindowRecord* w = findWindow(m, n);
    if (!w) return;
    // Sheets and panels that belong to the window go with it.
    std::vector<WindowNumber> children;
    for (const auto& [cn, c] : m.windows)
        if (c.state.owner == n) children.push_back(cn);
    for (WindowNumber c : children) closeWindowNow(m, fx, c);
    w = findWindow(m, n);
    if (!w) return;
    if (w->state.fullScreen) setFullScreenNow(m, fx, *w, false);
    const ElementId element = windowElement(*w);
    const Pid pid = w->state.pid;
    const bool wasApplicationWindow = w->kind == WindowRecord::Kind::application;
    emitAX(m, fx, pid, element, "AXUIElementDestroyed");
    m.windows.erase(n);
    std::erase(m.order, n);
    // Registrations on the window end with it.
    for (auto& [serial, o] : m.observers)
        std::erase_if(o.registrations, [&](const auto& r) { return r.first.first == element; });
    if (wasApplicationWindow)
        if (AppRecord* app = findApp(m, pid); app && app->state.focusedWindow == n)
            setFocusedWindow(m, fx, *app, nextFocusCandidate(m, pid, std::nullopt));
}

}  // namespace platform::sim::model
