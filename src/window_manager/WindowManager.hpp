#pragma once
// The one long-lived controller that tiles other applications' windows: the tracked applications
// and windows, the per-display strips, the workspace bookkeeping, the refresh pipeline, focus,
// pointer, scroll and recovery state, and the components it drives.
//
// One class, one header, a .cpp per concern: tracking/ (life cycle, observation, refresh,
// displays), layout/ (layout pass, commands, focus, input), workspaces/ (workspaces, rules,
// automation). Fields are declared here once, grouped by concern; members are grouped by the
// concern that owns them.
//
// Threads: every field belongs to the main queue, except the focus generation, which the focus
// work on application queues reads (it lives in `focus`, behind its own lock). Work handed to an
// application queue goes through `mover->runOnAppQueue` and comes back to the main queue; every
// installed closure holds the manager weakly and does nothing once it is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Publisher.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/input/AppEvent.hpp"
#include "platform/runtime/Lock.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/Action.hpp"
#include "settings/AppSettings.hpp"
#include "settings/Bindings.hpp"
#include "settings/KeyCombo.hpp"
#include "settings/WindowRuleDecision.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/DisplayOrder.hpp"
#include "strip/DisplayStripKey.hpp"
#include "strip/SavedColumn.hpp"
#include "strip/SavedStrip.hpp"
#include "strip/Strip.hpp"
#include "strip/StripCanvas.hpp"
#include "system/Animator.hpp"
#include "system/AppObserver.hpp"
#include "system/EventTapMonitor.hpp"
#include "system/HotKeyManager.hpp"
#include "system/HoverFocus.hpp"
#include "system/KeyboardPointerFollow.hpp"
#include "system/ManagedWindow.hpp"
#include "system/ScrollSample.hpp"
#include "system/SwipeTracker.hpp"
#include "system/VelocityTracker.hpp"
#include "system/WindowMover.hpp"
#include "system/WindowSnapshot.hpp"
#include "window_manager/ChangeCounted.hpp"
#include "window_manager/DisplayOverlays.hpp"
#include "window_manager/DisplayState.hpp"
#include "window_manager/DockPanels.hpp"
#include "window_manager/StoredRecords.hpp"
#include "window_manager/layout/AutomationTransfer.hpp"
#include "window_manager/layout/StripGeometry.hpp"
#include "window_manager/tracking/OnScreenWindows.hpp"
#include "automation/AutomationResult.hpp"
#include "window_manager/workspaces/AutomationChecks.hpp"
#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace sliverine {

class StripFrameLayout;
struct ReconcilePass;

class WindowManager : public std::enable_shared_from_this<WindowManager> {
public:
    using DisplayState = sliverine::DisplayState;
    using WindowID = std::uint32_t;
    using Pid = std::int32_t;

    // ---- records -------------------------------------------------------------------------------

    /// One window of a tabbed column.
    struct TabTarget {
        /// Scope of the strip whose column holds the window as a tab.
        DisplayStripKey owner;
        /// An inactive tab that stays minimized.
        bool hidden = false;
        /// Media-clock time until which a tab being shown again counts as coming back.
        double revealingUntil = 0;
        /// Its minimized state must be read again (set on every target when management resumes).
        bool recheck = false;
        friend bool operator==(const TabTarget&, const TabTarget&) = default;
    };

    /// One window waiting to be admitted into a strip.
    struct RuleAdmission {
        ManagedWindowRef window;
        /// Its frame in the strip's canvas coordinates.
        platform::Rect frame;
        std::optional<DisplayStripKey> scope;
    };

    /// The picture of the strips before and after an automation command.
    struct AutomationLayout {
        struct Member {
            DisplayStripKey scope;
            std::int64_t index = 0;
            SavedColumn column;
            friend bool operator==(const Member&, const Member&) = default;
        };
        std::map<WindowID, Member> members;
        std::map<DisplayStripKey, double, DisplayStripKeyOrder> scroll;
        friend bool operator==(const AutomationLayout&, const AutomationLayout&) = default;
    };

    /// A running workspace switch or send. The manager holds the one that runs; the timeout and
    /// the hide completions hold it weakly and act only while it is still the one that runs.
    struct WorkspaceTransition {
        /// The display's key before the change (display, Space, workspace being left).
        DisplayStripKey scope;
        /// The workspace shown afterwards (a switch) or receiving the window (a send).
        std::int64_t destination = 1;
        /// The window being sent; none for a switch.
        std::optional<WindowID> sending;
        /// Where the pointer was (top-left screen coordinates) when a keyboard command started
        /// with mouse-follows-focus on; cleared once the pointer moves away.
        std::optional<platform::Point> pointerOrigin;
        /// The windows that leave the display.
        std::set<WindowID> windows;
        /// The leaving windows still to be hidden.
        WorkspaceHideBatch hides;
        /// The window whose un-minimizing asked for the switch; it gets the focus at commit.
        std::optional<WindowID> revealing;
        /// Called once when the transition ends (for a committed switch, by its confirmation).
        std::function<void(AutomationResult)> completion;
    };

    /// What one confirmation of a committed switch captured at its start, passed from pass to
    /// pass; `done` is shared by every pass and the deadline, so it answers once.
    struct WorkspaceConfirmation {
        std::weak_ptr<DisplayState> state;
        DisplayStripKey destination;
        /// Media-clock seconds.
        double deadline = 0;
        std::int64_t generation = 0;
        std::optional<WindowID> expectedFocus;
        std::set<WindowID> expected;
        std::function<void(AutomationResult)> completion;
        std::shared_ptr<bool> done;
    };

    /// The window of the latest focus request and until when it counts as pending.
    struct PendingFocus {
        WindowID id = 0;
        /// Media-clock seconds.
        double deadline = 0;
        friend bool operator==(const PendingFocus&, const PendingFocus&) = default;
    };

    /// The latest focus request and when it was made.
    struct FocusRequest {
        WindowID id = 0;
        double time = 0;
        friend bool operator==(const FocusRequest&, const FocusRequest&) = default;
    };

    /// The display state and the strip object that last held a window.
    struct LastStrip {
        std::string owner;
        std::weak_ptr<Strip> strip;
    };

    /// The focus generation with its lock: the one value application queues read. Raising it
    /// makes pending focus work stale.
    struct FocusGeneration {
        platform::Lock focusLock;
        std::int64_t focusGeneration = 0;
        /// Raises the generation under the lock; answers the new value.
        std::int64_t raise();
        std::int64_t current();
    };

    // ---- identity ------------------------------------------------------------------------------

    /// A manager over `settings` and `defaults`: reads the workspace book and the rule decisions,
    /// creates its components; starts nothing.
    static std::shared_ptr<WindowManager> create(AppSettings& settings, std::shared_ptr<platform::Defaults> defaults);
    /// The process-wide manager over the shared settings and the standard defaults, created on
    /// first use and never released.
    static WindowManager& shared();
    /// Where the manager gets its dock and each display's overlays; install before the first
    /// manager is created. Without one the recording stand-ins are used.
    static void installDockFactory(DockPanelsFactory factory);
    static void installOverlaysFactory(DisplayOverlaysFactory factory);
    /// A new overlay controller from the installed factory.
    static std::shared_ptr<DisplayOverlays> makeOverlays();

    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager();

    // ==== fields ==================================================================================

    // ---- life cycle and status
    /// Fired after changes the status item shows.
    std::function<void()> onStateChange;
    bool isRunning = false;

    // ---- applications and windows
    std::map<Pid, std::shared_ptr<AppObserver>> observers;
    /// Applications whose observer is being created or retried.
    std::set<Pid> trackingPIDs;
    /// Hashed, as it is looked up for every window on every layout pass; whoever lists it sorts.
    /// It counts its changes: while the count stands, a layout pass takes each window's record
    /// where the last pass found it.
    ChangeCounted<std::unordered_map<WindowID, ManagedWindowRef>> windows;
    /// How many times a tracked window's title has changed.
    std::uint64_t titleChanges = 0;
    /// Changes with every change of what the overlays label a tracked window with (its record
    /// added or dropped, its title changed): while it stands, a label written for a window still
    /// says what the window's record says.
    std::uint64_t windowLabelsStamp() const { return windows.changes() + titleChanges; }
    /// Sets a tracked window's title, counting the change when it is one; answers whether it was.
    bool setWindowTitle(ManagedWindow& window, std::optional<std::string> title);
    /// The windows of each application as its last scan listed them.
    std::map<Pid, std::vector<WindowID>> windowsByPID;

    // ---- the program's own dock
    const std::shared_ptr<DockPanels> wideloomDock;
    /// Per display, its visible frame before the dock's reservation.
    std::map<std::string, platform::Rect> dockAreas;
    std::map<WindowID, double> dockFocusTimes;
    std::optional<WindowID> dockFocusedWindow;
    std::map<std::string, std::vector<WindowID>> dockVisibleWindows;
    bool gestureStartedOnDock = false;
    std::optional<std::string> dockWheelDisplayID;
    std::optional<DisplayStripKey> dockWheelContext;

    // ---- rule decisions
    ChangeCounted<std::map<WindowID, WindowRuleDecision>> windowRuleDecisions;
    /// The windows whose rule decision does not tile them, ascending, as they stood at a change
    /// count of the decisions: reconciliation takes them again only after a change.
    struct FloatedDecisions {
        std::optional<std::uint64_t> changes;
        std::vector<WindowID> windows;
    };
    FloatedDecisions floatedDecisions;
    std::set<WindowID> undecidedWindows;

    // ---- recovery
    /// Windows whose frame this run has set.
    ChangeCounted<WindowSet> touched;
    /// Windows whose return to the screen failed or had nowhere to go.
    std::set<WindowID> needsRecovery;
    platform::TimerRef recoveryTimer;
    /// Windows with a return to the screen in progress, each with the mover token it was sent with.
    std::map<WindowID, std::uint64_t> restoreInFlight;
    std::set<WindowID> unrecoveredAtLaunch;
    /// What a stop left behind: the windows it brought back, and those it could not return (they
    /// are stored for the next start).
    struct StopReturns {
        std::size_t back = 0;
        std::size_t notReturned = 0;
    };
    /// Set when a stop completes.
    std::optional<StopReturns> lastStopReturns;
    bool tabRecoveryProbeInFlight = false;
    ChangeCounted<std::unordered_set<WindowID>> parkedTargets;
    std::unordered_map<WindowID, TabTarget> tabTargets;

    // ---- permission
    bool accessibilityAllowsManagement = true;

    // ---- displays
    /// One state per display id, plus one per span id.
    std::map<std::string, std::shared_ptr<DisplayState>> displays;
    std::vector<DisplayInfo> connectedDisplays;
    std::optional<std::string> activeSpanID;

    // ---- workspaces
    WorkspaceBook workspaces;
    bool workspacesEnabled = false;
    std::int64_t workspaceCount = 4;
    std::shared_ptr<WorkspaceTransition> workspaceTransition;
    std::set<WindowID> workspaceHides;
    std::set<WindowID> workspaceHidden;
    WorkspaceReveals workspaceReveals;
    std::optional<std::string> workspaceError;

    // ---- layout bookkeeping
    // Looked up for every window on every layout pass, so hashed; whoever lists them sorts first.
    ChangeCounted<std::unordered_map<WindowID, std::string>> windowDisplays;
    ChangeCounted<std::unordered_map<WindowID, LastStrip>> lastStrips;
    WindowTable<platform::Rect> layoutFrames;
    /// Where a layout pass found the record of the window of one placement in `windows`: the
    /// entry's value and the record, or nulls when the window is not tracked.
    struct FoundWindow {
        WindowID id = 0;
        const ManagedWindowRef* entry = nullptr;
        const ManagedWindow* window = nullptr;
    };
    /// What the last layout pass of a display state wrote to `touched`, `windowDisplays`,
    /// `lastStrips` and `parkedTargets`: the strip it laid out, the windows it recorded in the
    /// order it met them, each with whether it parked it, and the tables' change counts after.
    /// With them, where it found every placement's window, in placement order, and the change
    /// count of `windows` then: while that stands, the entries found are where they were.
    struct PassRecord {
        std::weak_ptr<Strip> strip;
        std::uint64_t touched = 0;
        std::uint64_t displays = 0;
        std::uint64_t strips = 0;
        std::uint64_t parked = 0;
        std::vector<std::pair<WindowID, bool>> windows;
        /// The storage of the record before, written over by the next pass.
        std::vector<std::pair<WindowID, bool>> spare;
        std::vector<FoundWindow> found;
        std::vector<FoundWindow> foundSpare;
        std::uint64_t windowsCount = 0;
    };
    /// By display state id.
    std::map<std::string, PassRecord> passRecords;
    /// While a layout pass refreshes its display's overlays: the windows it laid out, in the order
    /// of its frames, with their records where they have one (its record's `found`), so that the
    /// overlays' labels need not look them up. Null otherwise.
    const std::vector<FoundWindow>* laidOutWindows = nullptr;
    /// Meanwhile too: the column widths and positions the pass laid the frames out with, unless
    /// it laid out a carousel.
    const StripFrameLayout* laidOutColumns = nullptr;

    // ---- components
    const std::shared_ptr<WindowMover> mover;
    const std::shared_ptr<Animator> animator;
    const std::shared_ptr<HotKeyManager> hotkeys;
    const std::shared_ptr<EventTapMonitor> eventTaps;
    SwipeTracker swipe;
    VelocityTracker velocity{0.1};
    std::vector<platform::Subscription> cancellables;
    std::vector<platform::NotificationCenter::Observation> workspaceTokens;
    platform::TimerRef staleSwipeTimer;

    // ---- refresh pipeline
    std::set<Pid> dirtyPIDs;
    bool refreshAllPending = false;
    bool refreshScheduled = false;
    std::set<Pid> batchWaiting;
    /// Set when the first batch of a wait starts; a batch that merges into it keeps it.
    platform::WorkItemRef batchDeadline;
    bool reconcileScheduled = false;
    bool startupDone = false;
    std::set<Pid> startupPending;

    // ---- focus
    std::optional<PendingFocus> pendingFocus;
    std::int64_t actionGeneration = 0;
    /// The automation command in flight.
    std::optional<std::string> automationRequest;
    /// `focusLock` and `focusGeneration`, shared with the focus work on application queues.
    const std::shared_ptr<FocusGeneration> focus;
    std::optional<FocusRequest> lastFocusRequest;
    std::map<WindowID, double> supersededFocus;
    std::optional<WindowID> unknownFocusedWindow;
    std::optional<WindowID> actualFocusedWindow;
    std::optional<WindowID> reportedFocusedWindow;

    // ---- sizes
    std::map<WindowID, platform::Size> verifiedSizes;
    std::map<WindowID, double> minimumWidths;
    std::set<WindowID> minimumWidthChecks;

    // ---- external changes and saving
    std::map<WindowID, platform::WorkItemRef> externalChecks;
    std::map<WindowID, std::int64_t> reasserts;
    platform::WorkItemRef saveWork;

    // ---- pointer and drag
    bool mouseDown = false;
    bool mouseDragging = false;
    platform::Point pressPoint;
    std::optional<WindowID> pressWindow;
    std::set<WindowID> draggedWindows;
    std::set<WindowID> heldForDrag;

    // ---- scrolling
    bool interactiveScroll = false;

    // ---- hover and pointer following
    HoverFocus hoverFocus;
    platform::WorkItemRef hoverWork;
    KeyboardPointerFollow pointerFollow;
    bool isKeyboardNavigation = false;
    std::optional<WindowID> hoverFocusedWindow;

    // ---- menus
    std::map<Pid, std::int64_t> openMenus;
    bool ownMenuOpen = false;

    // ---- more scrolling
    std::optional<std::string> scrollingDisplayID;
    std::optional<std::string> gestureDisplayID;
    bool wheelScrollActive = false;
    double lastWheelStep = 0;
    double lastWheelEvent = 0;

    // ---- settings mirrors and modes
    bool lastCarouselMode = false;
    Bindings registeredBindings;
    double carouselSwipe = 0;
    bool carouselSwipeStepped = false;
    bool isPracticing = false;
    /// Pinned columns by scope storage text; loaded from "layout.pins" on first use.
    std::optional<std::map<std::string, std::vector<SavedColumn>>> scopedPins;
    /// The stored "layout.v2" as last read and what it decoded to: a save reads the stored layout
    /// before writing over it, and decodes it once as long as it has not changed.
    struct DecodedLayout {
        std::optional<std::string> text;
        bool notData = false;
        std::map<std::string, SavedStrip> entries;
        std::string unreadable;
    };
    std::optional<DecodedLayout> lastReadLayout;
    /// "layout.v2" as this program last wrote it, entry by entry: a save encodes again only the
    /// strips that changed, and while the database still holds this text it reads back only the
    /// entries it keeps rather than decoding the whole layout.
    struct WrittenLayoutEntry {
        /// The entry's JSON text.
        std::string text;
        /// The saved strip `text` encodes, and where the text of each of its columns ends in `text`.
        SavedStrip source;
        std::vector<std::size_t> columnEnds;
        /// Where the text of the remembered heights lies in `text`, when there are any.
        std::size_t heightsStart = 0;
        std::size_t heightsEnd = 0;
        /// `source` holds only numbers JSON can hold, so `text` reads back.
        bool finite = false;
        /// What `text` decodes to, once it was needed.
        std::optional<SavedStrip> read;
        /// `read` was found equal to `source`.
        bool readIsSource = false;
        /// The strip the full save took under this key was found equal to `source` and has not
        /// changed since.
        bool sourceTaken = false;
    };
    struct WrittenLayout {
        StoredRecordText stored;
        std::map<std::string, WrittenLayoutEntry> entries;
    };
    std::optional<WrittenLayout> writtenLayout;
    /// The saved form of each strip the last full save took, by scope storage text; the next one
    /// takes them over it.
    std::map<std::string, SavedStrip> takenStrips;
    StoredRecordMemo<std::map<std::uint32_t, WindowRuleDecision>> storedRuleDecisions;
    StoredRecordMemo<WorkspaceBook> storedWorkspaces;
    AppSettings& settings;
    const std::shared_ptr<platform::Defaults> defaults;
    /// Stiffness of every scroll and column spring: 420 × animationSpeed², set by start and by
    /// every settings change.
    double springStiffness = 420;

    // ==== stored keys =============================================================================

    static constexpr std::string_view kRuleDecisionsKey = "windowRuleDecisions.v1";
    static constexpr std::string_view kWorkspacesKey = "workspaces.v1";
    static constexpr std::string_view kLayoutKey = "layout.v2";
    /// The older per-Space saved strips, converted when read and removed by a save.
    static constexpr std::string_view kLegacyLayoutKey = "layout.v1";
    static constexpr std::string_view kPinsKey = "layout.pins";
    static constexpr std::string_view kUnrecoveredKey = "unrecovered.v1";

    // ==== construction, queries, orderings (tracking/Construction.cpp) ============================

    /// The decisions whose recorded owner is the current owner of its pid.
    static std::map<WindowID, WindowRuleDecision> retainLiveRuleDecisions(
        const std::map<WindowID, WindowRuleDecision>& decisions, const std::map<Pid, WindowRuleDecision::Owner>& owners);
    /// Whether a decision's owner is the current owner of its pid.
    static bool ownerStillMatches(const WindowRuleDecision& decision, const std::map<Pid, WindowRuleDecision::Owner>& owners);
    std::set<WindowID> withoutHiddenTabs(const std::set<WindowID>& ids) const;
    std::set<WindowID> focusCandidates(const std::set<WindowID>& ids, const std::set<WindowID>& onScreen) const;
    std::set<Pid> observedPIDs(const std::set<Pid>& pids) const;
    /// Launch date ascending (none as the distant past), then pid.
    static bool runningAppLaunchOrder(const platform::RunningApplication& a, const platform::RunningApplication& b);
    static void runningAppOrder(std::vector<platform::RunningApplicationRef>& applications);
    /// Left edge, then top edge, then window id.
    static bool admissionOrder(const RuleAdmission& a, const RuleAdmission& b);
    /// The owner of every running application, by pid.
    static std::map<Pid, WindowRuleDecision::Owner> currentOwners();

    // ==== life cycle (tracking/LifeCycle.cpp, StatusText.cpp, ListedWindowProbe.cpp) ==============

    void start();
    void finishStartup();
    /// Calls `completion` exactly once: at once when not running, else when the windows are back
    /// or 5.0 seconds after the stop began.
    void stop(std::function<void()> completion);
    void setAccessibilityAllowsManagement(bool allowed);
    void setManaging(bool on);
    void setPracticing(bool on);
    void retile();
    /// Running, the `enabled` setting on and Accessibility allowed.
    bool isManaging() const;
    /// Per-Space strips, then workspace strips, of every given state in table order.
    static std::vector<StripRef> allStrips(const std::map<std::string, std::shared_ptr<DisplayState>>& states);
    std::optional<std::int64_t> currentWorkspaceNumber();
    std::string statusText();
    static std::map<Pid, std::vector<WindowID>> groupWindowIDsByPID(const std::map<WindowID, Pid>& owners);
    /// Application queue: reads the listed windows of `ids` and places them through the mover.
    static void probeAppWindows(Pid pid, std::vector<WindowID> ids, platform::Group group,
                                std::weak_ptr<WindowManager> manager, std::function<bool()> proceed,
                                std::vector<DisplayInfo> displays, std::shared_ptr<std::set<WindowID>> placed);
    void placeProbedWindows(std::vector<WindowSnapshot> snapshots, Pid pid, platform::AXElement appElement,
                            platform::Group group, const std::function<bool()>& proceed,
                            const std::vector<DisplayInfo>& displays, const std::shared_ptr<std::set<WindowID>>& placed);

    // ==== wiring and settings reactions (tracking/Wiring.cpp, SettingsReaction.cpp) ===============

    void wireSwipe();
    void wireDock();
    void wireEventTaps();
    void addObservers();
    void subscribeSettings();
    void addWorkspaceObserver(std::string_view name, void (WindowManager::*handler)(platform::RunningApplicationRef));
    static platform::RunningApplicationRef runningApplication(const platform::Notification& notification);
    void appLaunched(platform::RunningApplicationRef application);
    void appTerminated(platform::RunningApplicationRef application);
    void appActivated(platform::RunningApplicationRef application);
    void appHiddenOrShown(platform::RunningApplicationRef application);
    void forgetApp(Pid pid);
    void observeApp(platform::RunningApplicationRef application, std::int64_t attempt);
    /// Refreshes the dock and every display's overlays now.
    void refreshAllOverlays();
    /// Asks for the dock and every display's overlays to be refreshed on the next main-queue turn:
    /// the asks of one turn make one refresh, and what a layout pass (or another refresh) has
    /// refreshed in the meantime is not refreshed again.
    void scheduleOverlayRefresh();
    void syncFocusWithFrontmostApp(bool reveal);
    void onBindingsChanged();
    void onEnabledChanged(bool enabled);
    void settingsChanged();
    void registerHotKeys();
    /// Application queue: the un-minimize check of a hidden tab.
    /// `token` is the mover's token for the window when the check began (none when it had none).
    static void recheckTabMinimized(std::weak_ptr<WindowManager> manager, ManagedWindowRef window, WindowID id,
                                    std::optional<std::uint64_t> token);
    void tabUnminimized(WindowID id, std::optional<std::uint64_t> token);

    // ==== application observation (tracking/Observation.cpp) ======================================

    static void createAppObserver(std::weak_ptr<WindowManager> manager, platform::RunningApplicationRef application,
                                  Pid pid, std::int64_t attempt);
    void appObserverReady(platform::RunningApplicationRef application, Pid pid, std::shared_ptr<AppObserver> observer,
                          std::int64_t attempt);
    void handleAccessibilityNotification(Pid pid, const std::string& name, const platform::AXElement& element);
    ManagedWindowRef trackedWindow(Pid pid, const platform::AXElement& element) const;
    void forgetWindow(WindowID id, bool keepMembership);
    void scheduleSave();
    void cancelHoverFocus();
    static void readWindowTitle(std::weak_ptr<WindowManager> manager, ManagedWindowRef window);
    void applyWindowTitle(WindowID id, std::optional<std::string> title);
    void revealHiddenWindow(const ManagedWindowRef& window);
    void scheduleExternalCheck(WindowID id);
    std::optional<WorkspaceBook::Membership> workspaceMembership(const ManagedWindow& window) const;
    bool isInHiddenWorkspace(const WorkspaceBook::Membership& membership) const;

    // ==== refresh pipeline (tracking/Refresh.cpp) =================================================

    /// Marks one application (or all, for none) and schedules one pass 0.08 s later.
    void scheduleRefresh(std::optional<Pid> pid = std::nullopt);
    void refreshPass();
    void refreshBatch(const std::set<Pid>& pids);
    void refreshApp(Pid pid);
    static void enumerateAppWindows(std::shared_ptr<AppObserver> observer, std::set<WindowID> independent,
                                    std::set<WindowID> tileable, std::set<WindowID> undecided, bool readFocus,
                                    std::weak_ptr<WindowManager> manager, Pid pid);
    void applyAppScan(const std::vector<WindowSnapshot>& snapshots, Pid pid, const std::shared_ptr<AppObserver>& observer,
                      std::optional<WindowID> focused);
    void refreshBatchDone(Pid pid);
    void batchDeadlineFired();
    void scheduleReconcile();
    void reconcileAfterRefresh();
    void reconcileAll();
    /// Writes the rule decisions and, while any display state exists, pins, strips and workspaces.
    void saveRuleDecisions();

    // ==== display states and lookups (tracking/DisplayLookups.cpp) ================================

    bool isManaged(const DisplayState& state) const;
    bool isDockActive() const;
    std::vector<std::shared_ptr<DisplayState>> activeDisplayStates() const;
    std::shared_ptr<DisplayState> displayStateForDisplayID(const std::string& displayID) const;
    std::shared_ptr<DisplayState> displayStateContaining(WindowID id) const;
    /// Every window `displayStateContaining` finds a state for, gathered in one pass over the
    /// strips for loops that would otherwise ask about each window.
    std::set<WindowID> windowsInCurrentStrips() const;
    std::shared_ptr<DisplayState> displayStateAt(platform::Point point) const;
    std::shared_ptr<DisplayState> targetDisplayState(bool preferPendingFocus) const;
    std::vector<DisplayInfo> memberDisplays(const DisplayState& state) const;
    std::map<std::string, DisplayStripKey> memberStripKeys(const DisplayState& state) const;
    std::map<std::string, platform::Rect> memberVisibleFrames(const DisplayState& state) const;
    StripCanvas layoutMetricsFor(const DisplayState& state, const std::optional<std::vector<DisplayInfo>>& members = std::nullopt) const;
    /// The strip of a key, created (and primed from the saved layout and pins) when missing.
    StripRef stripFor(const DisplayStripKey& key, DisplayState& state);

    // ==== workspaces (workspaces/WorkspaceBookStore.cpp, WorkspaceSwitch.cpp) ==========================

    void saveWorkspaces();
    /// The first reason a command on automation's behalf cannot run now, none when it can
    /// (workspaces/AutomationReadiness.cpp).
    std::optional<AutomationResult> automationReadiness() const;
    /// Applies the current app rules again to the open windows of the shown strips
    /// (workspaces/ApplyRulesNow.cpp): answers how many windows got their rule anew, none when the
    /// manager cannot do it now (paused, starting, practising, a drag or an interactive scroll, a
    /// display whose Space is not reconciled yet).
    std::optional<std::int64_t> applyRulesNow();
    void abortWorkspaceTransition(bool refocus);
    void switchWorkspaceToRevealWindow(std::int64_t workspace, const std::shared_ptr<DisplayState>& state,
                                       const ManagedWindowRef& window);
    /// The workspace switch run for automation; `window`, when given, gets the focus at commit.
    /// `completion` gets the result once, at once for a switch that does not start.
    void switchWorkspaceForAutomation(std::int64_t number, WorkspaceCommandKind kind, std::shared_ptr<DisplayState> state,
                                      std::optional<WindowID> window, std::function<void(AutomationResult)> completion);

    // ==== automation's confirmed commands (workspaces/AutomationRun.cpp, AutomationConfirmation.cpp) ==

    /// What a confirmation carries from pass to pass (workspaces/AutomationRun.hpp).
    struct AutomationCheck;
    /// The confirmed execution of an ordinary command for automation.
    void runAutomationAction(Action action, const std::string& token, std::function<void(AutomationResult)> completion);
    /// The managed strips' windows by scope, column index and column, and their scroll targets.
    AutomationLayout makeAutomationLayout() const;
    /// Where the last layout pass put a window of a scope; none when it placed it nowhere.
    std::optional<AutomationPlacement> expectedAutomationPlacement(WindowID window, const DisplayStripKey& scope) const;
    bool windowBelongsToFrontmostApp(WindowID window) const;
    void confirmAutomation(const std::shared_ptr<const AutomationCheck>& check);
    void evaluateAutomationChecks(const std::shared_ptr<const AutomationCheck>& check, const AutomationLayout& pass,
                                  const std::vector<std::pair<WindowID, AutomationPlacement>>& items, bool probesPassed);

    // ==== automation entries (tracking/AutomationEntries.cpp) =====================================

    /// A URL command: every result goes to `finish` with the command and its deadline (media-clock
    /// seconds), on the main queue. `finish` holds the application delegate weakly.
    void runLinkCommand(Action action, std::function<void(AutomationResult, Action, double)> finish, double deadline);
    /// A command-port request: `completion` gets exactly one result, on the main queue.
    void runPortCommand(Action action, std::function<void(AutomationResult)> completion);
    /// Delivers `result` and ends the request when `token` is still the one in flight; drops it
    /// otherwise.
    void finishAutomationRequest(AutomationResult result, const std::string& token,
                                 const std::function<void(AutomationResult)>& deliver);
    /// The checks and hand-over both entries share.
    void runAutomationCommand(Action action, const std::function<void(AutomationResult)>& deliver);

    // ==== display rebuild and Space changes (tracking/DisplayRebuild.cpp, SpaceChanges.cpp) ======

    std::shared_ptr<DisplayState> makeDisplayState(const DisplayInfo& info);
    void rebuildDisplays(const std::vector<DisplayInfo>& displays, const std::map<std::string, SpaceInfo>& spaces);
    void reconcileDisplays(const std::map<std::string, SpaceInfo>& spaces, bool force);
    void activeSpaceChanged(platform::RunningApplicationRef application);
    void screensChanged();
    /// Replace a state's display (and span members) and rescale remembered heights to the new
    /// usable height; saved strips of the display are rescaled into `pendingLayout`, loaded on
    /// first need.
    void updateDisplayInfo(DisplayState& state, std::optional<std::map<std::string, SavedStrip>>& pendingLayout,
                           const DisplayInfo& info);
    void updateSpanInfo(DisplayState& state, std::optional<std::map<std::string, SavedStrip>>& pendingLayout,
                        const DisplayInfo& info, const std::vector<DisplayInfo>& members);
    void releaseWindowState(WindowID id);
    void endWheelScroll(bool settle);

    // ==== saved layouts and pins (tracking/SavedLayouts.cpp, SpanSplit.cpp, SpanRestore.cpp) ====

    /// The saved strips by scope storage text, read fresh, with the older per-Space entries
    /// converted while the primary display is connected.
    std::map<std::string, SavedStrip> savedLayout();
    /// The saved layout with the entries of `fresh` put in place of the stored ones.
    std::map<std::string, SavedStrip> savedLayoutWith(std::map<std::string, SavedStrip> fresh);
    void saveLayout(std::map<std::string, SavedStrip> layout);
    /// The full save's part for the strips: takes every reconciled strip's saved form, brings the
    /// pins up to date and saves the layout with those strips in place of the stored ones.
    void saveStrips();
    /// Saves `takenStrips` over the layout this program last wrote, when the database still holds
    /// it whole and no older layout waits to be converted; false when the stored layout has to be
    /// read. The strips of `untouched` are the same as at the last save.
    bool saveTakenStripsOverWritten(const std::set<std::string_view>& untouched);
    std::optional<std::map<std::string, SavedStrip>> keptWrittenEntries(const std::map<std::string, SavedStrip>& fresh);
    /// Whether the database holds the layout this program last wrote, every entry of it readable.
    bool writtenLayoutStoredWhole() const;
    /// The saved form of each strip a save has taken already.
    using StripSnapshots = std::unordered_map<const Strip*, const SavedStrip*>;
    /// Brings the stored pins up to date with the reconciled strips; writes only a change. A
    /// strip found in `taken` is not snapshotted again.
    void savePins(const StripSnapshots* taken = nullptr);
    /// Writes a whole pins table under "layout.pins" (the cache is the caller's).
    void storePins(const std::map<std::string, std::vector<SavedColumn>>& pins);
    /// The pinned columns by scope, read on first use.
    const std::map<std::string, std::vector<SavedColumn>>& loadedScopedPins();
    /// Splits the saved strip of a span over its member displays, once per span and Space.
    void assignWindowsFromSavedLayout(const std::vector<DisplayInfo>& managed, const std::map<std::string, SpaceInfo>& spaces);
    /// Builds the span's saved strip from its members' saved strips (in place).
    void restoreSpanStrip(std::map<std::string, SavedStrip>& layout);
    /// Metrics of one display area with the gaps from the settings, for carrying remembered
    /// heights between displays.
    LayoutMetrics heightMetrics(const platform::Rect& area) const;
    /// The window's laid-out frame, else its entry of `fallback`.
    std::optional<platform::Rect> expectedFrame(WindowID id, const std::map<WindowID, platform::Rect>& fallback) const;

    // ==== workspace settings (tracking/WorkspaceSettings.cpp) =====================================

    void applyWorkspaceSettings();

    // ==== recovery (tracking/Recovery.cpp, TabRecovery.cpp) =======================================

    /// The windows stored under "unrecovered.v1" and those recorded as minimized tabs.
    std::set<WindowID> loadPendingWindowIDs();
    /// Brings back the given windows that were parked or minimized; `completion` (may be empty)
    /// runs on the main queue when every return started has answered, at once when none started.
    void recoverParkedWindows(const std::set<WindowID>& ids, std::function<void()> completion);
    void recoveryAttemptFinished(WindowMover::PlaceResult result, WindowID id, std::uint64_t token,
                                 const std::shared_ptr<std::int64_t>& started,
                                 const std::shared_ptr<std::function<void()>>& completion);
    void startRecoveryTimer();
    void recoveryTimerTick();
    /// Takes windows out of `unrecoveredAtLaunch` and the stored list.
    void markWindowsRecovered(const std::set<WindowID>& ids);
    /// Cancels the mover's work and brings every touched, retried and earlier-run window back;
    /// `completion` runs on the main queue once they answered and the queues drained.
    void restoreManagedWindows(std::function<void()> completion);
    /// Runs once per stop (the flag): records what is still not back, then completes.
    void finishShutdown(const std::shared_ptr<bool>& finished, std::function<void()> completion);
    /// Tracked, or listed by the window server (the query for that window alone).
    bool windowStillExists(WindowID id) const;
    /// The windows a stop must bring back that still exist: touched, retried, and left behind by
    /// an earlier run.
    std::set<WindowID> windowsToReturn() const;
    /// After each reconcile: drops gone tabs of an earlier run, probes for the others, and
    /// returns the earlier run's tracked windows that no strip places.
    void saveMinimizedTabs();
    void tabRecoveryFinished(const std::set<WindowID>& back);
    void recoverMinimizedTabs(const std::set<WindowID>& ids, std::function<bool()> proceed,
                              std::function<void(std::set<WindowID>)> completion);
    /// The pid each pending window may be brought back through: a recorded tab's pid while it
    /// runs and the window server lists the window under it or not at all, else the listed
    /// owner; never this process.
    static std::map<WindowID, Pid> ownersOfPendingWindows(const std::set<WindowID>& ids, const std::map<WindowID, Pid>& live,
                                                          const std::map<WindowID, Pid>& saved, const std::set<Pid>& running,
                                                          Pid ownPid);
    std::set<WindowID> staleMinimizedTabs(const std::set<WindowID>& ids, const std::map<WindowID, Pid>& recorded) const;
    std::set<WindowID> trackedWindowIDs(const std::set<WindowID>& ids) const;
    /// The windows of the current strips of the managed connected displays.
    std::set<WindowID> windowsInManagedStrips() const;

    // ==== reconciliation (tracking/Reconcile.cpp, Admission.cpp, ExternalChanges.cpp, DropSettling.cpp,
    //      workspaces/WorkspaceHides.cpp, workspaces/WorkspaceReveals.cpp) =========================

    /// Brings the state's current strip in line with the tracked windows: drops the windows that
    /// left, folds saved layouts and pins back in and admits the new windows.
    void reconcileStrip(DisplayState& state, const OnScreenWindows& onScreen);
    /// The same as one of the strips of a pass over every display: what the pass learnt of the
    /// tracked windows and the rule decisions is reused.
    void reconcileStrip(DisplayState& state, const OnScreenWindows& onScreen, ReconcilePass& pass);
    /// Whether the strip's saved layout, not yet put back, names a window that the program is
    /// bringing back on screen (`restoreInFlight`) and that waits to be shown in `key`
    /// (`workspaceReveals`).
    bool awaitsReturningWindows(const Strip& strip, const DisplayStripKey& key) const;
    /// Minimizes the visible windows of workspaces that are not shown.
    void assignSnapshotWindows(const OnScreenWindows& onScreen);
    /// The window qualifies for a strip and neither its rule nor the user floats it.
    bool ruleAllowsTiling(const ManagedWindow& window, const OnScreenWindows& onScreen, bool acceptOffScreen) const;
    /// The strip key a screen frame admitted to `state` is meant for.
    std::optional<DisplayStripKey> stripKeyForFrame(const DisplayState& state, const platform::Rect& frame) const;
    /// Inserts the admissions into the strip by their rules, in the given order.
    void admitWindows(const std::vector<RuleAdmission>& admissions, DisplayState& state, Strip& strip,
                      const LayoutMetrics& metrics, bool stripWasEmpty, bool readmit);
    /// Takes the admitted windows out of their columns and admits them again, rules applied anew.
    void readmitWindows(std::vector<RuleAdmission> admissions, Strip& strip, DisplayState& state,
                        const LayoutMetrics& metrics, std::optional<WindowID> focus);
    /// The height the window had in the strip that last placed it, carried to `state`'s metrics.
    std::optional<double> carriedPreferredHeight(WindowID id, const DisplayState& state, const Strip& strip) const;
    /// While workspaces are on: the strip's tracked windows become members of `key`.
    void recordWorkspaceMembership(const Strip& strip, const DisplayStripKey& key);
    /// The windows' next frames are sent again even when the mover applied them already.
    void forgetAppliedFrames(const std::vector<WindowID>& ids);
    /// Whether the mover records the window as one of its minimized tabs (takes its lock).
    bool isRecordedMinimizedTab(const ManagedWindow& window) const;
    /// The end of a hidden workspace's minimize of a window; `membership` is the one it started with.
    void finishWorkspaceHide(WindowID id, const std::optional<WorkspaceBook::Membership>& membership,
                             HideOutcome outcome);
    /// Takes a window out of the workspace scheme and out of every strip.
    void releaseWorkspaceWindow(WindowID id);
    void runExternalCheck(WindowID id);
    /// Application queue: reads the window's frame (none when unreadable or not finite) and checks
    /// it on the main queue.
    static void readExternalFrame(const ManagedWindowRef& window, const std::weak_ptr<WindowManager>& manager,
                                  WindowID id, platform::Rect expected);
    /// `expected` is the frame the mover had applied when the check began.
    void checkExternalFrame(WindowID id, std::optional<platform::Rect> actual, platform::Rect expected);
    /// Where the layout now puts the window, in canvas coordinates; none when it does not.
    std::optional<platform::Rect> laidOutCanvasFrame(DisplayState& state, WindowID id);
    /// Takes the window out of every strip so that the next reconciliation admits it on `display`.
    void handOffWindowToDisplay(WindowID id, DisplayState& from, const DisplayInfo& display, platform::Rect frame);
    /// Application queue: reads a dropped window's frame (none when unreadable or not finite) and
    /// places it on the main queue.
    static void readDroppedWindowFrame(const ManagedWindowRef& window, const std::weak_ptr<WindowManager>& manager,
                                       WindowID id);
    void placeDroppedWindow(WindowID id, std::optional<platform::Rect> frame);
    /// Moves the column at `index` to the slot under the centre of `dropped` (canvas coordinates),
    /// gliding from there when animations are on.
    void dropColumnAtCentre(DisplayState& state, Strip& strip, std::int64_t index, const StripGeometry& geometry,
                            const platform::Rect& dropped);
    /// Releases a dragged window to the layout.
    void finishDroppedWindow(WindowID id);

    // ==== strip geometry (layout/StripGeometry.cpp) =================================================

    /// The geometry of the state's current strip (created when missing).
    StripGeometry stripGeometry(DisplayState& state);
    LayoutMetrics makeLayoutMetrics(const StripCanvas& canvas) const;
    /// Where the window will be once the strip rests, clipped to its display's visible frame; none
    /// when it will not show.
    std::optional<platform::Rect> onScreenFrame(DisplayState& state, WindowID id);

    // ==== animation tick and springs (layout/AnimationTick.cpp) =====================================

    /// One display-link tick: steps every spring of every managed display, lays them out and
    /// refreshes the dock. True while anything still moves.
    bool animationTick(double elapsed);
    void startAnimatorIfManaged();
    /// The completion of a pause's return of the windows: the dock, then the focus, while the
    /// manager exists.
    std::function<void()> refreshDockAndFocus();

    // ==== revealing the focused column (layout/Reveal.cpp) ==========================================

    void revealFocusedColumn(DisplayState& state, bool animated, bool force);
    void scrollStripTo(DisplayState& state, double target, bool animated);

    // ==== layout pass (layout/LayoutPass.cpp) =======================================================

    void layoutDisplay(const std::shared_ptr<DisplayState>& state);
    /// The completion of an inactive tab's minimize that did not hide it as the mover's own.
    static void tabHideFinished(const std::weak_ptr<WindowManager>& manager, const std::weak_ptr<DisplayState>& state,
                                const std::weak_ptr<Strip>& strip, WindowID id, const DisplayStripKey& key);

    // ==== animated strip changes (layout/AnimatedChanges.cpp) =======================================

    /// Runs `change` on the state's current strip; the columns that moved slide from where they were.
    void changeStripAnimated(DisplayState& state, const std::function<void()>& change);
    void moveColumnAnimated(DisplayState& state, Strip& strip, std::int64_t index);
    /// The proportion clamped to 0.1 … 1.0.
    void setColumnProportionAnimated(DisplayState& state, Column& column, double proportion);
    void setColumnProportionUnclampedAnimated(DisplayState& state, Column& column, double proportion);
    /// The proportion that gives the column `width` canvas points, within 0.05 … 1.0.
    void adoptColumnWidthAnimated(DisplayState& state, Column& column, const LayoutMetrics& metrics, double width);
    void moveWindowInStackAnimated(DisplayState& state, Strip& strip, Action action);
    /// Moves the focused column's active window out into a column of its own, after its column for
    /// `popOut`, before it for `popOutLeft`.
    void expelWindowAnimated(DisplayState& state, Strip& strip, Action action);
    /// `place` must index `visualOrder`.
    void consumeIntoColumnAnimated(DisplayState& state, Strip& strip, const std::vector<std::int64_t>& visualOrder,
                                   std::int64_t place, const LayoutMetrics& metrics);
    void splitOverfullStacksAnimated(DisplayState& state, Strip& strip, const LayoutMetrics& metrics);
    void refitStripAnimated(DisplayState& state);
    void reorderColumnAnimated(bool& moved, DisplayState& state, Strip& strip, WindowID id, MinimapDropTarget target);
    /// `place` must index the geometry's scrolling indices.
    void dropColumnAnimated(DisplayState& state, Strip& strip, std::int64_t columnIndex, const StripGeometry& geometry,
                            std::int64_t place);
    void removeWindowAnimated(DisplayState& state, Strip& strip, WindowID id);

    // ==== verified sizes and learned minimum widths (layout/VerifiedSizes.cpp) ======================

    void recordVerifiedSize(WindowID id, platform::Size requested, platform::Size actual);
    void learnMinimumWidth(WindowID id, platform::Size requested, platform::Size actual);
    void scheduleMinimumWidthProbe(WindowID id, double width, double height);
    static void minimumWidthProbeFired(const std::weak_ptr<WindowManager>& manager, WindowID id,
                                       const ManagedWindowRef& window, double width, double height);
    bool isMinimumWidthProbeCurrent(WindowID id, const ManagedWindowRef& window, double width, double height) const;
    /// Application queue: reads the window's frame, then applies the probe on the main queue.
    static void readProbedWindowSize(const std::weak_ptr<WindowManager>& manager, WindowID id,
                                     const ManagedWindowRef& window, double width, double height);
    /// `measured` is none when the frame was unreadable.
    void applyMinimumWidthProbe(WindowID id, const ManagedWindowRef& window, double width, double height,
                                std::optional<double> measured);
    /// The verified sizes in canvas units.
    std::map<WindowID, platform::Size> verifiedSizesForLayout(const StripCanvas& canvas) const;
    void publishShortcutFailures(const HotKeyFailures& failures);

    // ==== focus, input (layout/FocusRequests.cpp and its neighbours) ====================================

    void swipeBegan();
    void swipeMoved(double delta);
    void endInteractiveScroll();
    void staleSwipeTick();
    void handleGestureEvent(const platform::AppEvent& event);
    void handleMouseButton(bool down, platform::Point point, WindowID window);
    void handleMouseDragged(platform::Point point);
    void handlePointerMoved(platform::Point point, WindowID window);
    void handleModifierScroll(const ScrollSample& sample);
    void updateScrollInterception();
    void reconcileFocusedWindow(std::optional<WindowID> id, Pid pid, bool reveal);
    static void readFrontmostFocusedWindow(std::shared_ptr<AppObserver> observer, std::weak_ptr<WindowManager> manager,
                                           Pid pid, bool reveal);
    void ownMenuBegan();
    void ownMenuEnded();
    /// Asks the window's application to focus it; `followPointer` asks for mouse-follows-focus
    /// even when no keyboard navigation is running.
    void focusWindow(WindowID id, bool followPointer);
    /// Focuses the column at `index` (clamped) of the display's current strip.
    void focusColumn(std::int64_t index, const std::shared_ptr<DisplayState>& state);
    /// The physical display the window lies on, for a display state that may span several.
    DisplayInfo locateWindow(WindowID id, const DisplayState& state) const;
    /// Settles the windows a pointer drag moved or resized, once the button is up.
    void settleDraggedWindows(std::set<WindowID> dragged);

    // ==== commands (layout/Dispatcher.cpp, StripActions.cpp, OverlayCallbacks.cpp) ==================

    /// The one entry of every command: hot keys (`combo` is the key that fired), the status menu
    /// and automation (a zero `combo`, `fromMenuOrAutomation`). Answers what a move-to-display
    /// command moved, none for every other command and whenever the command was dropped.
    std::optional<AutomationTransfer> performAction(Action action, KeyCombo combo, bool fromMenuOrAutomation);
    /// Shows the width indicator for the focused column of the display's current strip.
    void announceColumnWidth(DisplayState& state);
    /// Keeps the target display's minimap shown: while the key's modifiers stay held (at least
    /// 0.5 s), else 1.5 s.
    void requestMinimap(KeyCombo combo, bool fromMenuOrAutomation);
    /// Carries out one strip command on the display; `crossDisplayEdges` lets `focusLeft` and
    /// `focusRight` continue on the neighbouring display at the strip's ends.
    void performStripAction(Action action, const std::shared_ptr<DisplayState>& state, bool crossDisplayEdges);
    void moveFocusedColumn(std::int64_t index, const std::shared_ptr<DisplayState>& state);
    void setColumnProportion(const std::shared_ptr<DisplayState>& state, double proportion);
    void edgeArrowClicked(EdgeSide side, const std::shared_ptr<DisplayState>& state);
    /// Makes the window the active one of its column and focuses that column.
    void focusWindowInStrip(WindowID id, const std::shared_ptr<DisplayState>& state);
    /// Moves the dragged window's column before or after the target window's column.
    void reorderFromMinimap(WindowID id, MinimapDropTarget target, const std::shared_ptr<DisplayState>& state);
    /// Shows a window of a tabbed column and focuses it.
    void activateWindowInColumn(WindowID id, const std::shared_ptr<DisplayState>& state);

    // ==== display actions (layout/DisplayActions.cpp) ===============================================

    /// Focuses a window on another display; from `start` when given (a strip end), else from the
    /// command's target display.
    void focusAdjacentDisplay(const DisplayTarget& target, std::shared_ptr<DisplayState> start);
    /// Moves the focused window into another display's strip as a new column.
    std::optional<AutomationTransfer> moveToDisplay(const DisplayTarget& target);
    bool canTakeDisplayFocus(WindowID id, const std::set<WindowID>& onScreen) const;
    /// The connected displays a display action may aim at, in connection order.
    std::vector<DisplayInfo> displayActionCandidates() const;
    std::optional<DisplayInfo> firstTargetDisplay(const std::string& anchorID, const DisplayTarget& target) const;
    /// The physical display an action on `state` starts from.
    DisplayInfo actionAnchorDisplay(DisplayState& state) const;
    /// The window that should get the focus on a display, among `allowed`.
    std::optional<WindowID> displayFocusCandidate(const std::string& displayID, std::set<WindowID> allowed);
    std::optional<std::pair<DisplayInfo, WindowID>> firstFocusableTargetDisplay(const std::string& anchorID,
                                                                              const DisplayTarget& target,
                                                                              const std::set<WindowID>& allowed);

    // ==== float toggle (layout/FloatToggle.cpp) ======================================================

    /// Floats the frontmost application's focused window, or tiles it again when it floats.
    void toggleFloat();
    /// Application queue: reads the focused window's number and hands it to the main queue.
    static void readFocusedWindowForFloat(std::shared_ptr<AppObserver> observer, std::weak_ptr<WindowManager> manager);
    void applyFloatToggle(WindowID id);

    // ==== workspace switch (workspaces/WorkspaceSwitch.cpp) ============================================

    /// Switches the display (`state`, else the command's target display) to a workspace, steps
    /// relative to the current one, or sends the focused window there.
    void switchWorkspace(std::int64_t number, WorkspaceCommandKind kind, std::shared_ptr<DisplayState> state,
                         bool keyboard);
    /// The one start of every switch and send. An early stop changes nothing and hands its reason
    /// (the readiness result or `noChange`) to `completion`.
    void startWorkspaceTransition(std::int64_t number, WorkspaceCommandKind kind, std::shared_ptr<DisplayState> state,
                                  bool keyboard, std::optional<WindowID> revealing,
                                  std::function<void(AutomationResult)> completion);
    /// The end of one hide of the running transition.
    void workspaceHideCompleted(HideOutcome outcome, WindowID id, const std::weak_ptr<DisplayState>& state,
                                const std::weak_ptr<WorkspaceTransition>& transition);
    void workspaceTransitionTimedOut(const std::weak_ptr<WorkspaceTransition>& transition);
    void commitWorkspaceTransition(const std::shared_ptr<WorkspaceTransition>& transition,
                                   const std::shared_ptr<DisplayState>& state);
    void commitWorkspaceSwitch(const std::shared_ptr<WorkspaceTransition>& transition,
                               const std::shared_ptr<DisplayState>& state);
    void commitWorkspaceSend(const std::shared_ptr<WorkspaceTransition>& transition,
                             const std::shared_ptr<DisplayState>& state);
    /// Builds a strip that still waits for its saved layout from the windows of that layout
    /// that are open, in no strip and members of `key`.
    void restoreStripForSend(Strip& strip, const DisplayStripKey& key);
    /// Reads back what the applications show after a committed switch (workspaces/WorkspaceConfirmation.cpp).
    void beginWorkspaceConfirmation(const std::shared_ptr<DisplayState>& state, const DisplayStripKey& destination,
                                    std::function<void(AutomationResult)> completion);
    void verifyWorkspaceTransition(const WorkspaceConfirmation& confirmation);
    void evaluateWorkspaceChecks(const WorkspaceConfirmation& confirmation, bool passed,
                                 const std::set<WindowID>& probeSet);
    void finishWorkspaceConfirmation(AutomationResult result, const WorkspaceConfirmation& confirmation);
    std::set<WindowID> confirmationWindows(const DisplayState& state) const;
    /// An expected window left the shown strip but is still open.
    bool lostExpectedWindow(const WorkspaceConfirmation& confirmation, const std::set<WindowID>& current) const;
    /// A window the running transition still hides is gone: it counts as hidden.
    void workspaceWindowGone(WindowID id);
    /// Shows "Sliverine could not confirm the workspace change." in the status menu.
    void setWorkspaceError();

    // ==== focus requests, hover, scrolling and pointer (layout/FocusRequests.cpp, HoverFocusing.cpp,
    //      InteractiveScroll.cpp, PointerInput.cpp) ================================================

    /// Application queue: the steps of one focus request, each stopping once the generation moved
    /// on or the manager is gone (asked with `expired`, never held here).
    static void performFocus(const std::weak_ptr<WindowManager>& manager, const std::shared_ptr<FocusGeneration>& focus,
                             const std::weak_ptr<WindowMover>& mover, std::int64_t generation,
                             const ManagedWindowRef& window, bool confirm, WindowID id);
    /// Any thread.
    bool isFocusGenerationCurrent(std::int64_t generation) const;
    /// The main-queue end of a confirmed request.
    void reconcileIfFocused(std::int64_t generation, WindowID id, Pid pid);
    /// A replaced request's window stays remembered while younger than 1.5 s.
    static bool isRecentSupersededFocus(double time, double now);
    /// The window is one a running workspace switch is still hiding.
    bool isTransitionWindow(WindowID id) const;
    /// Moves the pointer to the window's centre when mouse-follows-focus applies.
    void warpPointerToFocus(WindowID id, DisplayState& state);
    /// Where mouse-follows-focus puts the pointer: the frame's centre in whole points, halves
    /// away from zero.
    static platform::Point focusWarpTarget(const platform::Rect& frame);

    /// What keeps focus-follows-mouse quiet; it may act only when `allowsHover`.
    struct InteractionStatus {
        bool hoverEnabled = false;
        bool managing = false;
        bool busy = false;
        bool animating = false;
        bool practicing = false;
        bool carousel = false;
        bool ownApplicationActive = false;
        bool focusAgrees = false;
        bool allowsHover() const {
            return hoverEnabled && managing && focusAgrees && !busy && !animating && !practicing && !carousel &&
                   !ownApplicationActive;
        }
        friend bool operator==(const InteractionStatus&, const InteractionStatus&) = default;
    };
    InteractionStatus interactionStatus() const;
    /// No window reported focused, or the reported one is a tiled window of the frontmost application.
    bool focusAgreesWithFrontmostApp() const;
    void hoverPointerMoved(platform::Point point, WindowID eventWindow);
    void hoverFocusFire(WindowID candidate);

    bool beginInteractiveScroll(const std::shared_ptr<DisplayState>& state);
    void moveInteractiveScroll(double delta, double sensitivity, double direction, const std::shared_ptr<DisplayState>& state);
    /// A swipe's distance in points: direction × sensitivity × delta × the swipe segment width.
    static double swipeScrollDelta(double delta, double sensitivity, double direction, const LayoutMetrics& metrics);
    /// The width one swipe of the whole trackpad covers: the area, or one of its display-wide
    /// segments measured between outer gaps.
    static double swipeSegmentWidth(const LayoutMetrics& metrics);
    void moveWheelScroll(double delta, double direction, const std::shared_ptr<DisplayState>& state);
    void moveDockWheelScroll(double delta, const std::shared_ptr<DisplayState>& state);
    /// The steps every interactive move shares; `points` gives its distance from the strip's metrics.
    void applyScrollMove(const std::shared_ptr<DisplayState>& state, const std::function<double(const LayoutMetrics&)>& points);
    /// One carousel step from the scrolling strip's focused column, in the sign of `amount`.
    void stepCarousel(double amount, const std::shared_ptr<DisplayState>& state, const StripGeometry& geometry);

    /// The tiled window a press belongs to: the window the event names when it is a candidate;
    /// else the candidates within 10 pt, preferred ones first, then those containing the point,
    /// then the nearest, then the earliest.
    static std::optional<WindowID> pressedWindowAt(platform::Point point, WindowID eventWindow,
                                                   const std::vector<std::pair<WindowID, platform::Rect>>& candidates,
                                                   const std::set<WindowID>& preferred);
    /// The press lies on one of the program's own panels (dock, shown minimap, tab bar).
    bool pressOnOwnPanel(platform::Point point) const;
    /// Updates each tiled display's strip edge under the pointer.
    void updateEdgeHover(platform::Point point);

    // ==== dock and overlays (tracking/DockForwarding.cpp; the dock's choices in layout/DockHandlers.cpp) ==

    void refreshDock();
    void refreshOverlays(DisplayState& state, const StripGeometry* geometry = nullptr);
    /// Carries out the refresh `scheduleOverlayRefresh` asked for; while the animator runs, leaves
    /// it to the next tick, which refreshes every display it lays out and then what is left.
    void refreshAskedOverlays();
    /// Carries out what is left of the asked refresh now.
    void refreshAskedOverlaysNow();
    /// What the asked refresh still has to do: the displays by id, and the dock.
    std::set<std::string> overlaysAskedFor;
    bool dockAskedFor = false;
    bool overlayRefreshAsked = false;
    void dockVisibilityChanged();
    /// An icon or a window of its menu was chosen: focuses the window, or activates or opens the
    /// application.
    void activateDockItem(const std::string& displayID, const DockItem& item, std::optional<WindowID> window);
    /// A window icon was dropped: its column moves as a minimap drag moves it.
    void reorderFromDock(const std::string& displayID, WindowID window, MinimapDropTarget target);
    /// A scroll over a linked dock scrolls its display's strip.
    void scrollFromDock(const std::string& displayID, const platform::Event& event);
    /// Application queue: raises a window chosen in the dock while windows are not arranged, one
    /// step at a time while `generation` is still the focus generation.
    static void raiseDockWindow(const std::weak_ptr<WindowManager>& manager, const std::shared_ptr<FocusGeneration>& focus,
                                const std::weak_ptr<WindowMover>& mover, std::int64_t generation, WindowID id,
                                const platform::AXElement& element, const platform::AXElement& appElement);

    // ==== helpers ==================================================================================

    /// A closure that runs `body` with the manager while it exists, and does nothing once it is gone.
    template <class... A, class F>
    std::function<void(A...)> weakly(F body) {
        return [weak = weak_from_this(), body = std::move(body)](A... args) {
            if (auto self = weak.lock()) body(*self, args...);
        };
    }
    /// Submits `body` to the main queue after `delay` seconds, holding the manager weakly.
    platform::WorkItemRef afterOnMain(double delay, std::function<void(WindowManager&)> body);
    /// Submits `body` to the main queue at once, holding the manager weakly.
    void onMain(std::function<void(WindowManager&)> body);

    const platform::Log log;

private:
    struct Token {};

public:
    WindowManager(Token, AppSettings& settings, std::shared_ptr<platform::Defaults> defaults);
};

/// Whether a binding stays registered: `retile`, `togglePause` and `toggleCarousel` always, every
/// other command only while some display can take it.
bool bindingStaysRegistered(Action action, bool hasTarget);
/// `popOut` puts the focused column's active window into a new column after its column,
/// `popOutLeft` before it. False when nothing moved.
bool expelActiveWindow(Strip& strip, Action action);

}  // namespace sliverine
