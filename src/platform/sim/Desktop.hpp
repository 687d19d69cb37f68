#pragma once
// The simulated desktop's displays, Spaces, applications and windows, and how they react.
//
// One model, guarded by one lock, backs the Accessibility view, the window list, the screens,
// the Spaces and the running applications, so they agree unless a test makes them disagree on
// purpose. Every entry point may be called from any thread; nothing calls out of the desktop
// while its lock is held. What the desktop announces (Accessibility notifications to observers,
// workspace and screen notifications) is delivered on the main queue, in the order it happened.
//
// Tests and the program's start-up drive it through the public calls below ("a person did
// this"); the platform headers (ax/, windowserver/, appkit/) use the calls marked for them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/runtime/Lock.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/SimApplication.hpp"
#include "platform/sim/SimDisplay.hpp"
#include "platform/sim/SimWindow.hpp"

namespace platform::sim {

class World;

/// A notification of the workspace or the application object that the desktop posts.
struct SystemNotification {
    enum class Center { workspace, application };
    Center center = Center::workspace;
    std::string name;
    /// The application it concerns (its user info carries it), if any.
    std::optional<Pid> application;
    friend bool operator==(const SystemNotification&, const SystemNotification&) = default;
};

/// How long the Dock takes to bring a minimized window back (it shows when this has passed).
inline constexpr double kDockRestoreSeconds = 0.25;
/// How long entering or leaving full screen takes.
inline constexpr double kFullScreenTransitionSeconds = 0.7;
/// The height of a window's title bar, where a press takes the window along with the pointer.
inline constexpr double kTitleBarHeight = 28;

// Names of what the desktop posts.
inline constexpr std::string_view kDidLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr std::string_view kDidTerminateApplication = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr std::string_view kDidActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view kDidHideApplication = "NSWorkspaceDidHideApplicationNotification";
inline constexpr std::string_view kDidUnhideApplication = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr std::string_view kActiveSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr std::string_view kDidChangeScreenParameters = "NSApplicationDidChangeScreenParametersNotification";
/// Stands for observing a running application's "isFinishedLaunching" turning true.
inline constexpr std::string_view kDidFinishLaunching = "NSRunningApplicationDidFinishLaunching";
inline constexpr std::string_view kDisplayOptionsDidChange = "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";

/// One row of the window server's list as the desktop knows it (before it is written as a
/// dictionary, which is where a row's defect shows).
struct WindowListRow {
    WindowNumber number = 0;
    Pid pid = 0;
    std::int32_t layer = 0;
    Rect bounds;
    double alpha = 1.0;
    bool onScreen = false;
    bool desktopElement = false;
    std::optional<std::string> ownerName;
    std::optional<std::string> title;
    RowDefect defect = RowDefect::none;
    friend bool operator==(const WindowListRow&, const WindowListRow&) = default;
};

/// Which rows a window-list query answers.
struct WindowListQuery {
    bool onScreenOnly = false;
    bool excludeDesktopElements = false;
    /// Only this window (when it exists), whether on screen or not.
    std::optional<WindowNumber> only;
    /// Rows without the owner's name and the title, for a reader that needs neither.
    bool withoutNames = false;
};

// Window levels the desktop uses for its own system windows and menus.
inline constexpr std::int32_t kDesktopElementLevel = -2147483600;
/// The name and bundle identifier of the desktop's own application.
inline constexpr std::string_view kDesktopApplicationName = "Desktop";
inline constexpr std::string_view kDesktopApplicationIdentifier = "org.example.Desktop";

inline constexpr std::int32_t kNormalLevel = 0;
inline constexpr std::int32_t kDockLevel = 20;
inline constexpr std::int32_t kMainMenuLevel = 24;
inline constexpr std::int32_t kStatusLevel = 25;
inline constexpr std::int32_t kPopUpMenuLevel = 101;

/// Identity of an Accessibility element of the desktop.
enum class ElementKind : std::uint8_t { systemWide, application, window, button };
enum class ButtonKind : std::uint8_t { none, minimize, fullScreen, close };
struct ElementId {
    ElementKind kind = ElementKind::systemWide;
    Pid pid = 0;
    WindowNumber window = 0;
    /// Tells apart windows that reuse a number: each opened window has its own serial.
    std::uint64_t serial = 0;
    ButtonKind button = ButtonKind::none;
    friend bool operator==(const ElementId&, const ElementId&) = default;
    friend auto operator<=>(const ElementId&, const ElementId&) = default;
    std::size_t hash() const;
};

class Desktop {
public:
    explicit Desktop(World& world);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    World& world() { return world_; }

    // ---- displays and Spaces -------------------------------------------------------------
    // A display change posts the screen-parameters notification; a change of the Space a
    // display shows posts the active-Space notification.

    /// Connects a display (appended after the others); nullopt when its id, UUID or a Space id
    /// is already in use or its frame is empty.
    std::optional<DisplayID> addDisplay(DisplaySpec spec);
    /// Disconnects a display; its windows move to the primary display's current Space. Removing
    /// the primary display makes the next one primary.
    bool removeDisplay(DisplayID id);
    /// Moves a display in the global space (its visible frame moves along).
    bool setDisplayFrame(DisplayID id, Rect frame);
    /// Sets the visible frame by hand; from then on it no longer follows the menu bar and Dock.
    bool setVisibleFrame(DisplayID id, Rect visibleFrame);
    /// Places the Dock on an edge of a display (nothing: no Dock); the visible frames that follow
    /// their displays change with it.
    void setDock(std::optional<DockSpec> dock);
    std::optional<DockSpec> dock() const;
    /// Makes a display the primary one: it moves to the front of the list and the global
    /// coordinates shift so that its origin is (0, 0); windows keep their places on screen.
    bool setPrimaryDisplay(DisplayID id);
    std::vector<DisplayState> displays() const;
    /// The first display of `displays()`, the primary one; none without displays.
    std::optional<DisplayState> primaryDisplay() const;
    std::optional<DisplayState> display(DisplayID id) const;
    /// The display whose frame overlaps the rectangle most (nearest when none overlaps).
    std::optional<DisplayID> displayFor(Rect frame) const;

    /// Adds a Space to a display; nullopt when the display is unknown or the id is taken.
    std::optional<SpaceID> addSpace(DisplayID display, std::optional<SpaceID> id = std::nullopt, bool fullScreen = false);
    /// Shows another Space of the display (no notification when it already shows it).
    bool switchSpace(DisplayID display, SpaceID space);

    // ---- applications ---------------------------------------------------------------------

    /// Starts an application; nullopt when the pid belongs to a running process (the pid of one
    /// that quit may be reused: a relaunch). Posts "launched" for a regular application (not for
    /// agents and background applications), and once it has finished launching (after
    /// `ApplicationSpec::launchDuration`) "finished launching".
    std::optional<Pid> launch(ApplicationSpec spec);
    /// Ends an application: its windows go away and, for a regular application, "terminated" is
    /// posted.
    bool quit(Pid pid);
    /// The person activates it (a click): it becomes frontmost (unhidden), its main window comes
    /// to the front (its other windows stay where they are) and "activated" is posted.
    bool activate(Pid pid);
    /// A program asks the system to activate it: as `activate`, unless the system refuses
    /// activation requests (then nothing happens and the answer is false).
    bool requestActivation(Pid pid);
    /// Whether the system refuses programs' activation requests.
    void setRefusesActivationRequests(bool refuses);
    bool hide(Pid pid);
    bool unhide(Pid pid);
    bool setApplicationBehaviour(Pid pid, ApplicationBehaviour behaviour);
    bool updateApplicationBehaviour(Pid pid, const std::function<void(ApplicationBehaviour&)>& change);
    /// Running applications in launch order, this program's own process included.
    std::vector<ApplicationState> applications() const;
    /// A running or terminated application.
    std::optional<ApplicationState> application(Pid pid) const;
    std::optional<Pid> frontmost() const;
    /// The program's own process id.
    Pid ownProcess() const { return ownPid_; }
    /// The process of the desktop's own system windows (menu bars, desktop pictures).
    Pid systemProcess() const { return systemPid_; }
    /// The desktop's own application (`kDesktopApplicationName`): it runs from the start, has no
    /// window and comes to the front when the person presses on the desktop background.
    Pid desktopProcess() const { return desktopPid_; }

    // ---- installed applications and opening ---------------------------------------------------
    // Opening an application or a URL works as a person's double click does: a running
    // application of the bundle comes to the front, otherwise the bundle is launched (posting
    // "launched", then "activated").

    /// Installs a bundle, replacing one at the same path; false when the bundle identifier or
    /// name is empty or the path is not absolute or does not end in ".app".
    bool installApplication(InstalledApplication app);
    bool uninstallApplication(const std::filesystem::path& path);
    /// Installed bundles in installation order.
    std::vector<InstalledApplication> installedApplications() const;
    std::optional<InstalledApplication> installedApplicationAt(const std::filesystem::path& path) const;
    /// The first installed bundle with the identifier (exact, case-sensitive).
    std::optional<InstalledApplication> installedApplicationFor(std::string_view bundleIdentifier) const;
    /// Opens the installed bundle at a path: the running application of its bundle identifier
    /// (frontmost first, else the earliest launched), else a new launch; it comes to the front
    /// when `activate` is set. Nullopt when no bundle lies there.
    std::optional<Pid> openApplication(const std::filesystem::path& path, bool activate = true);
    /// Opens a bundle as `openApplication` does, whether it is installed or not (the desktop's
    /// own settings application need not be).
    std::optional<Pid> openBundle(const InstalledApplication& bundle, bool activate = true);
    /// Opens a URL as a person clicking a link does:
    /// - the program's own scheme goes to the program;
    /// - a settings link opens the settings application (the installed application that declares
    ///   the settings scheme, else the desktop's own "System Settings") in front, its one window
    ///   showing the pane and titled for it;
    /// - a file URL ("file:///...") of an installed bundle opens the application; of another
    ///   existing file, the first installed application that declares the file's type
    ///   (`InstalledApplication::fileTypes`) comes to the front with a new window for it, titled
    ///   with the file's name;
    /// - any other URL goes to the first installed application that declares its scheme, which
    ///   comes to the front with a new window for it, titled with the URL (a web address opens
    ///   in the web browser).
    /// False when the URL is malformed or nothing can open it. Each attempt is told to the
    /// observers of openings.
    bool openURL(std::string_view url);
    /// The latest URLs opened (at most `kOpenedURLRecord`), in order: a desktop that runs for
    /// days keeps no more.
    std::vector<OpenedURL> openedURLs() const;
    static constexpr std::size_t kOpenedURLRecord = 10000;
    /// Tells `observer` of every URL the desktop is asked to open from now on, opened or not,
    /// on the main queue (at once when it was opened there), until the token is released.
    std::shared_ptr<void> observeOpenings(std::function<void(const UrlOpening&)> observer);
    /// The application that opens settings links: the installed one that declares their scheme,
    /// else the desktop's own.
    InstalledApplication settingsApplication() const;

    // ---- the person's display settings --------------------------------------------------------

    /// The accessibility setting that asks for opaque backgrounds in place of translucent ones;
    /// a change posts the workspace's display-options notification.
    void setReduceTransparency(bool on);
    bool reduceTransparency() const;

    // ---- windows ----------------------------------------------------------------------------

    /// Opens a window of a running application in front of its other windows, gives it the
    /// focus and then posts "AXWindowCreated" (or "AXSheetCreated" for a sheet); nullopt when the
    /// application is not running, the number is taken or the owner window (or the window it is
    /// a tab of) does not exist.
    std::optional<WindowNumber> openWindow(Pid pid, WindowSpec spec);
    /// Closes a window: "AXUIElementDestroyed"; its element becomes invalid.
    bool closeWindow(WindowNumber number);
    /// The person drags or resizes a window: "AXWindowMoved" / "AXWindowResized" when it changed.
    /// Like every move and resize (Accessibility's too), it keeps to where the system lets a
    /// window be (`model::placeableFrame`).
    bool moveWindow(WindowNumber number, Point origin);
    bool resizeWindow(WindowNumber number, Size size);
    /// Minimizes a window ("AXWindowMiniaturized") or brings it back from the Dock: its Space is
    /// shown first, it takes the focus at once and shows `kDockRestoreSeconds` later, with
    /// "AXWindowDeminiaturized".
    bool setMinimized(WindowNumber number, bool minimized);
    /// Starts entering full screen on a new full-screen Space of its display, or leaving it: a
    /// backdrop window of the system covers the display for the transition
    /// (`kFullScreenTransitionSeconds`), then the window changes Space and frame. A full-screen
    /// window does not move or resize. False when the window does not exist.
    bool setFullScreen(WindowNumber number, bool fullScreen);
    bool setTitle(WindowNumber number, std::optional<std::string> title);
    bool setRole(WindowNumber number, std::optional<std::string> role, std::optional<std::string> subrole);
    bool setButtons(WindowNumber number, std::optional<ButtonSpec> minimize, std::optional<ButtonSpec> fullScreen,
                    std::optional<ButtonSpec> close);
    bool setDocument(WindowNumber number, std::optional<std::string> document, bool isURL = false);
    bool setWindowBehaviour(WindowNumber number, WindowBehaviour behaviour);
    bool updateWindowBehaviour(WindowNumber number, const std::function<void(WindowBehaviour&)>& change);
    bool setRowDefect(WindowNumber number, RowDefect defect);
    /// Moves a window to another Space (of any display).
    bool setWindowSpace(WindowNumber number, SpaceID space);
    /// The application focuses one of its windows (it becomes main, focused and frontmost of
    /// its application; a tab is selected, which hides the other tabs of its group); posts the
    /// focus notifications.
    bool focusWindow(WindowNumber number);
    /// The person presses the left button on an application's window, as a click or a drag
    /// starts: the window becomes its application's key window in front of the others and the
    /// application comes to the front ("activated" when it was not). Answers whether the press
    /// lies in the window's title bar (the top `kTitleBarHeight` points of a window that is not
    /// full screen), where it takes the window along with the pointer; false too when the
    /// window is not an application's window on screen.
    bool pressWindow(WindowNumber number, Point at);
    /// The person presses the left button on the desktop background of a display, where no
    /// window lies: the desktop's own application comes to the front ("activated" when it was
    /// not), so that no application's window is the key window. False when no display's
    /// background lies there (off every display, or in a menu bar).
    bool pressDesktop(Point at);
    std::optional<WindowState> window(WindowNumber number) const;
    /// The windows of every application (or one), front to back.
    std::vector<WindowState> windows(std::optional<Pid> pid = std::nullopt) const;

    /// A menu of the application opens (a pop-up-menu-level window and "AXMenuOpened") or closes.
    std::optional<WindowNumber> openMenu(Pid pid, Rect frame);
    bool closeMenu(WindowNumber menu);

    // ---- the program's own windows ----------------------------------------------------------

    /// Adds one of the program's panels to the window list, in front of its level.
    WindowNumber addOwnWindow(OwnWindowSpec spec);
    bool updateOwnWindow(WindowNumber number, OwnWindowSpec spec);
    bool removeOwnWindow(WindowNumber number);
    /// Orders a window of the program relative to its level or to another window.
    bool orderOwnWindow(WindowNumber number, WindowOrdering ordering, std::optional<WindowNumber> relativeTo = std::nullopt);
    std::optional<OwnWindowSpec> ownWindow(WindowNumber number) const;

    // ---- the window server --------------------------------------------------------------------

    /// Rows front to back (higher levels first, then the order within a level).
    std::vector<WindowListRow> windowList(const WindowListQuery& query) const;
    /// The frontmost on-screen window (alpha above 0, no desktop element) containing the point.
    std::optional<WindowListRow> windowAt(Point point) const;

    // ---- trust and private services -----------------------------------------------------------

    void setTrusted(bool trusted);
    bool isTrusted() const;
    /// Records one trust prompt (the system would show its dialog); answers the trust state.
    bool promptForTrust();
    int trustPromptCount() const;
    void setWindowNumberLookupAvailable(bool available);
    bool windowNumberLookupAvailable() const;
    void setMainConnectionAvailable(bool available);
    bool mainConnectionAvailable() const;
    void setManagedDisplaySpacesAvailable(bool available);
    bool managedDisplaySpacesAvailable() const;

    /// Replaces the window server's answer to every window-list query (nothing: no answer at
    /// all; a value that is not an array of dictionaries: a malformed answer).
    void overrideWindowList(std::optional<Value> answer);
    void clearWindowListOverride();
    /// Appends a raw row (any value) to every window-list answer.
    void addWindowListRow(Value row);
    /// Replaces the managed-Spaces answer (nothing: the service answers nothing).
    void overrideManagedDisplaySpaces(std::optional<Value> answer);
    void clearManagedDisplaySpacesOverride();

    // ---- what the desktop posted ------------------------------------------------------------

    /// The latest workspace and screen notifications posted (at most `kNotificationRecord`), in
    /// order: a desktop that runs for days keeps no more.
    std::vector<SystemNotification> postedNotifications() const;
    static constexpr std::size_t kNotificationRecord = 10000;
    void clearPostedNotifications();

    // ---- Accessibility ------------------------------------------------------------------------

    /// One attribute write through the Accessibility interface.
    struct AXWrite {
        Pid pid = 0;
        /// The window written to (absent for an application or the system-wide element).
        std::optional<WindowNumber> window;
        std::string attribute;
        Value value{false};
        AXError result = AXError::success;
        /// Media time of the write.
        double time = 0;
        friend bool operator==(const AXWrite&, const AXWrite&) = default;
    };
    /// The latest writes (at most `kAXWriteRecord`), in order: a desktop that runs for days
    /// keeps no more.
    std::vector<AXWrite> axWrites() const;
    static constexpr std::size_t kAXWriteRecord = 10000;
    /// The writes to one window.
    std::vector<AXWrite> axWrites(WindowNumber window) const;
    std::size_t axWriteCount(WindowNumber window) const;
    void clearAXWrites();
    /// The messaging timeout of elements that have none of their own.
    double defaultMessagingTimeout() const;
    /// Live observers of an application (released observers are gone).
    std::size_t observerCount(Pid pid) const;

    struct Model;

    struct Effects;

    // ---- for the platform headers --------------------------------------------------------
    /// The model under its lock; `Effects` collects what to deliver once the lock is released.
    Lock& lock() const { return lock_; }
    Model& model() { return *model_; }
    const Model& model() const { return *model_; }
    /// Delivers collected effects; the caller must not hold the lock.
    void flush(Effects& effects);
    /// Tells this desktop's elements from those of an earlier world.
    std::uint64_t token() const { return token_; }

private:
    World& world_;
    mutable Lock lock_;
    std::unique_ptr<Model> model_;
    std::shared_ptr<int> alive_;
    std::uint64_t token_ = 0;
    Pid ownPid_ = 0;
    Pid systemPid_ = 0;
    Pid desktopPid_ = 0;
};

}  // namespace platform::sim

template <>
struct std::hash<platform::sim::ElementId> {
    std::size_t operator()(const platform::sim::ElementId& e) const noexcept { return e.hash(); }
};
