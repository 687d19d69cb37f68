// Construction of the window manager, its shared instance, and the pure queries and orderings
// over its state.

#include <algorithm>
#include <mutex>

#include "platform/appkit/Workspace.hpp"
#include "window_manager/StoredRecords.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/tracking/RuleDecisionRecords.hpp"

namespace sliverine {

namespace {

// The installed factories for the whole process. Both functions are read and written only while
// the mutex is held.
struct Factories {
    std::mutex mutex;
    DockPanelsFactory dock;
    DisplayOverlaysFactory overlays;
};

// A local static is built on first use, which C++ makes thread-safe, so a factory can be installed
// even during static initialization.
Factories& factories() {
    static Factories f;
    return f;
}

/// What the installed factory makes, else the recording stand-in.
template <class T, class StandIn>
std::shared_ptr<T> made(std::function<std::shared_ptr<T>()> Factories::*which) {
    // The function is copied under the lock but called after it is released. A factory that itself
    // installs or uses another factory would otherwise lock the same non-recursive mutex twice.
    std::function<std::shared_ptr<T>()> factory;
    {
        std::lock_guard lock(factories().mutex);
        factory = factories().*which;
    }
    if (factory) {
        if (auto made = factory()) return made;
    }
    return std::make_shared<StandIn>();
}

}  // namespace

// The constructor asks for the dock once, so a factory installed after a manager exists has no
// effect on that manager.
void WindowManager::installDockFactory(DockPanelsFactory factory) {
    std::lock_guard lock(factories().mutex);
    factories().dock = std::move(factory);
}

// Unlike the dock, overlays are asked for on each makeOverlays call: a new factory serves later
// overlays and leaves existing ones alone.
void WindowManager::installOverlaysFactory(DisplayOverlaysFactory factory) {
    std::lock_guard lock(factories().mutex);
    factories().overlays = std::move(factory);
}

std::shared_ptr<DisplayOverlays> WindowManager::makeOverlays() {
    return made<DisplayOverlays, RecordedOverlays>(&Factories::overlays);
}

// Adding and reading happen under one lock, so two threads that raise at once receive different
// numbers.
std::int64_t WindowManager::FocusGeneration::raise() {
    std::lock_guard guard(focusLock);
    return ++focusGeneration;
}

// A number returned by raise still equals this one only if nothing has raised it since.
std::int64_t WindowManager::FocusGeneration::current() {
    std::lock_guard guard(focusLock);
    return focusGeneration;
}

// ---- construction -----------------------------------------------------------------------------

std::shared_ptr<WindowManager> WindowManager::create(AppSettings& settings, std::shared_ptr<platform::Defaults> defaults) {
    return std::make_shared<WindowManager>(Token{}, settings, std::move(defaults));
}

// The parameter is moved into the member, so the body must go through this->defaults; the bare
// name would be the emptied parameter.
WindowManager::WindowManager(Token, AppSettings& settings, std::shared_ptr<platform::Defaults> defaults)
    : wideloomDock(made<DockPanels, RecordedDock>(&Factories::dock)),
      mover(WindowMover::create(defaults)),
      animator(Animator::create()),
      hotkeys(HotKeyManager::create()),
      eventTaps(EventTapMonitor::create()),
      focus(std::make_shared<FocusGeneration>()),
      settings(settings),
      defaults(std::move(defaults)),
      log(SLIVERINE_BUNDLE_ID, "windowManager") {
    // The workspace book: each selection and membership is read on its own; what cannot be read
    // is kept aside before the next save writes over it.
    if (auto text = storedRecordText(*this->defaults, kWorkspacesKey, log)) {
        auto decoded = WorkspaceBook::decode(*text);
        // Setting the raw text aside does not stop the load: whatever could be decoded is used
        // below in both cases.
        if (decoded.wholeUnreadable) {
            keepStoredValueAside(*this->defaults, kWorkspacesKey, log, "not a workspace book");
        } else if (!decoded.droppedEntries.empty()) {
            keepStoredValueAside(*this->defaults, kWorkspacesKey, log,
                                 std::to_string(decoded.droppedEntries.size()) + " entries left out");
        }
        workspaces = std::move(decoded.book);
    }
    // Values held in the workspace book win over the settings, which count only where the book has
    // none. This must follow the decoding above.
    workspacesEnabled = workspaces.enabled.value_or(settings.workspacesEnabled.get());
    workspaceCount = workspaces.configuredCount.value_or(settings.workspaceCount.get());

    if (auto text = storedRecordText(*this->defaults, kRuleDecisionsKey, log)) {
        auto decoded = decodeRuleDecisions(*text);
        // Handled like the workspace book: a damaged record is kept aside whole, while its
        // readable decisions still take effect.
        if (decoded.wholeUnreadable) {
            keepStoredValueAside(*this->defaults, kRuleDecisionsKey, log, "not a table of rule decisions");
        } else if (decoded.droppedEntries > 0) {
            keepStoredValueAside(*this->defaults, kRuleDecisionsKey, log,
                                 std::to_string(decoded.droppedEntries) + " decisions left out");
        }
        windowRuleDecisions = std::move(decoded.decisions);
    }
}

WindowManager::~WindowManager() = default;

// The first call creates the manager from the shared settings and standard defaults; later calls
// return the same one. It is held by a shared_ptr because weak_from_this, used by the queue
// helpers, works only for an object owned that way.
WindowManager& WindowManager::shared() {
    // Never released: nothing may outlive the process's last use of it.
    static platform::Once once;
    static std::shared_ptr<WindowManager>* instance = nullptr;
    once.run([] { instance = new std::shared_ptr<WindowManager>(create(AppSettings::shared(), platform::Defaults::standard())); });
    return **instance;
}

// ---- helpers ----------------------------------------------------------------------------------

platform::WorkItemRef WindowManager::afterOnMain(double delay, std::function<void(WindowManager&)> body) {
    // The waiting work holds only a weak reference, so it does not prolong the manager's life.
    // Once it runs, the lock keeps the manager alive until the body returns; if the manager is
    // gone, the body is skipped.
    return platform::mainQueue()->asyncAfter(delay, [weak = weak_from_this(), body = std::move(body)] {
        if (auto self = weak.lock()) body(*self);
    });
}

// The body runs in a later turn of the main queue even when called from there, so state may have
// changed by then.
void WindowManager::onMain(std::function<void(WindowManager&)> body) {
    platform::mainQueue()->async([weak = weak_from_this(), body = std::move(body)] {
        if (auto self = weak.lock()) body(*self);
    });
}

// ---- queries ------------------------------------------------------------------------------------

bool WindowManager::ownerStillMatches(const WindowRuleDecision& decision,
                                      const std::map<Pid, WindowRuleDecision::Owner>& owners) {
    // The process number only finds the entry; the whole owner must then be equal, because the
    // system can give the number of a finished process to a new one.
    auto it = owners.find(decision.owner.pid);
    return it != owners.end() && it->second == decision.owner;
}

// Works on its arguments alone and returns a filtered copy, so the caller decides when the live
// table is replaced.
std::map<WindowManager::WindowID, WindowRuleDecision> WindowManager::retainLiveRuleDecisions(
    const std::map<WindowID, WindowRuleDecision>& decisions, const std::map<Pid, WindowRuleDecision::Owner>& owners) {
    std::map<WindowID, WindowRuleDecision> kept;
    for (const auto& [id, decision] : decisions) {
        if (ownerStillMatches(decision, owners)) kept.emplace(id, decision);
    }
    return kept;
}

std::map<WindowManager::Pid, WindowRuleDecision::Owner> WindowManager::currentOwners() {
    std::map<Pid, WindowRuleDecision::Owner> owners;
    for (const auto& app : platform::Workspace::runningApplications()) {
        // A process number below 1 names no usable process, and such entries could otherwise
        // collide under one key.
        if (!app || app->processIdentifier() < 1) continue;
        owners[app->processIdentifier()] = {app->processIdentifier(), app->bundleIdentifier(), app->launchDate()};
    }
    return owners;
}

// An id without a tab target is not a tab being tracked and counts as visible.
std::set<WindowManager::WindowID> WindowManager::withoutHiddenTabs(const std::set<WindowID>& ids) const {
    std::set<WindowID> kept;
    for (auto id : ids) {
        auto it = tabTargets.find(id);
        if (it == tabTargets.end() || !it->second.hidden) kept.insert(id);
    }
    return kept;
}

// Narrows the ids to windows that may take the focus: known, not in the middle of a restore, and
// allowed to tile while on screen. Off-screen windows are not accepted here.
std::set<WindowManager::WindowID> WindowManager::focusCandidates(const std::set<WindowID>& ids,
                                                                 const std::set<WindowID>& onScreen) const {
    std::set<WindowID> kept;
    for (auto id : ids) {
        if (restoreInFlight.contains(id)) continue;
        auto it = windows.find(id);
        if (it == windows.end() || !ruleAllowsTiling(*it->second, onScreen, false)) continue;
        kept.insert(id);
    }
    return kept;
}

// Keeps the processes that already have an observer.
std::set<WindowManager::Pid> WindowManager::observedPIDs(const std::set<Pid>& pids) const {
    std::set<Pid> kept;
    for (auto pid : pids) {
        if (observers.contains(pid)) kept.insert(pid);
    }
    return kept;
}

// ---- orderings ------------------------------------------------------------------------------------

bool WindowManager::runningAppLaunchOrder(const platform::RunningApplication& a, const platform::RunningApplication& b) {
    // No launch date counts as the distant past.
    const auto& da = a.launchDate();
    const auto& db = b.launchDate();
    // For process 300 without a date and processes 200 and 100 launched at the same moment, the
    // order is 300, 100, 200.
    if (da != db) {
        if (!da) return true;
        if (!db) return false;
        return *da < *db;
    }
    // Breaks ties between equal dates and between two missing ones, so the order does not depend
    // on how the system listed the applications.
    return a.processIdentifier() < b.processIdentifier();
}

// Every element must be non-null, since the comparison dereferences both sides.
void WindowManager::runningAppOrder(std::vector<platform::RunningApplicationRef>& applications) {
    std::stable_sort(applications.begin(), applications.end(),
                     [](const auto& a, const auto& b) { return runningAppLaunchOrder(*a, *b); });
}

}  // namespace sliverine
