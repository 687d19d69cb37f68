/*
 * Keeps an in-memory model of displays, Spaces, applications and windows, and answers queries
 * about it with copies. Calls that announce a change follow one path: take the lock, check the
 * request, change the model through helpers that record their consequences in an Effects object,
 * release the lock, then hand the effects to flush. Flush queues the work on the main queue;
 * delayed steps change the model there and flush their own effects in turn. Two structures must
 * stay in step: the window records, keyed by number, and the front-to-back order of those numbers.
 */
#include "platform/sim/Desktop.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

using namespace model;
using Guard = std::lock_guard<Lock>;

namespace {

// The same id gives the same text on each run: id 1 becomes 5EB1D1A0-0001-4C11-9A7E-00009E3779B1.
// The multiplier is odd, so the 32-bit product differs for different ids even when their low 16
// bits, shown in the second group, are equal. The text takes 36 characters and a terminator, which
// fits the buffer.
std::string makeUUID(DisplayID id) {
    char text[40];
    std::snprintf(text, sizeof text, "5EB1D1A0-%04X-4C11-9A7E-%012X", static_cast<unsigned>(id & 0xFFFFu),
                  static_cast<unsigned>(id) * 2654435761u);
    return text;
}

// Counts upward past ids already taken. A terminated application keeps its record in m.apps, so
// its id is skipped here too; it can come back only when launch is given that id explicitly.
Pid allocatePid(Desktop::Model& m) {
    for (;;) {
        const Pid pid = m.nextPid++;
        if (pid != m.ownPid && pid != m.systemPid && !m.apps.count(pid)) return pid;
    }
}

// The search covers the Spaces of all displays in the model, so an id is unique across the desktop
// and not merely within one display. A display still being built is not in the model yet and has
// to be checked separately.
bool spaceInUse(const Desktop::Model& m, SpaceID id) { return displayOfSpace(m, id) != nullptr; }

// The menu bar and desktop picture of every display, kept in step with the displays.
void syncSystemWindows(Desktop::Model& m) {
    // Numbers are gathered first and erased after the loop, because erasing a record while walking
    // the map would break the iteration.
    std::vector<WindowNumber> gone;
    for (auto& [n, w] : m.windows) {
        if (w.kind != WindowRecord::Kind::menuBar && w.kind != WindowRecord::Kind::desktopPicture) continue;
        const DisplayState* d = findDisplay(m, w.display);
        if (!d) {
            gone.push_back(n);
            continue;
        }
        // Windows that already exist keep their number and place in the order; only the frame
        // follows the display. The menu bar takes the full width and the display's own menu bar
        // height, the picture the whole frame.
        w.state.frame = w.kind == WindowRecord::Kind::menuBar
                            ? Rect{d->frame.minX(), d->frame.minY(), d->frame.width(), d->menuBarHeight}
                            : d->frame;
    }
    for (WindowNumber n : gone) {
        m.windows.erase(n);
        std::erase(m.order, n);
    }
    // Creates whichever of the two windows a display lacks, so calling this again without a
    // display change adds nothing.
    for (const auto& d : m.displays) {
        for (auto kind : {WindowRecord::Kind::menuBar, WindowRecord::Kind::desktopPicture}) {
            bool found = false;
            for (const auto& [n, w] : m.windows) found = found || (w.kind == kind && w.display == d.id);
            if (found) continue;
            // These windows belong to the system process id, which has no application record;
            // windowList gives them their owner name separately.
            WindowRecord w = bareWindow(m, kind, m.systemPid);
            w.display = d.id;
            w.state.onScreen = true;
            if (kind == WindowRecord::Kind::menuBar) {
                w.state.title = "Menubar";
                w.state.layer = kMainMenuLevel;
                w.state.frame = Rect{d.frame.minX(), d.frame.minY(), d.frame.width(), d.menuBarHeight};
            } else {
                w.state.title = "Desktop";
                w.state.layer = kDesktopElementLevel;
                w.state.frame = d.frame;
            }
            const WindowNumber n = w.state.number;
            m.windows.emplace(n, std::move(w));
            // The back of the order settles the place only among windows of the same level, since
            // windowList sorts by level first. The menu bar therefore still comes out ahead of
            // windows on lower levels.
            m.order.push_back(n);
        }
    }
}

// Windows whose Space went away land on the primary display's current Space.
void rehomeWindows(Desktop::Model& m) {
    // Without a display there is no Space to move to, so the windows keep their old one. A later
    // removeDisplay that leaves a display behind looks at them again.
    if (m.displays.empty()) return;
    const DisplayState& primary = m.displays.front();
    for (auto& [n, w] : m.windows) {
        // Menu bars and desktop pictures are left to syncSystemWindows, and the program's own
        // windows are not moved between Spaces here.
        if (w.kind != WindowRecord::Kind::application && w.kind != WindowRecord::Kind::menu) continue;
        if (displayOfSpace(m, w.state.space)) continue;
        w.state.space = primary.currentSpace;
        w.state.fullScreen = false;
        // A window that still overlaps the primary display stays where it is. Otherwise only its
        // origin changes and its size is kept: with a visible area starting at (0, 25) it lands at
        // (40, 65).
        if (!w.state.frame.intersects(primary.frame)) {
            w.state.frame.origin = Point{primary.visibleFrame.minX() + 40, primary.visibleFrame.minY() + 40};
        }
    }
}

}  // namespace

std::size_t ElementId::hash() const {
    std::size_t h = static_cast<std::size_t>(kind);
    // The running value is shifted and added in at each step, so the result depends on which field
    // holds a number and not just on the set of numbers. Reordering the calls changes the hashes.
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // Going through 32 unsigned bits keeps a negative process id from filling the upper half of
    // the word with sign bits.
    mix(static_cast<std::size_t>(static_cast<std::uint32_t>(pid)));
    mix(window);
    mix(static_cast<std::size_t>(serial));
    mix(static_cast<std::size_t>(button));
    return h;
}

namespace {
// Atomic, so that desktops made on different threads still get different tokens. The count is
// raised before it is read, so the first desktop gets 1 and 0 stands for none of them.
std::atomic<std::uint64_t> gDesktopTokens{0};
}

Desktop::Desktop(World& world)
    : world_(world), model_(std::make_unique<Model>()), alive_(std::make_shared<int>(0)), token_(++gDesktopTokens) {
    ownPid_ = static_cast<Pid>(::getpid());
    Model& m = *model_;
    // Must be set before the first allocatePid, which compares its candidates with this field;
    // otherwise the system process could be given the program's own id.
    m.ownPid = ownPid_;
    m.systemPid = allocatePid(m);
    systemPid_ = m.systemPid;

    // The program itself runs as a menu-bar application without a dock icon.
    AppRecord self;
    self.launch = m.nextLaunch++;
    self.state.pid = ownPid_;
    self.state.bundleIdentifier = world.bundleIdentifier();
    self.state.name = "Sliverine";
    self.state.launchDate = now();
    self.state.policy = AppPolicy::accessory;
    m.apps.emplace(ownPid_, self);
    m.launchOrder.push_back(ownPid_);

    // The desktop's own application runs before anything else; it never opens a window. It runs
    // as an accessory, so that it stays out of the lists of applications the program offers.
    AppRecord desktopApp;
    desktopApp.launch = m.nextLaunch++;
    // By now the own and system ids are both recorded, so the desktop application gets a third,
    // distinct id. Pressing the background later activates the application through this id.
    desktopApp.state.pid = allocatePid(m);
    desktopApp.state.bundleIdentifier = std::string(kDesktopApplicationIdentifier);
    desktopApp.state.name = std::string(kDesktopApplicationName);
    desktopApp.state.launchDate = now();
    desktopApp.state.policy = AppPolicy::accessory;
    desktopPid_ = desktopApp.state.pid;
    m.apps.emplace(desktopPid_, desktopApp);
    m.launchOrder.push_back(desktopPid_);
}

Desktop::~Desktop() = default;

void Desktop::flush(Effects& fx) {
    // Callers leave their guarded block first. The posting below calls out of this class, and each
    // queued block takes the lock for itself.
    lock_.assertNotHeld();
    // Queued blocks may run after this object is gone. Each holds a weak reference and checks it
    // before touching any member, so a late block does nothing.
    std::weak_ptr<int> alive = alive_;
    if (fx.publish) {
        // Queued before the notifications, so their observers already see the new state.
        mainQueue()->async([this, alive] {
            if (!alive.lock()) return;
            Guard g(lock_);
            publishRunningState(*model_);
        });
        fx.publish = false;
    }
    for (auto& item : fx.items) {
        // Items are handled in the order they were recorded, so system notifications and observer
        // callbacks from one change are queued in the sequence the model produced them.
        if (item.isSystem) {
            // The centres deliver on the main queue in posting order, after what came before.
            postSystemNotification(item.system);
            continue;
        }
        mainQueue()->async([this, alive, item = std::move(item)] {
            if (!alive.lock()) return;
            std::function<void(const ElementId&, const std::string&, const std::shared_ptr<void>&)> deliver;
            {
                // The observer is looked up at delivery and not when the item was queued: one
                // removed in the meantime, or whose source is not added, hears nothing. The
                // callback is copied out so that it runs without the lock and may call back into
                // the desktop.
                Guard g(lock_);
                auto it = model_->observers.find(item.observer);
                if (it == model_->observers.end() || !it->second.sourceAdded) return;
                deliver = it->second.deliver;
            }
            // The context is held weakly, so the callback receives a null pointer when its owner
            // has already let it go.
            if (deliver) deliver(item.element, item.name, item.context.lock());
        });
    }
    fx.items.clear();
    // These tasks take no model and run without the lock, unlike the steps below.
    for (auto& later : fx.later) {
        mainQueue()->asyncAfter(later.delay, [alive, task = std::move(later.task)] {
            if (alive.lock()) task();
        });
    }
    fx.later.clear();
    // A step runs under the lock and records into a fresh Effects object, flushed once the lock is
    // released. A step can therefore schedule a further step, which is how a change spreads over
    // several delays.
    for (auto& step : fx.steps) {
        mainQueue()->asyncAfter(step.delay, [this, alive, step = std::move(step.step)] {
            if (!alive.lock()) return;
            Effects next;
            {
                Guard g(lock_);
                step(*model_, next);
            }
            flush(next);
        });
    }
    fx.steps.clear();
}

// ---- displays and Spaces ---------------------------------------------------------------------

std::optional<DisplayID> Desktop::addDisplay(DisplaySpec spec) {
    Effects fx;
    std::optional<DisplayID> result;
    {
        Guard g(lock_);
        Model& m = *model_;
        // Each early return in this block skips the flush. That loses nothing, since no effect is
        // recorded until the display has been accepted.
        if (spec.frame.isEmpty() || !spec.frame.isFinite()) return std::nullopt;
        // A missing id and an id of 0 both ask for the next free number. An explicit id is taken
        // as it stands and refused below if a display already has it.
        const DisplayID id = spec.id.value_or(0) != 0 ? *spec.id : [&] {
            while (findDisplay(m, m.nextDisplay)) ++m.nextDisplay;
            return m.nextDisplay++;
        }();
        if (findDisplay(m, id)) return std::nullopt;
        DisplayState d;
        d.id = id;
        // Three cases: without hasUUID the display reports none, with a given text it reports that
        // text, and otherwise one derived from its id. Two displays may both lack one, but may not
        // share one.
        if (spec.hasUUID) d.uuid = spec.uuid.value_or(makeUUID(id));
        for (const auto& other : m.displays)
            if (d.uuid && other.uuid && *other.uuid == *d.uuid) return std::nullopt;
        d.name = spec.name;
        d.frame = spec.frame;
        d.notch = spec.notch;
        d.menuBarHeight = spec.menuBarHeight.value_or(spec.notch ? kNotchedMenuBarHeight : kMenuBarHeight);
        if (spec.notch) d.safeAreaInsets.top = kNotchDepth;
        // Remembers whether the visible area was left to the model or fixed by the caller;
        // setVisibleFrame switches it to fixed later on.
        d.visibleFrameFollows = !spec.visibleFrame;
        if (spec.visibleFrame) d.visibleFrame = *spec.visibleFrame;
        // A display needs at least one Space, because the first one serves as the current Space
        // when none is named. The id 0 has the loop below allot a number.
        if (spec.spaces.empty()) spec.spaces.push_back(SpaceSpec{0, false});
        for (auto& s : spec.spaces) {
            if (s.id == 0) {
                while (spaceInUse(m, m.nextSpace)) ++m.nextSpace;
                s.id = m.nextSpace++;
            }
            // Two checks are needed: this one sees the displays already in the model, the next one
            // the Spaces gathered so far for the new display, which is not in the model yet.
            if (spaceInUse(m, s.id)) return std::nullopt;
            for (const auto& t : d.spaces)
                if (t.id == s.id) return std::nullopt;
            d.spaces.push_back(s);
        }
        d.currentSpace = spec.currentSpace.value_or(d.spaces.front().id);
        // A current Space named by the caller must be one of the display's own. The fallback to
        // the first passes by itself.
        if (std::none_of(d.spaces.begin(), d.spaces.end(), [&](const SpaceSpec& s) { return s.id == d.currentSpace; }))
            return std::nullopt;
        d.spacesIdentifier = spec.spacesIdentifier;
        d.screenNumber = spec.screenNumber;
        // The display enters the model only here, after all checks. A refusal above may have used
        // up numbers from the id counters but leaves the list of displays as it was.
        m.displays.push_back(std::move(d));
        updateVisibleFrames(m);
        // Runs once the display is in the list, as it finds the display there and gives it a menu
        // bar and a picture.
        syncSystemWindows(m);
        refreshOnScreen(m);
        postSystem(m, fx, SystemNotification::Center::application, kDidChangeScreenParameters, std::nullopt);
        result = id;
    }
    flush(fx);
    return result;
}

bool Desktop::removeDisplay(DisplayID id) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        auto it = std::find_if(m.displays.begin(), m.displays.end(), [&](const DisplayState& d) { return d.id == id; });
        if (it == m.displays.end()) return false;
        // The first display in the list is the primary one. This has to be worked out before the
        // erase, which makes the iterator invalid.
        const bool wasPrimary = it == m.displays.begin();
        const Rect oldPrimary = m.displays.front().frame;
        m.displays.erase(it);
        if (wasPrimary && !m.displays.empty()) {
            // The next display becomes primary; the global space moves with it.
            const Point o = m.displays.front().frame.origin;
            // The origin was copied beforehand because the first pass already changes the front
            // display's frame. If the new primary display sat at (1440, 0), everything moves left
            // by 1440: the display lands at (0, 0) and a window at x 1500 ends at x 60.
            for (auto& d : m.displays) {
                d.frame = d.frame.offsetBy(-o.x, -o.y);
                d.visibleFrame = d.visibleFrame.offsetBy(-o.x, -o.y);
            }
            for (auto& [n, w] : m.windows) w.state.frame = w.state.frame.offsetBy(-o.x, -o.y);
        }
        (void)oldPrimary;
        // The visible areas come first, since rehoming places stray windows inside the primary
        // one. The system windows follow, with those of the removed display dropped and the rest
        // fitted to the shifted frames.
        updateVisibleFrames(m);
        rehomeWindows(m);
        syncSystemWindows(m);
        refreshOnScreen(m);
        postSystem(m, fx, SystemNotification::Center::application, kDidChangeScreenParameters, std::nullopt);
    }
    flush(fx);
    return true;
}

bool Desktop::setDisplayFrame(DisplayID id, Rect frame) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        DisplayState* d = findDisplay(m, id);
        // Bad input is refused before anything changes. The other displays and the application
        // windows are not shifted along with this one.
        if (!d || frame.isEmpty() || !frame.isFinite()) return false;
        const double dx = frame.minX() - d->frame.minX();
        const double dy = frame.minY() - d->frame.minY();
        const Rect old = d->frame;
        // Moves and grows the visible area by the same amounts as the frame, so the margins on all
        // four sides stay equal. With a frame of 1440 by 900 at (0, 0) and a visible area of 1440
        // by 875 at (0, 25), a new frame of 1920 by 1080 at (100, 0) gives 1920 by 1055 at (100,
        // 25).
        d->visibleFrame = Rect{d->visibleFrame.minX() + dx, d->visibleFrame.minY() + dy,
                               d->visibleFrame.width() + (frame.width() - old.width()),
                               d->visibleFrame.height() + (frame.height() - old.height())};
        d->frame = frame;
        updateVisibleFrames(m);
        syncSystemWindows(m);
        refreshOnScreen(m);
        postSystem(m, fx, SystemNotification::Center::application, kDidChangeScreenParameters, std::nullopt);
    }
    flush(fx);
    return true;
}

bool Desktop::setVisibleFrame(DisplayID id, Rect visibleFrame) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        DisplayState* d = findDisplay(m, id);
        if (!d || !visibleFrame.isFinite()) return false;
        d->visibleFrame = visibleFrame;
        // Marks the area as set by the caller, as addDisplay does when its spec brings a visible
        // frame.
        d->visibleFrameFollows = false;
        postSystem(m, fx, SystemNotification::Center::application, kDidChangeScreenParameters, std::nullopt);
    }
    flush(fx);
    return true;
}

void Desktop::setDock(std::optional<DockSpec> dock) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        // Setting the dock it already has changes nothing and posts no notification.
        if (m.dock == dock) return;
        m.dock = std::move(dock);
        updateVisibleFrames(m);
        postSystem(m, fx, SystemNotification::Center::application, kDidChangeScreenParameters, std::nullopt);
    }
    flush(fx);
}

std::optional<DockSpec> Desktop::dock() const {
    Guard g(lock_);
    return model_->dock;
}

bool Desktop::setPrimaryDisplay(DisplayID id) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        auto it = std::find_if(m.displays.begin(), m.displays.end(), [&](const DisplayState& d) { return d.id == id; });
        if (it == m.displays.end()) return false;
        // Already the primary display: the request counts as met, and no notification is posted.
        if (it == m.displays.begin()) return true;
        // Brings the chosen display to the front and keeps the others in their order: choosing C
        // from A, B, C gives C, A, B.
        std::rotate(m.displays.begin(), it, it + 1);
        // Moves the origin of the global space to the new primary display, as removeDisplay does,
        // by shifting displays and windows alike. Their positions relative to each other stay the
        // same.
        const Point o = m.displays.front().frame.origin;
        for (auto& d : m.displays) {
            d.frame = d.frame.offsetBy(-o.x, -o.y);
            d.visibleFrame = d.visibleFrame.offsetBy(-o.x, -o.y);
        }
        for (auto& [n, w] : m.windows) w.state.frame = w.state.frame.offsetBy(-o.x, -o.y);
        updateVisibleFrames(m);  // a Dock without a display of its own follows the primary one
        syncSystemWindows(m);
        postSystem(m, fx, SystemNotification::Center::application, kDidChangeScreenParameters, std::nullopt);
    }
    flush(fx);
    return true;
}

// Returns a copy with the primary display first. Changing it does not touch the model, and later
// changes of the model do not show in it.
std::vector<DisplayState> Desktop::displays() const {
    Guard g(lock_);
    return model_->displays;
}

std::optional<DisplayState> Desktop::primaryDisplay() const {
    Guard g(lock_);
    if (model_->displays.empty()) return std::nullopt;
    return model_->displays.front();
}

std::optional<DisplayState> Desktop::display(DisplayID id) const {
    Guard g(lock_);
    if (const DisplayState* d = findDisplay(*model_, id)) return *d;
    return std::nullopt;
}

std::optional<DisplayID> Desktop::displayFor(Rect frame) const {
    Guard g(lock_);
    if (const DisplayState* d = bestDisplay(*model_, frame)) return d->id;
    return std::nullopt;
}

// The new Space goes last in the display's list. The current Space stays as it is and no
// notification is posted; switchSpace is the call that moves to it.
std::optional<SpaceID> Desktop::addSpace(DisplayID display, std::optional<SpaceID> id, bool fullScreen) {
    Guard g(lock_);
    Model& m = *model_;
    DisplayState* d = findDisplay(m, display);
    if (!d) return std::nullopt;
    SpaceID space = id.value_or(0);
    // An id of 0 is treated like a missing one, as in addDisplay.
    if (space == 0) {
        while (spaceInUse(m, m.nextSpace)) ++m.nextSpace;
        space = m.nextSpace++;
    }
    if (spaceInUse(m, space)) return std::nullopt;
    d->spaces.push_back(SpaceSpec{space, fullScreen});
    return space;
}

bool Desktop::switchSpace(DisplayID display, SpaceID space) {
    Effects fx;
    bool ok = false;
    {
        Guard g(lock_);
        Model& m = *model_;
        DisplayState* d = findDisplay(m, display);
        if (!d) return false;
        // Effects are flushed whichever answer comes back, unlike the early return for an unknown
        // display.
        ok = switchSpaceNow(m, fx, *d, space);
    }
    flush(fx);
    return ok;
}

// ---- applications ------------------------------------------------------------------------------

std::optional<Pid> Desktop::launch(ApplicationSpec spec) {
    Effects fx;
    Pid pid = 0;
    {
        Guard g(lock_);
        Model& m = *model_;
        // An id given by the caller must be positive, must not be the program's own or the
        // system's, and may belong to an earlier application only if that one has terminated.
        if (spec.pid) {
            // A process id can be reused once its earlier process has ended.
            const AppRecord* earlier = findApp(m, *spec.pid);
            if (*spec.pid <= 0 || (earlier && !earlier->state.terminated) || *spec.pid == m.ownPid || *spec.pid == m.systemPid)
                return std::nullopt;
            pid = *spec.pid;
        } else {
            pid = allocatePid(m);
        }
        AppRecord app;
        app.launch = m.nextLaunch++;
        app.state.pid = pid;
        app.state.bundleIdentifier = spec.bundleIdentifier;
        app.state.name = spec.name;
        // An application that does not report its launch date keeps an empty one, even if the spec
        // names a date.
        if (spec.reportsLaunchDate) app.state.launchDate = spec.launchDate.value_or(now());
        app.state.policy = spec.policy;
        app.state.hidden = spec.hidden;
        app.state.enhancedUserInterface = spec.behaviour.supportsEnhancedUserInterface && spec.enhancedUserInterface;
        app.state.behaviour = spec.behaviour;
        // Written as a negated comparison so that it agrees with the test below for any input: a
        // duration that is not a number counts as finished, and no step is scheduled for it.
        app.finishedLaunching = !(spec.launchDuration > 0);
        // The published values start equal to the real ones. From here on they may differ until
        // the main queue runs the publishing block queued by flush.
        app.published = {app.state.hidden, app.finishedLaunching};
        const std::uint64_t launch = app.launch;
        // Replaces the terminated record when an id is reused. The id appears just once in the
        // launch order, because quit took the earlier entry out.
        m.apps.insert_or_assign(pid, std::move(app));
        m.launchOrder.push_back(pid);
        // Background applications and agents launch without a word; they are found only in the
        // list of running applications.
        if (spec.policy == AppPolicy::regular) postSystem(m, fx, SystemNotification::Center::workspace, kDidLaunchApplication, pid);
        if (spec.launchDuration > 0)
            fx.after(spec.launchDuration, [pid, launch](Model& m, Effects& fx) {
                // The step looks the application up again and compares launch numbers, because the
                // id may have been reused during the delay. If launch 3 of a process quits and the
                // id returns as launch 7, the step left from launch 3 finds 7 and stops.
                AppRecord* app = findApp(m, pid);
                if (!app || app->launch != launch || app->state.terminated) return;
                app->finishedLaunching = true;
                fx.publish = true;
                postSystem(m, fx, SystemNotification::Center::workspace, kDidFinishLaunching, pid);
            });
    }
    flush(fx);
    return pid;
}

bool Desktop::quit(Pid pid) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        AppRecord* app = findApp(m, pid);
        if (!app || app->state.terminated || pid == m.ownPid) return false;
        std::vector<WindowNumber> mine;
        // Only windows without an owner are listed. The numbers are collected first, so that the
        // walk over the map has ended before closeWindowNow runs.
        for (const auto& [n, w] : m.windows)
            if (w.state.pid == pid && !w.state.owner) mine.push_back(n);
        for (WindowNumber n : mine) closeWindowNow(m, fx, n);
        app = findApp(m, pid);
        // The record stays in the model marked as terminated: application still answers for this
        // id, and allocatePid does not hand it out again. Leaving the launch order is what removes
        // it from applications.
        app->state.terminated = true;
        app->state.focusedWindow.reset();
        std::erase(m.launchOrder, pid);
        // The process is gone: its observers hear nothing more.
        for (auto& [serial, o] : m.observers)
            if (o.pid == pid) o.registrations.clear();
        activateNextApp(m, fx, pid);
        // Mirrors launch, which announces regular applications alone.
        if (app->state.policy == AppPolicy::regular)
            postSystem(m, fx, SystemNotification::Center::workspace, kDidTerminateApplication, pid);
    }
    flush(fx);
    return true;
}

bool Desktop::activate(Pid pid) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        AppRecord* app = findApp(m, pid);
        if (!app || app->state.terminated) return false;
        activateApp(m, fx, *app);
    }
    flush(fx);
    return true;
}

bool Desktop::requestActivation(Pid pid) {
    {
        Guard g(lock_);
        const AppRecord* app = findApp(*model_, pid);
        if (!app || app->state.terminated || model_->refusesActivationRequests) return false;
    }
    return activate(pid);
}

// Affects requestActivation alone; activate and the press calls work as before.
void Desktop::setRefusesActivationRequests(bool refuses) {
    Guard g(lock_);
    model_->refusesActivationRequests = refuses;
}

bool Desktop::hide(Pid pid) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        AppRecord* app = findApp(m, pid);
        if (!app || app->state.terminated) return false;
        setHidden(m, fx, *app, true);
    }
    flush(fx);
    return true;
}

bool Desktop::unhide(Pid pid) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        AppRecord* app = findApp(m, pid);
        if (!app || app->state.terminated) return false;
        setHidden(m, fx, *app, false);
    }
    flush(fx);
    return true;
}

bool Desktop::setApplicationBehaviour(Pid pid, ApplicationBehaviour behaviour) {
    return updateApplicationBehaviour(pid, [&](ApplicationBehaviour& b) { b = behaviour; });
}

// Works on a copy: read under the lock, changed without it, then stored under the lock. The change
// may therefore call back into the desktop. No pointer to the record is kept across the gap, and a
// second lookup finds where to store the result.
bool Desktop::updateApplicationBehaviour(Pid pid, const std::function<void(ApplicationBehaviour&)>& change) {
    ApplicationBehaviour b;
    {
        Guard g(lock_);
        AppRecord* app = findApp(*model_, pid);
        if (!app) return false;
        b = app->state.behaviour;
    }
    change(b);  // outside the lock: the caller's code
    Guard g(lock_);
    AppRecord* app = findApp(*model_, pid);
    if (!app) return false;
    app->state.behaviour = std::move(b);
    return true;
}

std::vector<ApplicationState> Desktop::applications() const {
    Guard g(lock_);
    std::vector<ApplicationState> out;
    // Lists applications in the order of their launch. Terminated ones are missing, since quit
    // removes them from this order while keeping their records.
    for (Pid pid : model_->launchOrder)
        if (const AppRecord* app = findApp(*model_, pid)) out.push_back(app->state);
    return out;
}

std::optional<ApplicationState> Desktop::application(Pid pid) const {
    Guard g(lock_);
    if (const AppRecord* app = findApp(*model_, pid)) return app->state;
    return std::nullopt;
}

std::optional<Pid> Desktop::frontmost() const {
    Guard g(lock_);
    return model_->frontmost;
}

// ---- windows -------------------------------------------------------------------------------------

std::optional<WindowNumber> Desktop::openWindow(Pid pid, WindowSpec spec) {
    Effects fx;
    WindowNumber number = 0;
    {
        Guard g(lock_);
        Model& m = *model_;
        AppRecord* app = findApp(m, pid);
        // The program's own windows come in through addOwnWindow, so its process id is refused
        // here.
        if (!app || app->state.terminated || pid == m.ownPid) return std::nullopt;
        if (!spec.frame.isFinite()) return std::nullopt;
        // A number chosen by the caller must be non-zero and unused, as numbers are the keys of
        // the map. Without one, a number is allotted further down.
        if (spec.number && (*spec.number == 0 || m.windows.count(*spec.number))) return std::nullopt;
        // An owner and a tab partner must both belong to the same process as the new window.
        if (spec.owner) {
            const WindowRecord* owner = findWindow(m, *spec.owner);
            if (!owner || owner->state.pid != pid) return std::nullopt;
        }
        WindowRecord* tabOf = spec.tabOf ? findWindow(m, *spec.tabOf) : nullptr;
        if (spec.tabOf && (!tabOf || tabOf->kind != WindowRecord::Kind::application || tabOf->state.pid != pid)) return std::nullopt;
        if (tabOf) {
            // A new tab in the back of its group: the group's frame and Space.
            if (!tabOf->state.tabGroup) tabOf->state.tabGroup = m.nextTabGroup++;
            // These replace whatever frame and Space the spec asked for, and the choice of Space
            // below then takes the group's through its first branch.
            spec.frame = tabOf->state.frame;
            spec.space = tabOf->state.space;
        }
        // The first match decides: the Space named in the spec or taken from the tab group, then
        // the owner's, then the current Space of the display chosen for the frame. With no display
        // at all it stays 0.
        SpaceID space = 0;
        if (spec.space) {
            if (!spaceInUse(m, *spec.space)) return std::nullopt;
            space = *spec.space;
        } else if (spec.owner) {
            space = findWindow(m, *spec.owner)->state.space;
        } else if (const DisplayState* d = bestDisplay(m, spec.frame)) {
            space = d->currentSpace;
        }
        number = spec.number.value_or(0) != 0 ? *spec.number : allocateWindowNumber(m);
        WindowRecord w;
        w.serial = m.nextSerial++;
        w.kind = WindowRecord::Kind::application;
        WindowState& s = w.state;
        s.number = number;
        s.pid = pid;
        s.title = spec.title;
        s.frame = spec.frame;
        s.role = spec.role;
        s.subrole = spec.subrole;
        s.modal = spec.modal;
        s.owner = spec.owner;
        s.minimizeButton = spec.minimizeButton;
        s.fullScreenButton = spec.fullScreenButton;
        s.closeButton = spec.closeButton;
        s.document = spec.document;
        s.documentIsURL = spec.documentIsURL;
        s.layer = spec.layer;
        s.alpha = spec.alpha;
        s.minimized = spec.minimized;
        s.space = space;
        s.onAllSpaces = spec.onAllSpaces;
        s.rowDefect = spec.rowDefect;
        s.behaviour = spec.behaviour;
        if (tabOf) {
            s.tabGroup = tabOf->state.tabGroup;
            s.selectedTab = false;
        }
        // Taken while the record is still whole, because it is moved into the map a few lines
        // below.
        const ElementId element = windowElement(w);
        // A new window changes no other window's place on screen: only its own state is worked
        // out, so that opening n windows stays linear in n.
        w.state.onScreen = isOnScreen(m, w);
        // Counts downward, so a smaller value lies further in front: each newly opened window gets
        // a value below the previous one's. It matches the push to the front of the order below.
        w.stacking = --m.frontStacking;
        // Takes the stored record and not the local one, which has just been moved from.
        syncFocusCandidate(m, m.windows.emplace(number, std::move(w)).first->second);
        m.order.push_front(number);
        // A new window takes the focus before its creation is announced.
        if (!spec.minimized && spec.layer == 0 && !tabOf) setFocusedWindow(m, fx, *app, number);
        // A sheet is recognised by its role alone; having an owner does not make a window one.
        const bool sheet = spec.role && *spec.role == "AXSheet";
        emitAppLevel(m, fx, pid, sheet ? "AXSheetCreated" : "AXWindowCreated", element);
    }
    flush(fx);
    return number;
}

bool Desktop::closeWindow(WindowNumber number) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        const WindowRecord* w = findWindow(m, number);
        if (!w || w->kind != WindowRecord::Kind::application) return false;
        closeWindowNow(m, fx, number);
    }
    flush(fx);
    return true;
}

namespace {
// Shared frame of the calls that change one application window: lock, find, change, unlock, flush.
// Menus, system windows and the program's own windows are refused. The function runs with the lock
// held, so it must work through the model's helpers and not through public methods that lock
// again. When it returns false, the recorded effects are dropped, so it should refuse before it
// changes anything.
template <class F>
bool withAppWindow(Lock& lock, Desktop::Model& m, Desktop& desktop, WindowNumber number, F&& f) {
    Desktop::Effects fx;
    {
        Guard g(lock);
        WindowRecord* w = findWindow(m, number);
        if (!w || w->kind != WindowRecord::Kind::application) return false;
        if (!f(*w, fx)) return false;
    }
    desktop.flush(fx);
    return true;
}
}  // namespace

bool Desktop::moveWindow(WindowNumber number, Point origin) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
        applyOrigin(*model_, fx, w, origin);
        return true;
    });
}

bool Desktop::resizeWindow(WindowNumber number, Size size) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        // A size of zero is accepted; negative or non-finite sizes are refused before the window
        // is touched.
        if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0) return false;
        ++w.sizeGeneration;
        applySizeNow(*model_, fx, w, size);
        return true;
    });
}

bool Desktop::setMinimized(WindowNumber number, bool minimized) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        setMinimizedNow(*model_, fx, w, minimized);
        return true;
    });
}

bool Desktop::setFullScreen(WindowNumber number, bool fullScreen) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        requestFullScreen(*model_, fx, w, fullScreen);
        // True also while a transition is running, so the window need not have reached the
        // requested state when the call returns.
        return w.state.fullScreen == fullScreen || w.fullScreenTransition;
    });
}

bool Desktop::setTitle(WindowNumber number, std::optional<std::string> title) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        // An unchanged title counts as success but announces nothing, so observers hear only of
        // real changes.
        if (w.state.title == title) return true;
        w.state.title = std::move(title);
        emitAX(*model_, fx, w.state.pid, windowElement(w), "AXTitleChanged");
        return true;
    });
}

// Replaces both values, so an omitted subrole clears the old one. Unlike a new title, this is not
// announced to observers.
bool Desktop::setRole(WindowNumber number, std::optional<std::string> role, std::optional<std::string> subrole) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects&) {
        w.state.role = std::move(role);
        w.state.subrole = std::move(subrole);
        return true;
    });
}

bool Desktop::setButtons(WindowNumber number, std::optional<ButtonSpec> minimize, std::optional<ButtonSpec> fullScreen,
                         std::optional<ButtonSpec> close) {
    // All three buttons are replaced together; one left out is cleared and does not keep its
    // former description.
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects&) {
        w.state.minimizeButton = std::move(minimize);
        w.state.fullScreenButton = std::move(fullScreen);
        w.state.closeButton = std::move(close);
        return true;
    });
}

bool Desktop::setDocument(WindowNumber number, std::optional<std::string> document, bool isURL) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects&) {
        w.state.document = std::move(document);
        w.state.documentIsURL = isURL;
        return true;
    });
}

bool Desktop::setWindowBehaviour(WindowNumber number, WindowBehaviour behaviour) {
    return updateWindowBehaviour(number, [&](WindowBehaviour& b) { b = behaviour; });
}

// Follows the same copy, change and store pattern as updateApplicationBehaviour. The window may be
// closed while the caller's function runs, in which case the second lookup fails and the result is
// false.
bool Desktop::updateWindowBehaviour(WindowNumber number, const std::function<void(WindowBehaviour&)>& change) {
    WindowBehaviour b;
    {
        Guard g(lock_);
        const WindowRecord* w = findWindow(*model_, number);
        if (!w || w->kind != WindowRecord::Kind::application) return false;
        b = w->state.behaviour;
    }
    change(b);
    Guard g(lock_);
    WindowRecord* w = findWindow(*model_, number);
    if (!w) return false;
    w->state.behaviour = std::move(b);
    return true;
}

// Accepts any kind of window, the menu bar included. The value is stored with the window and
// passed on in its windowList row.
bool Desktop::setRowDefect(WindowNumber number, RowDefect defect) {
    Guard g(lock_);
    WindowRecord* w = findWindow(*model_, number);
    if (!w) return false;
    w->state.rowDefect = defect;
    return true;
}

bool Desktop::setWindowSpace(WindowNumber number, SpaceID space) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects&) {
        // The Space must belong to some display. The window's frame is left alone, even if that
        // display lies elsewhere.
        if (!spaceInUse(*model_, space)) return false;
        w.state.space = space;
        refreshOnScreen(*model_);
        return true;
    });
}

// Raises the window and gives it its application's focus without activating the application;
// pressWindow does the same and activates as well.
bool Desktop::focusWindow(WindowNumber number) {
    return withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        AppRecord* app = findApp(*model_, w.state.pid);
        if (!app) return false;
        bringToFront(*model_, number);
        // In a tab group the window is also a tab, so the focus goes through selecting it and not
        // through setFocusedWindow directly.
        if (w.state.tabGroup) {
            selectTabNow(*model_, fx, w);
        } else {
            setFocusedWindow(*model_, fx, *app, number);
        }
        return true;
    });
}

// The result says whether the point lies in the title bar, not whether the press took effect. A
// refused press, such as one on a window that is off screen, therefore gives false as well.
bool Desktop::pressWindow(WindowNumber number, Point at) {
    bool inTitleBar = false;
    withAppWindow(lock_, *model_, *this, number, [&](WindowRecord& w, Effects& fx) {
        AppRecord* app = findApp(*model_, w.state.pid);
        if (!app || app->state.terminated || !w.state.onScreen) return false;
        bringToFront(*model_, number);
        if (w.state.tabGroup) {
            selectTabNow(*model_, fx, w);
        } else {
            setFocusedWindow(*model_, fx, *app, number);
        }
        activateApp(*model_, fx, *app);
        const Rect& f = w.state.frame;
        // The strip starts at the top edge, included, and ends before its lower one. It is cut to
        // the window's height, so a window lower than a title bar counts as title bar all over. In
        // full screen there is none.
        inTitleBar = !w.state.fullScreen && f.contains(at) && at.y < f.minY() + std::min(kTitleBarHeight, f.height());
        return true;
    });
    return inTitleBar;
}

bool Desktop::pressDesktop(Point at) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        // The menu bar is no part of the background.
        const bool onDisplay = std::any_of(m.displays.begin(), m.displays.end(), [&](const DisplayState& d) {
            // The check looks at displays alone; it does not test whether a window covers the
            // point.
            return d.frame.contains(at) && at.y >= d.frame.minY() + d.menuBarHeight;
        });
        AppRecord* app = findApp(m, desktopPid_);
        if (!onDisplay || !app) return false;
        activateApp(m, fx, *app);
    }
    flush(fx);
    return true;
}

// Answers for any kind of window, whereas windows lists application windows only, front to back.
std::optional<WindowState> Desktop::window(WindowNumber number) const {
    Guard g(lock_);
    if (const WindowRecord* w = findWindow(*model_, number)) return w->state;
    return std::nullopt;
}

std::vector<WindowState> Desktop::windows(std::optional<Pid> pid) const {
    Guard g(lock_);
    std::vector<WindowState> out;
    for (WindowNumber n : model_->order) {
        const WindowRecord* w = findWindow(*model_, n);
        if (!w || w->kind != WindowRecord::Kind::application) continue;
        if (pid && w->state.pid != *pid) continue;
        out.push_back(w->state);
    }
    return out;
}

std::optional<WindowNumber> Desktop::openMenu(Pid pid, Rect frame) {
    Effects fx;
    WindowNumber number = 0;
    {
        Guard g(lock_);
        Model& m = *model_;
        AppRecord* app = findApp(m, pid);
        if (!app || app->state.terminated || !frame.isFinite()) return std::nullopt;
        // Unlike openWindow, this accepts the program's own process id.
        WindowRecord w = bareWindow(m, WindowRecord::Kind::menu, pid);
        number = w.state.number;
        w.state.frame = frame;
        w.state.layer = kPopUpMenuLevel;
        w.state.role = "AXMenu";
        const DisplayState* d = bestDisplay(m, frame);
        // A menu belongs to the current Space of the display chosen for its frame, or to Space 0
        // when there is no display.
        w.state.space = d ? d->currentSpace : 0;
        m.windows.emplace(number, std::move(w));
        m.order.insert(m.order.begin(), number);
        refreshOnScreen(m);
        emitAppLevel(m, fx, pid, "AXMenuOpened");
    }
    flush(fx);
    return number;
}

bool Desktop::closeMenu(WindowNumber menu) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        const WindowRecord* w = findWindow(m, menu);
        if (!w || w->kind != WindowRecord::Kind::menu) return false;
        // Copied before the erase, which destroys the record the pointer refers to.
        const Pid pid = w->state.pid;
        m.windows.erase(menu);
        std::erase(m.order, menu);
        emitAppLevel(m, fx, pid, "AXMenuClosed");
    }
    flush(fx);
    return true;
}

// ---- the program's own windows ------------------------------------------------------------------

WindowNumber Desktop::addOwnWindow(OwnWindowSpec spec) {
    Guard g(lock_);
    Model& m = *model_;
    WindowRecord w = bareWindow(m, WindowRecord::Kind::own, m.ownPid);
    const WindowNumber number = w.state.number;
    w.state.title = spec.title;
    w.state.frame = spec.frame;
    w.state.layer = spec.level;
    w.state.alpha = spec.alpha;
    // Visibility is taken straight from the spec and not worked out from Spaces as for application
    // windows. These calls record no effects, hence no flush.
    w.state.onScreen = spec.visible;
    m.windows.emplace(number, std::move(w));
    m.order.insert(m.order.begin(), number);
    return number;
}

// Replaces the described properties together but leaves the window's place in the order;
// orderOwnWindow changes that.
bool Desktop::updateOwnWindow(WindowNumber number, OwnWindowSpec spec) {
    Guard g(lock_);
    WindowRecord* w = findWindow(*model_, number);
    if (!w || w->kind != WindowRecord::Kind::own) return false;
    w->state.title = spec.title;
    w->state.frame = spec.frame;
    w->state.layer = spec.level;
    w->state.alpha = spec.alpha;
    w->state.onScreen = spec.visible;
    return true;
}

bool Desktop::removeOwnWindow(WindowNumber number) {
    Guard g(lock_);
    Model& m = *model_;
    WindowRecord* w = findWindow(m, number);
    if (!w || w->kind != WindowRecord::Kind::own) return false;
    m.windows.erase(number);
    std::erase(m.order, number);
    return true;
}

bool Desktop::orderOwnWindow(WindowNumber number, WindowOrdering ordering, std::optional<WindowNumber> relativeTo) {
    Guard g(lock_);
    Model& m = *model_;
    WindowRecord* w = findWindow(m, number);
    if (!w || w->kind != WindowRecord::Kind::own) return false;
    // Checked before the window leaves the order, so a refused call changes nothing. A window
    // cannot be placed relative to itself, as its own entry is erased before the search.
    if ((ordering == WindowOrdering::above || ordering == WindowOrdering::below) &&
        (!relativeTo || *relativeTo == number || !findWindow(m, *relativeTo)))
        return false;
    std::erase(m.order, number);
    switch (ordering) {
        case WindowOrdering::front:
            m.order.insert(m.order.begin(), number);
            break;
        case WindowOrdering::back:
            m.order.push_back(number);
            break;
        case WindowOrdering::above:
        case WindowOrdering::below: {
            // Searched after the erase, which would have invalidated an earlier iterator.
            // Insertion happens before the iterator and the order runs front to back: with A, B,
            // placing N above B gives A, N, B, while stepping past B for below gives A, B, N.
            auto it = std::find(m.order.begin(), m.order.end(), *relativeTo);
            if (ordering == WindowOrdering::below) ++it;
            m.order.insert(it, number);
            break;
        }
    }
    // Ordering a window also shows it, even if its spec had said it was not visible.
    w->state.onScreen = true;
    return true;
}

std::optional<OwnWindowSpec> Desktop::ownWindow(WindowNumber number) const {
    Guard g(lock_);
    const WindowRecord* w = findWindow(*model_, number);
    if (!w || w->kind != WindowRecord::Kind::own) return std::nullopt;
    // Built by position, so the values must follow the field order of the struct. Visibility is
    // the current one, including a change made by orderOwnWindow.
    return OwnWindowSpec{w->state.frame, w->state.layer, w->state.alpha, w->state.onScreen, w->state.title};
}

// ---- the window server ---------------------------------------------------------------------------

std::vector<WindowListRow> Desktop::windowList(const WindowListQuery& query) const {
    // Held to the end, since the rows below point into the model's records until they are copied
    // out.
    Guard g(lock_);
    const Model& m = *model_;
    // Each window with its level, so that the sort below compares without reaching the records.
    std::vector<std::pair<std::int32_t, const WindowRecord*>> rows;
    const auto wanted = [&](const WindowRecord& w) {
        if (query.onScreenOnly && !w.state.onScreen) return false;
        // Drops the desktop pictures but keeps the menu bars.
        return !(query.excludeDesktopElements && w.kind == WindowRecord::Kind::desktopPicture);
    };
    if (query.only) {
        // Every window of the model has its place in the order: one window is looked up, not
        // found by walking the order.
        const WindowRecord* w = findWindow(m, *query.only);
        if (w && wanted(*w)) rows.emplace_back(w->state.layer, w);
    } else {
        rows.reserve(m.order.size());
        for (WindowNumber n : m.order) {
            const WindowRecord* w = findWindow(m, n);
            if (w && wanted(*w)) rows.emplace_back(w->state.layer, w);
        }
    }
    // Higher levels lie in front; within a level the order is the stacking order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The stable sort keeps equal levels in their stacking order: windows A, B, C on levels 0, 3,
    // 0 come out as B, A, C.
    std::vector<WindowListRow> out;
    out.reserve(rows.size());
    for (const auto& [layer, w] : rows) {
        WindowListRow r;
        r.number = w->state.number;
        r.pid = w->state.pid;
        r.layer = layer;
        r.bounds = w->state.frame;
        r.alpha = w->state.alpha;
        r.onScreen = w->state.onScreen;
        r.desktopElement = w->kind == WindowRecord::Kind::desktopPicture;
        // Names are left out on request, which also saves the application lookup for each row.
        if (!query.withoutNames) {
            if (w->state.pid == m.systemPid) {
                r.ownerName = "Window Server";
            } else if (const AppRecord* app = findApp(m, w->state.pid)) {
                r.ownerName = app->state.name;
            }
            r.title = w->state.title;
        }
        r.defect = w->state.rowDefect;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<WindowListRow> Desktop::windowAt(Point point) const {
    WindowListQuery q;
    q.onScreenOnly = true;
    q.excludeDesktopElements = true;
    // Takes no lock itself because windowList does. The rows come front to back, so the first that
    // fits is the topmost. Fully transparent windows and those on the menu bar's level or above
    // are passed over, letting the search reach what lies behind them.
    for (auto& row : windowList(q))
        if (row.alpha > 0 && row.layer < kMainMenuLevel && row.bounds.contains(point)) return row;
    return std::nullopt;
}

// ---- trust and private services --------------------------------------------------------------------

void Desktop::setTrusted(bool trusted) {
    Guard g(lock_);
    model_->trusted = trusted;
}

bool Desktop::isTrusted() const {
    Guard g(lock_);
    return model_->trusted;
}

bool Desktop::promptForTrust() {
    Guard g(lock_);
    // Counts each call, even when trust has already been given, and leaves the trust unchanged.
    ++model_->prompts;
    return model_->trusted;
}

int Desktop::trustPromptCount() const {
    Guard g(lock_);
    return model_->prompts;
}

void Desktop::setWindowNumberLookupAvailable(bool available) {
    Guard g(lock_);
    model_->windowNumberLookup = available;
}

bool Desktop::windowNumberLookupAvailable() const {
    Guard g(lock_);
    return model_->windowNumberLookup;
}

void Desktop::setMainConnectionAvailable(bool available) {
    Guard g(lock_);
    model_->mainConnection = available;
}

bool Desktop::mainConnectionAvailable() const {
    Guard g(lock_);
    return model_->mainConnection;
}

void Desktop::setManagedDisplaySpacesAvailable(bool available) {
    Guard g(lock_);
    model_->managedDisplaySpaces = available;
}

bool Desktop::managedDisplaySpacesAvailable() const {
    Guard g(lock_);
    return model_->managedDisplaySpaces;
}

// Only stored here: windowList goes on answering from the model's windows, whatever answer or
// extra rows have been set.
void Desktop::overrideWindowList(std::optional<Value> answer) {
    Guard g(lock_);
    model_->windowListOverride = std::move(answer);
}

void Desktop::clearWindowListOverride() {
    Guard g(lock_);
    model_->windowListOverride.reset();
    // Clears the added rows along with the replacement answer, so one call undoes both
    // addWindowListRow and overrideWindowList.
    model_->extraRows.clear();
}

void Desktop::addWindowListRow(Value row) {
    Guard g(lock_);
    model_->extraRows.push_back(std::move(row));
}

void Desktop::overrideManagedDisplaySpaces(std::optional<Value> answer) {
    Guard g(lock_);
    model_->spacesOverride = std::move(answer);
}

void Desktop::clearManagedDisplaySpacesOverride() {
    Guard g(lock_);
    model_->spacesOverride.reset();
}

// A copy of the record so far; it keeps its content when clearPostedNotifications empties the
// original.
std::vector<SystemNotification> Desktop::postedNotifications() const {
    Guard g(lock_);
    return {model_->posted.begin(), model_->posted.end()};
}

void Desktop::clearPostedNotifications() {
    Guard g(lock_);
    model_->posted.clear();
}

std::vector<Desktop::AXWrite> Desktop::axWrites() const {
    Guard g(lock_);
    return {model_->writes.begin(), model_->writes.end()};
}

std::vector<Desktop::AXWrite> Desktop::axWrites(WindowNumber window) const {
    Guard g(lock_);
    std::vector<AXWrite> out;
    for (const auto& w : model_->writes)
        if (w.window == window) out.push_back(w);
    return out;
}

// Gives the size axWrites would return for this window, without copying the writes.
std::size_t Desktop::axWriteCount(WindowNumber window) const {
    Guard g(lock_);
    return static_cast<std::size_t>(
        std::count_if(model_->writes.begin(), model_->writes.end(), [&](const AXWrite& w) { return w.window == window; }));
}

void Desktop::clearAXWrites() {
    Guard g(lock_);
    model_->writes.clear();
}

double Desktop::defaultMessagingTimeout() const {
    Guard g(lock_);
    return model_->defaultTimeout;
}

std::size_t Desktop::observerCount(Pid pid) const {
    Guard g(lock_);
    std::size_t n = 0;
    // Counts observer records, not registrations. Quitting an application clears its observers'
    // registrations but leaves the records, so they still count here.
    for (const auto& [serial, o] : model_->observers) n += o.pid == pid ? 1 : 0;
    return n;
}

}  // namespace platform::sim
