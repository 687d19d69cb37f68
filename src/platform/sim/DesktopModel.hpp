#pragma once
// The desktop's model behind its lock, shared by the desktop's own files. Every function here
// expects the desktop's lock to be held and calls nothing outside the desktop.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/Desktop.hpp"

namespace platform::sim {

struct AppRecord {
    ApplicationState state;
    /// Tells apart two launches under one process id.
    std::uint64_t launch = 0;
    int observerCreations = 0;
    /// Launching has finished (registrations of notifications are answered from then on).
    bool finishedLaunching = true;
    /// Registrations of "AXWindowCreated" answered so far (for the intermittent refusals).
    int windowCreatedRegistrations = 0;
    /// What other processes see of the application: changes of its hidden and launch state
    /// reach them only when the main queue turns (see `Effects::publish`).
    struct Published {
        bool hidden = false;
        bool finishedLaunching = true;
    };
    Published published;
};

struct WindowRecord {
    WindowState state;
    std::uint64_t serial = 0;
    /// `transition`: the system's backdrop while a window enters or leaves full screen.
    enum class Kind { application, own, menu, menuBar, desktopPicture, transition };
    Kind kind = Kind::application;
    /// For the desktop's system windows: the display they belong to.
    DisplayID display = 0;
    /// Where a full-screen window comes back to.
    std::optional<Rect> frameBeforeFullScreen;
    std::optional<SpaceID> spaceBeforeFullScreen;
    /// Advanced by every size set, so a late size that was overtaken does nothing.
    std::uint64_t sizeGeneration = 0;
    /// A size that is set but not applied yet.
    std::optional<Size> pendingSize;
    /// Coming back from the Dock: no longer minimized, but not on screen until the animation ends.
    bool restoring = false;
    /// An animated frame change under way (enhanced user interface): where it ends, and its
    /// generation (a newer change or a step of another one supersedes it).
    std::optional<Rect> animationTarget;
    std::uint64_t animation = 0;
    /// Entering or leaving full screen is under way (a request in between is ignored).
    bool fullScreenTransition = false;
    /// Its place among the application windows of `order`, smaller nearer the front (they enter
    /// the order only at its front), and the place it is listed under among its application's
    /// focus candidates while it is one.
    std::int64_t stacking = 0;
    std::optional<std::int64_t> candidateStacking;
};

/// Registrations of one Accessibility observer.
struct ObserverRecord {
    Pid pid = 0;
    std::map<std::pair<ElementId, std::string>, std::weak_ptr<void>> registrations;
    bool sourceAdded = false;
    /// Hands a notification to the observer's callback (installed by the Accessibility layer).
    std::function<void(const ElementId& element, const std::string& name, const std::shared_ptr<void>& context)> deliver;
};

struct Desktop::Model {
    std::vector<DisplayState> displays;  // [0] is the primary display
    std::map<Pid, AppRecord> apps;
    std::vector<Pid> launchOrder;
    std::map<WindowNumber, WindowRecord> windows;
    std::deque<WindowNumber> order;  // front to back; levels are sorted at query time
    /// Per application, its windows that can take the focus (application windows on screen and
    /// not minimized) in stacking order: the next window to focus is found without walking past
    /// every minimized one. Kept by `syncFocusCandidate`.
    std::map<Pid, std::set<std::pair<std::int64_t, WindowNumber>>> focusCandidates;
    /// The stacking place of the window most recently brought to the front.
    std::int64_t frontStacking = 0;
    std::optional<Pid> frontmost;
    /// The frontmost application as other processes see it (see `Effects::publish`).
    std::optional<Pid> publishedFrontmost;
    /// The system refuses activation requests of programs (a person's clicks still activate).
    bool refusesActivationRequests = false;
    std::optional<DockSpec> dock;

    bool trusted = true;
    int prompts = 0;
    bool windowNumberLookup = true;
    bool mainConnection = true;
    bool managedDisplaySpaces = true;
    std::optional<std::optional<Value>> windowListOverride;
    std::vector<Value> extraRows;
    std::optional<std::optional<Value>> spacesOverride;
    std::uint64_t nextLaunch = 1;

    DisplayID nextDisplay = 1;
    SpaceID nextSpace = 1;
    Pid nextPid = 400;
    WindowNumber nextWindow = 100;
    std::uint64_t nextSerial = 1;
    std::uint64_t nextTabGroup = 1;

    std::vector<InstalledApplication> installed;
    /// The latest URLs opened (at most `Desktop::kOpenedURLRecord`), oldest first.
    std::deque<OpenedURL> opened;
    /// Who hears of the URLs opened (`Desktop::observeOpenings`), by their token's number.
    std::map<std::uint64_t, std::function<void(const UrlOpening&)>> openingObservers;
    std::uint64_t nextOpeningObserver = 1;
    bool reduceTransparency = false;

    /// The latest notifications posted (at most `Desktop::kNotificationRecord`), oldest first.
    std::deque<SystemNotification> posted;

    std::map<std::uint64_t, ObserverRecord> observers;
    std::uint64_t nextObserver = 1;
    /// The messaging timeout that elements without their own use (set on the system-wide element).
    double defaultTimeout = 6.0;
    /// The latest writes (at most `Desktop::kAXWriteRecord`), oldest first.
    std::deque<Desktop::AXWrite> writes;

    Pid ownPid = 0;
    Pid systemPid = 0;
};

struct Desktop::Effects {
    struct Item {
        bool isSystem = false;
        SystemNotification system;
        std::uint64_t observer = 0;
        ElementId registeredOn;
        ElementId element;
        std::string name;
        std::weak_ptr<void> context;
    };
    std::vector<Item> items;
    struct Later {
        double delay = 0;
        std::function<void()> task;  // runs on the main queue, without the lock
    };
    std::vector<Later> later;
    /// A later step of the model itself (an animation, a launch that finishes): runs on the main
    /// queue under the lock, and what it posts is delivered after it.
    struct Step {
        double delay = 0;
        std::function<void(Desktop::Model&, Desktop::Effects&)> step;
    };
    std::vector<Step> steps;
    /// Running-application state (hidden, frontmost, finished launching) changed: others see it
    /// once the main queue turns, before what was posted with it is delivered.
    bool publish = false;
    void after(double delay, std::function<void(Desktop::Model&, Desktop::Effects&)> step) {
        steps.push_back({delay, std::move(step)});
    }
};

namespace model {

using Model = Desktop::Model;
using Effects = Desktop::Effects;

bool sameOrBothAbsent(const std::optional<std::string>& a, const std::optional<std::string>& b);

DisplayState* findDisplay(Model& m, DisplayID id);
const DisplayState* findDisplay(const Model& m, DisplayID id);
/// The display showing (or holding) a Space.
DisplayState* displayOfSpace(Model& m, SpaceID space);
const DisplayState* displayOfSpace(const Model& m, SpaceID space);
/// Largest overlap, else nearest by distance between centres; null without displays.
const DisplayState* bestDisplay(const Model& m, Rect frame);
/// Recomputes the visible frames that follow their displays (menu bar and Dock).
void updateVisibleFrames(Model& m);

/// Where the system lets a window be. Every window (not one in full screen) keeps at least one
/// point of itself on some display, in both directions: a frame that would leave every display
/// is pulled back by the least distance until one point is on the nearest one. And its top edge
/// stays below the menu bar of the display under it: a top edge in or above a menu bar goes
/// down to the bar's bottom, unless another display lies directly above that spot (then the
/// window may cross into it). The frame is otherwise left as it is.
Rect placeableFrame(const Model& m, Rect frame);

AppRecord* findApp(Model& m, Pid pid);
const AppRecord* findApp(const Model& m, Pid pid);
WindowRecord* findWindow(Model& m, WindowNumber n);
const WindowRecord* findWindow(const Model& m, WindowNumber n);

/// A window number no window has.
WindowNumber allocateWindowNumber(Model& m);
/// A window that is no application's document window (a menu bar, a menu, a panel of the
/// program, a backdrop): a fresh number, no role, no buttons, on every Space. The caller adds it.
WindowRecord bareWindow(Model& m, WindowRecord::Kind kind, Pid pid);

bool isOnScreen(const Model& m, const WindowRecord& w);
/// Refreshes `onScreen` of every window.
void refreshOnScreen(Model& m);
/// Refreshes `onScreen` of a window that moved, was resized or changed Space, and of its tab
/// group, which follows it: nothing else such a change decides another window's visibility by.
void refreshOnScreen(Model& m, WindowRecord& changed);

ElementId appElement(Pid pid);
ElementId windowElement(const WindowRecord& w);

/// Posts a workspace or application notification in the application layer's notification
/// centres (defined there); called without the desktop's lock.
void postSystemNotification(const SystemNotification& notification);

/// Queues an Accessibility notification about `element` to every observer of the application
/// registered for it on that element or on the application element.
void emitAX(Model& m, Effects& fx, Pid pid, const ElementId& element, const std::string& name);
/// Queues an application-level notification (delivered with the application element, or with
/// `subject` for window creation).
void emitAppLevel(Model& m, Effects& fx, Pid pid, const std::string& name, std::optional<ElementId> subject = std::nullopt);
void postSystem(Model& m, Effects& fx, SystemNotification::Center center, std::string_view name, std::optional<Pid> pid);

/// Moves a window to the front of the order.
void bringToFront(Model& m, WindowNumber n);
/// Lists a window among its application's focus candidates, or takes it off the list, after its
/// visibility, minimized state or stacking place changed; `leaving`: before it goes.
void syncFocusCandidate(Model& m, WindowRecord& w, bool leaving = false);

/// Sets a window's origin as the application would (clamping when it keeps itself on a
/// display); posts "AXWindowMoved" when it changed. Updates the window's Space when it lands on
/// another display.
void applyOrigin(Model& m, Effects& fx, WindowRecord& w, Point origin);
/// The size the application would take for a request (limits, refusal to shrink, clamping).
Size constrainedSize(const Model& m, const WindowRecord& w, Size requested);
/// Sets the size now; posts "AXWindowResized" when it changed.
void applySizeNow(Model& m, Effects& fx, WindowRecord& w, Size size);

/// The application's focused window changes (focus notifications when it does).
void setFocusedWindow(Model& m, Effects& fx, AppRecord& app, std::optional<WindowNumber> n);
/// The application's frontmost ordinary window that can take focus.
std::optional<WindowNumber> nextFocusCandidate(const Model& m, Pid pid, std::optional<WindowNumber> excluding);

/// Hides or shows an application (its notifications; another application comes to the front
/// when the frontmost one hides).
void setHidden(Model& m, Effects& fx, AppRecord& app, bool hidden);
/// The application becomes frontmost (unhidden) and its main window comes to the front.
void activateApp(Model& m, Effects& fx, AppRecord& app);
/// Makes the running-application state visible to other processes (the main queue turned).
void publishRunningState(Model& m);
/// Picks another frontmost application after the frontmost one hid or quit.
void activateNextApp(Model& m, Effects& fx, Pid leaving);

/// Minimizes a window, or brings it back from the Dock (visible after `kDockRestoreSeconds`).
void setMinimizedNow(Model& m, Effects& fx, WindowRecord& w, bool minimized);
/// Starts entering or leaving full screen: a backdrop of the system shows over the display for
/// the transition, then the window takes (or gives back) its full-screen Space and frame.
void requestFullScreen(Model& m, Effects& fx, WindowRecord& w, bool fullScreen);
/// Enters or leaves full screen at once.
void setFullScreenNow(Model& m, Effects& fx, WindowRecord& w, bool fullScreen);
/// Keeps every tab of the window's group at its frame and Space.
void syncTabs(Model& m, const WindowRecord& w);
/// Selects a tab of a group: it alone of its group is shown, and it takes the focus.
void selectTabNow(Model& m, Effects& fx, WindowRecord& w);
/// Animates a frame change step by step (an application with the enhanced user interface on).
void animateFrame(Model& m, Effects& fx, WindowRecord& w, Rect target);
bool switchSpaceNow(Model& m, Effects& fx, DisplayState& d, SpaceID space);
void closeWindowNow(Model& m, Effects& fx, WindowNumber n);

}  // namespace model
}  // namespace platform::sim
