/*
 * Changes a simulated desktop in place and queues what others should hear of it. A window
 * operation first writes the window's state, then recomputes which windows are on screen, which
 * also updates each application's list of focusable windows, and then queues notifications in
 * `Effects`. That order matters, because choosing the next focus or the next application reads the
 * visibility computed just before. Work that takes time is queued as a step that looks its window
 * up again by number and serial, since the window may have closed meanwhile.
 */
#include "platform/sim/DesktopModel.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace platform::sim::model {

// Optional equality covers it: two absent values are equal, and an absent one differs from a
// present one even when that is an empty string.
bool sameOrBothAbsent(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

// The pointer leads into the vector of displays, so it must not be kept across adding or removing
// a display.
DisplayState* findDisplay(Model& m, DisplayID id) {
    for (auto& d : m.displays)
        if (d.id == id) return &d;
    return nullptr;
}
// The cast only shares the lookup above, which writes nothing, and the result is const again.
const DisplayState* findDisplay(const Model& m, DisplayID id) { return findDisplay(const_cast<Model&>(m), id); }

// Null means that no display lists the Space. Callers rely on this to recognise a stale Space and
// to find an unused Space id.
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
        // Starting from zero with a strict comparison, an overlap without area never wins, and of
        // two equal overlaps the earlier display is kept. A window with 300 points of its width on
        // one display and 500 on the next goes to the second, if both overlaps are equally high.
        if (area > bestArea) {
            bestArea = area;
            best = &d;
        }
    }
    if (best) return best;
    double bestDistance = std::numeric_limits<double>::infinity();
    // A frame that is not finite has no usable centre, so distances are measured from a default
    // point instead.
    const Point c = frame.isFinite() ? frame.center() : Point{};
    for (const auto& d : m.displays) {
        const Point dc = d.frame.center();
        const double dist = std::hypot(dc.x - c.x, dc.y - c.y);
        // The first display is taken whatever its distance, so the result is null only when there
        // are no displays.
        if (!best || dist < bestDistance) {
            bestDistance = dist;
            best = &d;
        }
    }
    return best;
}

void updateVisibleFrames(Model& m) {
    const DisplayState* dockDisplay = nullptr;
    if (m.dock) {
        if (m.dock->display) dockDisplay = findDisplay(m, *m.dock->display);
        // A Dock that names no display, or one that is gone, sits on the primary display.
        if (!dockDisplay && !m.displays.empty()) dockDisplay = &m.displays.front();
    }
    for (auto& d : m.displays) {
        // A display that does not follow keeps the visible frame it was given.
        if (!d.visibleFrameFollows) continue;
        const Rect f = d.frame;
        // Y grows downwards, so the menu bar takes its height from the top. A 1440 by 900 display
        // at the origin with a 25 point bar and a bottom Dock inset of 70 ends with a visible
        // frame at (0, 25) of 1440 by 805.
        Rect v{f.minX(), f.minY() + d.menuBarHeight, f.width(), std::max(0.0, f.height() - d.menuBarHeight)};
        if (&d == dockDisplay) {
            const double inset = m.dock->inset();
            switch (m.dock->edge) {
                case DockEdge::bottom:
                    v.size.height = std::max(0.0, v.size.height - inset);
                    break;
                // Only a Dock on the left moves the origin; at the bottom and on the right,
                // shortening the frame is enough.
                case DockEdge::left:
                    v.origin.x += inset;
                    v.size.width = std::max(0.0, v.size.width - inset);
                    break;
                case DockEdge::right:
                    v.size.width = std::max(0.0, v.size.width - inset);
                    break;
            }
        }
        d.visibleFrame = v;
    }
}

namespace {

// Keeps one point of the frame on the display it lies nearest to, when it is on none.
Rect keepSliver(const Model& m, Rect r) {
    // The overlap is negative in a direction where the two lie apart, so one test covers both a
    // gap and a strip thinner than a point.
    const auto onDisplay = [&](const DisplayState& d) {
        const double w = std::min(r.maxX(), d.frame.maxX()) - std::max(r.minX(), d.frame.minX());
        const double h = std::min(r.maxY(), d.frame.maxY()) - std::max(r.minY(), d.frame.minY());
        return w >= 1 && h >= 1;
    };
    if (m.displays.empty() || std::any_of(m.displays.begin(), m.displays.end(), onDisplay)) return r;
    // When the range is inverted (a window and display together under two points wide or high)
    // this gives the upper bound, where `std::clamp` would be undefined.
    const auto clampInto = [](double v, double lo, double hi) { return std::max(std::min(lo, hi), std::min(v, hi)); };
    Point best = r.origin;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& d : m.displays) {
        // The range of origins that leaves one point showing on this display. On a display from 0
        // to 1440, a window 400 wide may start anywhere from -399 to 1439, so one at 2000 is
        // pulled back to 1439.
        const Point p{clampInto(r.minX(), d.frame.minX() - r.width() + 1, d.frame.maxX() - 1),
                      clampInto(r.minY(), d.frame.minY() - r.height() + 1, d.frame.maxY() - 1)};
        const double distance = std::hypot(p.x - r.minX(), p.y - r.minY());
        // The smallest move wins, and on a tie the earlier display is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = p;
        }
    }
    return Rect{best, r.size};
}

// Keeps the top edge out of the menu bars that have no display above them.
Rect keepBelowMenuBar(const Model& m, Rect r) {
    const double y = r.minY();
    std::vector<const DisplayState*> under;  // the displays the top edge spans horizontally
    for (const auto& d : m.displays)
        if (r.maxX() > d.frame.minX() && r.minX() < d.frame.maxX()) under.push_back(&d);
    // The display above must also be under the window's top edge and reach at least down to this
    // display's top. Being somewhere higher with a gap between them is not enough.
    const auto aboveIsOpen = [&](const DisplayState& d) {
        for (const DisplayState* e : under)
            if (e != &d && e->frame.minY() < d.frame.minY() && e->frame.maxY() >= d.frame.minY()) return true;
        return false;
    };
    double limit = std::numeric_limits<double>::infinity();
    for (const DisplayState* d : under) {
        const double barBottom = d->frame.minY() + d->menuBarHeight;
        // One spanned display with the top edge in its usable part is enough to leave the frame
        // alone, even if the edge lies in the menu bar of another.
        if (y >= barBottom && y < d->frame.maxY()) return r;                        // in its usable part
        if (y >= d->frame.minY() && y < barBottom && aboveIsOpen(*d)) return r;  // crossing to the display above
        // Of the bars whose bottom lies below the top edge, the highest bottom is used, which
        // gives the shortest move down. With a bar from 0 to 25, a top edge at -10 or at 12 goes
        // to 25.
        if (barBottom > y) limit = std::min(limit, barBottom);
    }
    // Still infinite when no spanned display has a bar bottom below the top edge; the frame then
    // stays as it is.
    if (std::isfinite(limit)) r.origin.y = limit;
    return r;
}

}  // namespace

Rect placeableFrame(const Model& m, Rect frame) {
    // The arithmetic below would spread infinities or NaN into the origin, so such a frame is
    // passed through.
    if (!frame.isFinite()) return frame;
    // The first pass brings a stray frame onto a display, since the menu bar step ignores displays
    // the frame does not span. The last pass is there because moving the top edge down can take
    // the frame off a display again.
    return keepSliver(m, keepBelowMenuBar(m, keepSliver(m, frame)));
}

AppRecord* findApp(Model& m, Pid pid) {
    auto it = m.apps.find(pid);
    return it == m.apps.end() ? nullptr : &it->second;
}
const AppRecord* findApp(const Model& m, Pid pid) { return findApp(const_cast<Model&>(m), pid); }

// Map nodes stay put, so the pointer or a reference to the record survives adding and erasing
// other windows and ends only with this record.
WindowRecord* findWindow(Model& m, WindowNumber n) {
    auto it = m.windows.find(n);
    return it == m.windows.end() ? nullptr : &it->second;
}
const WindowRecord* findWindow(const Model& m, WindowNumber n) { return findWindow(const_cast<Model&>(m), n); }

WindowNumber allocateWindowNumber(Model& m) {
    for (;;) {
        const WindowNumber n = m.nextWindow++;
        // Zero is never handed out, and numbers already in use are skipped: with windows 100 and
        // 101 present and the counter at 100, the result is 102 and the counter stands at 103.
        if (n != 0 && !m.windows.count(n)) return n;
    }
}

// The record is returned by value and is in neither `windows` nor `order` yet. Its number is
// already used up, so a second call before the caller adds it gives a different one.
WindowRecord bareWindow(Model& m, WindowRecord::Kind kind, Pid pid) {
    WindowRecord w;
    w.kind = kind;
    w.serial = m.nextSerial++;
    w.state.number = allocateWindowNumber(m);
    w.state.pid = pid;
    w.state.role.reset();
    w.state.subrole.reset();
    w.state.minimizeButton.reset();
    w.state.fullScreenButton.reset();
    w.state.closeButton.reset();
    w.state.onAllSpaces = true;
    return w;
}

bool isOnScreen(const Model& m, const WindowRecord& w) {
    switch (w.kind) {
        // These kinds show whatever Space is current and whatever state their process is in.
        case WindowRecord::Kind::menuBar:
        case WindowRecord::Kind::desktopPicture:
        case WindowRecord::Kind::transition:
            return true;
        case WindowRecord::Kind::own:
            return w.state.onScreen;  // ordered in or out by the program
        case WindowRecord::Kind::menu:
        case WindowRecord::Kind::application:
            break;
    }
    const AppRecord* app = findApp(m, w.state.pid);
    // A window whose application is not in the model counts as off screen, so applications must be
    // added before their windows can show.
    if (!app || app->state.terminated || app->state.hidden) return false;
    // Of a tab group only the selected tab can be on screen; a window coming back from the Dock
    // waits for its animation.
    if (w.state.minimized || w.restoring || !w.state.selectedTab) return false;
    const DisplayState* d = displayOfSpace(m, w.state.space);
    if (!d) return false;
    if (w.state.onAllSpaces) {
        // A window on every Space hides behind a full-screen Space like any other.
        for (const auto& s : d->spaces)
            if (s.id == d->currentSpace) return !s.fullScreen || s.id == w.state.space;
        // Reached when the display's current Space is not in its own list, so nothing says that it
        // is a full-screen one.
        return true;
    }
    return d->currentSpace == w.state.space;
}

void refreshOnScreen(Model& m) {
    for (auto& [n, w] : m.windows) {
        // For the program's own windows `onScreen` is an input, not a result, and recomputing it
        // would lose what the program set.
        if (w.kind == WindowRecord::Kind::own) continue;
        w.state.onScreen = isOnScreen(m, w);
        // The focus candidates depend on `onScreen`, so both are updated together; otherwise the
        // next focus could go to a window that is no longer visible.
        syncFocusCandidate(m, w);
    }
}

void refreshOnScreen(Model& m, WindowRecord& changed) {
    const auto refresh = [&m](WindowRecord& w) {
        if (w.kind == WindowRecord::Kind::own) return;
        w.state.onScreen = isOnScreen(m, w);
        syncFocusCandidate(m, w);
    };
    refresh(changed);
    // Tabs share the frame and Space of the changed window, so their visibility may have changed
    // with it.
    if (changed.state.tabGroup) {
        for (auto& [n, w] : m.windows)
            if (&w != &changed && w.state.tabGroup == changed.state.tabGroup) refresh(w);
    }
#ifndef NDEBUG
    // Every other window was current before, so refreshing all of them would change nothing.
    for (const auto& [n, w] : m.windows) assert(w.kind == WindowRecord::Kind::own || w.state.onScreen == isOnScreen(m, w));
#endif
}

ElementId appElement(Pid pid) {
    ElementId e;
    e.kind = ElementKind::application;
    e.pid = pid;
    return e;
}

// The serial comes from a counter that only advances, so two windows that carried the same number
// at different times can still be told apart.
ElementId windowElement(const WindowRecord& w) {
    ElementId e;
    e.kind = ElementKind::window;
    e.pid = w.state.pid;
    e.window = w.state.number;
    e.serial = w.serial;
    return e;
}

// An observer gets at most one item: a registration on the element itself wins over one on the
// application. The item records which of the two matched, because the context belongs to that
// registration.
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
        // The key was found above, so the subscript reads an existing entry and adds none. The
        // context is a weak pointer, so a queued item does not keep it alive.
        item.context = o.registrations[{*on, name}];
        fx.items.push_back(std::move(item));
    }
}

// Only registrations on the application element count here; one made on the subject window itself
// is not consulted.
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
    // Trimming after the append keeps the record at its limit by dropping the oldest entry.
    if (m.posted.size() > Desktop::kNotificationRecord) m.posted.pop_front();
    Effects::Item item;
    item.isSystem = true;
    item.system = std::move(n);
    fx.items.push_back(std::move(item));
}

void bringToFront(Model& m, WindowNumber n) {
    auto it = std::find(m.order.begin(), m.order.end(), n);
    if (it != m.order.end()) m.order.erase(it);
    // A number not in the order yet is inserted too, so this also serves to place a new window.
    m.order.insert(m.order.begin(), n);
    if (WindowRecord* w = findWindow(m, n)) {
        // The counter runs downwards, so smaller means nearer the front: starting at 0, the first
        // window raised gets -1 and the next -2, which then sorts first among the focus
        // candidates.
        w->stacking = --m.frontStacking;
        syncFocusCandidate(m, *w);
    }
}

void syncFocusCandidate(Model& m, WindowRecord& w, bool leaving) {
    const bool candidate =
        !leaving && w.kind == WindowRecord::Kind::application && !w.state.minimized && w.state.onScreen;
    // Nothing to do when the window is already listed under its present place, or is rightly
    // unlisted. `candidateStacking` always holds the key in use in the set.
    if (w.candidateStacking == (candidate ? std::optional(w.stacking) : std::nullopt)) return;
    const auto listed = m.focusCandidates.find(w.state.pid);
    if (w.candidateStacking && listed != m.focusCandidates.end()) {
        // Erases by the place it was listed under, not by `stacking`, which may have changed
        // since; the new value would miss the old entry and leave it behind.
        listed->second.erase({*w.candidateStacking, w.state.number});
        // Empty sets are dropped, so an application has an entry only while it has a candidate.
        if (listed->second.empty()) m.focusCandidates.erase(listed);
    }
    w.candidateStacking.reset();
    if (!candidate) return;
    m.focusCandidates[w.state.pid].insert({w.stacking, w.state.number});
    w.candidateStacking = w.stacking;
}

namespace {
// Keeps the window's Space in step with the display it now lies on.
void followDisplay(Model& m, WindowRecord& w) {
    // A full-screen window lives on a Space of its own and must not be moved to the display's
    // current one.
    if (w.state.fullScreen) return;
    const DisplayState* now = bestDisplay(m, w.state.frame);
    const DisplayState* was = displayOfSpace(m, w.state.space);
    // The Space changes only along with the display. A window on a Space that is not showing keeps
    // it when moved within the same display.
    if (now && now != was) w.state.space = now->currentSpace;
}
}  // namespace

// Copies frame and Space only. Visibility is left to the caller, which must refresh it afterwards.
void syncTabs(Model& m, const WindowRecord& w) {
    if (!w.state.tabGroup) return;
    for (auto& [n, other] : m.windows)
        if (&other != &w && other.state.tabGroup == w.state.tabGroup) {
            other.state.frame = w.state.frame;
            other.state.space = w.state.space;
        }
}

void selectTabNow(Model& m, Effects& fx, WindowRecord& w) {
    if (!w.state.tabGroup) return;
    // A tab that is already selected is only raised and focused, without touching the group.
    if (!w.state.selectedTab) {
        for (auto& [n, other] : m.windows)
            if (other.state.tabGroup == w.state.tabGroup) other.state.selectedTab = &other == &w;
        refreshOnScreen(m);
    }
    bringToFront(m, w.state.number);
    if (AppRecord* app = findApp(m, w.state.pid)) setFocusedWindow(m, fx, *app, w.state.number);
}

void applyOrigin(Model& m, Effects& fx, WindowRecord& w, Point origin) {
    if (w.state.fullScreen) return;  // a full-screen window stays where it is
    Point p = origin;
    if (w.state.behaviour.clampsToDisplay) {
        // The display is chosen by the requested position, not the present one, so the window can
        // be moved to another display and is then clamped there.
        if (const DisplayState* d = bestDisplay(m, Rect{p, w.state.frame.size})) {
            const Rect vf = d->visibleFrame;
            const double wdt = w.state.frame.size.width;
            const double hgt = w.state.frame.size.height;
            // Right and bottom come before left and top, so a window too large for the visible
            // frame keeps its top left corner in view. With a visible width from 0 to 1440, a 1600
            // wide window asked to x = 50 goes to -160 and then to 0.
            if (p.x + wdt > vf.maxX()) p.x = vf.maxX() - wdt;
            if (p.x < vf.minX()) p.x = vf.minX();
            if (p.y + hgt > vf.maxY()) p.y = vf.maxY() - hgt;
            if (p.y < vf.minY()) p.y = vf.minY();
        }
    }
    // Applies to windows that do not clamp themselves as well: this is the system's own limit.
    p = placeableFrame(m, Rect{p, w.state.frame.size}).origin;
    if (p == w.state.frame.origin) return;
    w.state.frame.origin = p;
    // The Space must be settled before it is copied to the tabs, and both before visibility is
    // worked out from them.
    followDisplay(m, w);
    syncTabs(m, w);
    refreshOnScreen(m, w);
    emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowMoved");
}

// Later limits override earlier ones: the minimum beats the maximum, a refusal to shrink beats the
// maximum too, and the visible frame caps what those leave.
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
    // Rounds down what the limits left: a width of 500 with cells 7 wide holds 71 of them and
    // becomes 497.
    if (b.cellSize) {
        // Whole character cells, never more than asked for.
        s.width = std::floor(s.width / b.cellSize->width) * b.cellSize->width;
        s.height = std::floor(s.height / b.cellSize->height) * b.cellSize->height;
    }
    if (s.width < 0) s.width = 0;
    if (s.height < 0) s.height = 0;
    return s;
}

void animateFrame(Model& m, Effects& fx, WindowRecord& w, Rect target) {
    const AppRecord* app = findApp(m, w.state.pid);
    const ApplicationBehaviour b = app ? app->state.behaviour : ApplicationBehaviour{};
    const Rect start = w.state.frame;
    // Advancing the generation makes steps still queued from an earlier animation of this window
    // do nothing when they run.
    const std::uint64_t generation = ++w.animation;
    w.animationTarget = target;
    // At least one step is queued, so the target is reached even with a step count of zero, and
    // the division below has a valid divisor.
    const int steps = std::max(1, b.animationSteps);
    for (int k = 1; k <= steps; ++k) {
        // Four steps from x = 100 to x = 300 put the window at 150, 200, 250 and 300.
        const double t = static_cast<double>(k) / steps;
        Rect frame{start.minX() + (target.minX() - start.minX()) * t, start.minY() + (target.minY() - start.minY()) * t,
                   start.width() + (target.width() - start.width()) * t, start.height() + (target.height() - start.height()) * t};
        // The last frame is taken from the target itself, so no rounding from the interpolation
        // remains, and is then shifted by the application's configured offset.
        if (k == steps) frame = target.offsetBy(b.animationEndsOff, b.animationEndsOff);
        // The steps are all queued now, each with its own delay from the start. They hold the
        // number and serial, not the record, which may be gone by the time they run.
        fx.after(b.animationStepSeconds * k, [n = w.state.number, serial = w.serial, generation, frame, last = k == steps](Model& m, Effects& fx) {
            WindowRecord* w = findWindow(m, n);
            if (!w || w->serial != serial || w->animation != generation) return;
            if (last) w->animationTarget.reset();
            applyOrigin(m, fx, *w, frame.origin);
            applySizeNow(m, fx, *w, frame.size);
        });
    }
}

void applySizeNow(Model& m, Effects& fx, WindowRecord& w, Size size) {
    // Cleared even when the size turns out unchanged, since this call settles any size that was
    // waiting.
    w.pendingSize.reset();
    if (size == w.state.frame.size || w.state.fullScreen) return;
    w.state.frame.size = size;
    // A window that keeps itself on its display pulls its origin back in, and the system pulls
    // back one that the new size took off every display.
    {
        const Point before = w.state.frame.origin;
        Effects none;
        // Asking for the origin it already has runs the clamping again with the new size. For a
        // clamped window at x = 1000 with a visible right edge of 1440, growing from 400 to 600
        // wide moves it to 840.
        applyOrigin(m, none, w, before);
        // Only items need passing on, as moving a window queues no steps and does not ask for
        // publishing. "AXWindowMoved" therefore comes before "AXWindowResized".
        for (auto& item : none.items) fx.items.push_back(std::move(item));
    }
    // Repeated because the move above returns early when the origin stays. The new size alone can
    // shift the largest overlap to another display, and the tabs still need the new frame.
    followDisplay(m, w);
    syncTabs(m, w);
    refreshOnScreen(m, w);
    emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowResized");
}

std::optional<WindowNumber> nextFocusCandidate(const Model& m, Pid pid, std::optional<WindowNumber> excluding) {
    std::optional<WindowNumber> next;
    if (const auto listed = m.focusCandidates.find(pid); listed != m.focusCandidates.end()) {
        // The set is sorted by stacking place, so the first entry that is not excluded is the
        // frontmost one, and at most two are looked at.
        for (const auto& [stacking, n] : listed->second) {
            if (excluding && n == *excluding) continue;
            next = n;
            break;
        }
    }
#ifndef NDEBUG
    // The list answers what a walk through the stacking order from the front would.
    std::optional<WindowNumber> walked;
    for (WindowNumber n : m.order) {
        if (excluding && n == *excluding) continue;
        const WindowRecord* w = findWindow(m, n);
        if (!w || w->kind != WindowRecord::Kind::application || w->state.pid != pid) continue;
        if (w->state.minimized || !w->state.onScreen) continue;
        walked = n;
        break;
    }
    assert(next == walked);
#endif
    return next;
}

void setFocusedWindow(Model& m, Effects& fx, AppRecord& app, std::optional<WindowNumber> n) {
    // Without this, raising a window that already has the focus would announce a change.
    if (app.state.focusedWindow == n) return;
    app.state.focusedWindow = n;
    // Registered on the application, delivered with the window that now has the focus.
    std::optional<ElementId> subject;
    // With no window, or a number that has no record, the notifications carry the application
    // element instead.
    if (n)
        if (const WindowRecord* w = findWindow(m, *n)) subject = windowElement(*w);
    emitAppLevel(m, fx, app.state.pid, "AXFocusedWindowChanged", subject);
    emitAppLevel(m, fx, app.state.pid, "AXMainWindowChanged", subject);
}

void setHidden(Model& m, Effects& fx, AppRecord& app, bool hidden) {
    if (app.state.hidden == hidden) return;
    app.state.hidden = hidden;
    // Must follow the flag, which decides the visibility of the application's windows.
    refreshOnScreen(m);
    fx.publish = true;
    emitAppLevel(m, fx, app.state.pid, hidden ? "AXApplicationHidden" : "AXApplicationShown");
    postSystem(m, fx, SystemNotification::Center::workspace, hidden ? kDidHideApplication : kDidUnhideApplication, app.state.pid);
    // Comes last, so the hiding is announced before the next application's activation. It does
    // nothing unless this application was frontmost.
    if (hidden) activateNextApp(m, fx, app.state.pid);
}

void activateApp(Model& m, Effects& fx, AppRecord& app) {
    // Unhiding first puts the windows back on screen; while hidden, the application has no focus
    // candidates to choose from below.
    setHidden(m, fx, app, false);
    // Only its main (and key) window comes forward; its other windows stay where they are.
    if (!app.state.focusedWindow) setFocusedWindow(m, fx, app, nextFocusCandidate(m, app.state.pid, std::nullopt));
    if (app.state.focusedWindow) bringToFront(m, *app.state.focusedWindow);
    // An application already in front still gets its window raised above, but no second activation
    // is announced.
    if (m.frontmost == app.state.pid) return;
    m.frontmost = app.state.pid;
    fx.publish = true;
    postSystem(m, fx, SystemNotification::Center::workspace, kDidActivateApplication, app.state.pid);
}

void publishRunningState(Model& m) {
    m.publishedFrontmost = m.frontmost;
    // Until this runs, the published values lag behind the real ones on purpose, so both frontmost
    // and per-application state change for others at the same moment.
    for (auto& [pid, app] : m.apps) app.published = {app.state.hidden, app.finishedLaunching};
}

void activateNextApp(Model& m, Effects& fx, Pid leaving) {
    if (m.frontmost != leaving) return;
    // Cleared before the search, so no application is frontmost when none qualifies.
    m.frontmost.reset();
    fx.publish = true;
    for (WindowNumber n : m.order) {
        const WindowRecord* w = findWindow(m, n);
        if (!w || w->kind != WindowRecord::Kind::application || w->state.pid == leaving) continue;
        // Windows on other layers do not make their application a choice, even when they are
        // nearer the front.
        if (!w->state.onScreen || w->state.layer != 0) continue;
        AppRecord* app = findApp(m, w->state.pid);
        if (!app || app->state.terminated || app->state.policy != AppPolicy::regular) continue;
        activateApp(m, fx, *app);
        // The loop must end here: activating raises a window, which changes `order` and
        // invalidates the iteration.
        return;
    }
}

void setMinimizedNow(Model& m, Effects& fx, WindowRecord& w, bool minimized) {
    if (w.state.minimized == minimized) return;
    w.state.minimized = minimized;
    // Minimizing during a restore cancels it, because the queued step checks this flag.
    w.restoring = false;
    // A window's minimized and restoring states decide only its own visibility.
    refreshOnScreen(m, w);
    AppRecord* app = findApp(m, w.state.pid);
    if (minimized) {
        emitAX(m, fx, w.state.pid, windowElement(w), "AXWindowMiniaturized");
        if (app && app->state.focusedWindow == w.state.number)
            setFocusedWindow(m, fx, *app, nextFocusCandidate(m, w.state.pid, w.state.number));
    } else {
        // Out of the Dock: onto its own Space, which its display shows first; it reads as not
        // minimized and takes the focus at once, but shows only when the Dock's animation ends,
        // which is when "AXWindowDeminiaturized" comes.
        if (DisplayState* d = displayOfSpace(m, w.state.space); d && !w.state.onAllSpaces && d->currentSpace != w.state.space)
            switchSpaceNow(m, fx, *d, w.state.space);
        bringToFront(m, w.state.number);
        // The earlier refresh ran with this flag off and may have counted the window as visible.
        // Setting it and refreshing again takes the window off screen, and off the focus
        // candidates, until the animation ends.
        w.restoring = true;
        refreshOnScreen(m, w);
        // Set directly, since a restoring window is not among the candidates that the focus is
        // otherwise picked from.
        if (app) setFocusedWindow(m, fx, *app, w.state.number);
        fx.after(kDockRestoreSeconds, [n = w.state.number, serial = w.serial](Model& m, Effects& fx) {
            WindowRecord* w = findWindow(m, n);
            // The window may have closed or been minimized again during the animation.
            if (!w || w->serial != serial || !w->restoring) return;
            w->restoring = false;
            refreshOnScreen(m, *w);
            emitAX(m, fx, w->state.pid, windowElement(*w), "AXWindowDeminiaturized");
        });
    }
}

// The result tells whether the display has the Space, not whether anything changed: a Space
// already showing gives true without a notification, an unknown one false.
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

namespace {

// The backdrop the system shows while a window enters or leaves full screen.
WindowNumber addTransitionBackdrop(Model& m, Rect frame, SpaceID space) {
    WindowRecord b = bareWindow(m, WindowRecord::Kind::transition, m.systemPid);
    const WindowNumber n = b.state.number;
    b.state.frame = frame;
    b.state.space = space;
    m.windows.emplace(n, std::move(b));
    // Placed in front directly, without taking a stacking place, which matters only for
    // application windows. The caller refreshes visibility afterwards.
    m.order.insert(m.order.begin(), n);
    return n;
}

}  // namespace

void requestFullScreen(Model& m, Effects& fx, WindowRecord& w, bool fullScreen) {
    if (w.state.fullScreen == fullScreen || w.fullScreenTransition) return;
    const DisplayState* d = displayOfSpace(m, w.state.space);
    if (!d) return;
    w.fullScreenTransition = true;
    const WindowNumber backdrop = addTransitionBackdrop(m, d->frame, w.state.space);
    refreshOnScreen(m);
    fx.after(kFullScreenTransitionSeconds, [n = w.state.number, serial = w.serial, backdrop, fullScreen](Model& m, Effects& fx) {
        // The backdrop goes first and in any case, so none stays behind when the window closed
        // during the transition.
        m.windows.erase(backdrop);
        std::erase(m.order, backdrop);
        WindowRecord* w = findWindow(m, n);
        // The flag is also cleared when full screen is set directly in the meantime; this step
        // then leaves the window as it is.
        if (w && w->serial == serial && w->fullScreenTransition) {
            w->fullScreenTransition = false;
            setFullScreenNow(m, fx, *w, fullScreen);
        }
        refreshOnScreen(m);
    });
}

void setFullScreenNow(Model& m, Effects& fx, WindowRecord& w, bool fullScreen) {
    w.fullScreenTransition = false;
    if (w.state.fullScreen == fullScreen) return;
    const Rect before = w.state.frame;
    if (fullScreen) {
        DisplayState* d = displayOfSpace(m, w.state.space);
        if (!d) return;
        while (displayOfSpace(m, m.nextSpace)) ++m.nextSpace;  // scenes name their own Space ids
        const SpaceID space = m.nextSpace++;
        d->spaces.push_back(SpaceSpec{space, true});
        w.frameBeforeFullScreen = w.state.frame;
        w.spaceBeforeFullScreen = w.state.space;
        w.state.fullScreen = true;
        w.state.space = space;
        w.state.frame = d->frame;
        // Comes after the window has its new Space, because switching refreshes visibility and
        // would otherwise show the Space without its window.
        switchSpaceNow(m, fx, *d, space);
    } else {
        DisplayState* d = displayOfSpace(m, w.state.space);
        const SpaceID fsSpace = w.state.space;
        w.state.fullScreen = false;
        if (w.frameBeforeFullScreen) w.state.frame = *w.frameBeforeFullScreen;
        SpaceID back = w.spaceBeforeFullScreen.value_or(0);
        // If the remembered Space no longer exists, the window falls back to the first Space of
        // the display it is on.
        if (!displayOfSpace(m, back) && d) back = d->spaces.empty() ? 0 : d->spaces.front().id;
        w.state.space = back;
        w.frameBeforeFullScreen.reset();
        w.spaceBeforeFullScreen.reset();
        if (d) {
            // The display leaves the Space before it is removed, so its current Space does not
            // name one that is gone.
            if (d->currentSpace == fsSpace) switchSpaceNow(m, fx, *d, back);
            std::erase_if(d->spaces, [&](const SpaceSpec& s) { return s.id == fsSpace; });
        }
        // Needed even after a switch: the switch refreshes nothing if the full-screen Space was
        // not the one showing.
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
    // The children were collected beforehand because each call erases from `windows`, which must
    // not happen while walking it. Children of children go the same way.
    for (WindowNumber c : children) closeWindowNow(m, fx, c);
    w = findWindow(m, n);
    if (!w) return;
    // Leaving full screen removes the Space made for this window, which would otherwise stay on
    // the display without it.
    if (w->state.fullScreen) setFullScreenNow(m, fx, *w, false);
    // The element, process and group are copied now, since they are needed after the record is
    // erased.
    const ElementId element = windowElement(*w);
    const Pid pid = w->state.pid;
    const bool wasApplicationWindow = w->kind == WindowRecord::Kind::application;
    // The group of the tab in front, if the window was one.
    const bool wasTabInFront = w->state.selectedTab && w->state.tabGroup.has_value();
    const std::uint64_t group = wasTabInFront ? *w->state.tabGroup : 0;
    // Queued while the window's registrations still exist; once they are removed below, observers
    // registered on the window itself would not be found.
    emitAX(m, fx, pid, element, "AXUIElementDestroyed");
    // Must come before the erase, as the candidate entry can only be found through the place
    // stored in the record.
    syncFocusCandidate(m, *w, true);
    m.windows.erase(n);
    std::erase(m.order, n);
    // Registrations on the window end with it.
    for (auto& [serial, o] : m.observers)
        std::erase_if(o.registrations, [&](const auto& r) { return r.first.first == element; });
    if (wasTabInFront) {
        // The tab in front of the others of its group takes its place.
        for (WindowNumber other : m.order)
            if (WindowRecord* t = findWindow(m, other); t && t->state.tabGroup == group) {
                t->state.selectedTab = true;
                refreshOnScreen(m);
                break;
            }
    }
    // Runs after a remaining tab has been selected and refreshed, so that tab can take the focus.
    // Nothing needs excluding, because the closed window is already off the list.
    if (wasApplicationWindow)
        if (AppRecord* app = findApp(m, pid); app && app->state.focusedWindow == n)
            setFocusedWindow(m, fx, *app, nextFocusCandidate(m, pid, std::nullopt));
}

}  // namespace platform::sim::model
