#pragma once
// A simulated desktop with the real window manager on it: the world (virtual time), a defaults
// database of its own, settings over it that manage every connected display, and the manager
// created over both, as the program creates them. Tests start the manager, inject events, advance
// time and read what the applications report and what is stored.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {
class WideloomDock;
}

namespace sliverine::test {

/// A running workspace transition of `scope` that hides nothing, as a stand-in for one under way.
inline std::shared_ptr<WindowManager::WorkspaceTransition> transitionOf(const DisplayStripKey& scope) {
    auto transition = std::make_shared<WindowManager::WorkspaceTransition>();
    transition->scope = scope;
    return transition;
}

class WindowManagerScene {
public:
    /// An empty desktop; `loadScene` or the desktop's builders fill it.
    WindowManagerScene();
    /// A desktop from a scene file under resources/scenes (for example "window-manager-startup").
    explicit WindowManagerScene(const std::string& scene);
    ~WindowManagerScene();

    platform::sim::World world;
    platform::sim::Desktop& desktop;
    platform::LogCapture logs{true};
    std::shared_ptr<platform::Defaults> db;
    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<WindowManager> manager;
    /// How often `onStateChange` was called, and when (media clock).
    std::vector<double> stateChanges;
    bool realOverlays = false;
    /// Managers made from now on get the program's dock in place of the recorder.
    bool realDock = false;

    /// The path of a scene file of the repository.
    static std::filesystem::path scenePath(const std::string& name);
    /// (Re)creates the settings over the database file and a new manager over both. The settings
    /// manage every connected display.
    void makeManager();
    /// Display states made from now on get the real overlays (over the scene's settings) in place
    /// of the recording stand-in, until the scene ends. Call it before the manager starts.
    void useRealOverlays();
    /// Managers made from now on (`makeManager`) get the program's dock in place of the recorder.
    void useRealDock() { realDock = true; }
    /// Starts the manager.
    void start();
    /// Advances virtual time.
    void advance(double seconds);
    /// Stops the manager and runs until its completion; answers how often the completion ran.
    int stopAndWait(double seconds = 6.0);

    /// The process id of the application with this name.
    platform::sim::Pid pid(const std::string& name) const;
    /// The numbers of an application's windows.
    std::vector<platform::sim::WindowNumber> windowsOf(const std::string& name) const;
    /// The stand-in dock.
    RecordedDock& dock() const;
    /// The program's dock of a scene that uses it.
    WideloomDock& wideloomDock() const;
    /// The display ids of the connected displays, in screen order.
    std::vector<std::string> displayIDs() const;

    // ---- strips in the test notation -------------------------------------------------------------
    // Window numbers 1 … 26 are the letters a … z of the strip notation.

    /// Opens the letter windows of an application (launched when new) at `frame`, with `behaviour`.
    platform::sim::Pid openLetters(const std::string& app, std::string_view letters,
                                   platform::Rect frame = {100, 100, 600, 400},
                                   platform::sim::WindowBehaviour behaviour = {});
    /// Starts the manager and runs past its start-up.
    void startPastStartup();
    /// The display state of a display (the first connected display by default).
    std::shared_ptr<DisplayState> state(std::optional<std::string> displayID = std::nullopt) const;
    /// Fills the current strip of a display (the same strip object) from the notation, at rest on
    /// its centring scroll, and starts the display link. With a `workspace` the display does not
    /// show, fills that workspace's strip of the current Space instead: its windows become its
    /// members and are hidden as the reconciliation hides them (workspaces must be on).
    StripRef setStrip(std::string_view notation, std::optional<std::string> displayID = std::nullopt,
                      std::optional<std::int64_t> workspace = std::nullopt);
    /// The application reports the window minimized.
    bool minimized(WindowID id) const;
    /// Advances until the display link has stopped and the application queues are idle, also
    /// after the mover's verifications; false when that did not happen within `limit` seconds.
    bool settle(double limit = 20);
    /// The frame the application reports for a window.
    platform::Rect frame(WindowID id) const;
    /// The application holds the window's layout target: exactly, or parked beside the display
    /// with the target's size when the target is a parking one.
    bool holdsTarget(WindowID id) const;
    /// The window is an inactive tab, kept minimized by the layout.
    bool isHiddenTab(WindowID id) const;
    /// Every window of the strip holds its target or is an inactive tab; names the first that
    /// does not in `stray`.
    bool holdsStrip(const Strip& strip, WindowID* stray = nullptr) const;
    /// The user drags a window with the pointer: the window is pressed and held, `user` moves or
    /// resizes it, the button is released and the windows collected meanwhile are settled 0.12 s
    /// later, as the pointer handling does.
    void dragWindow(WindowID id, const std::function<void()>& user);
    /// Every Accessibility write so far.
    std::vector<platform::sim::Desktop::AXWrite> writes() const;
    /// The writes of one attribute to one window.
    std::size_t writesOf(WindowID id, std::string_view attribute) const;

    /// Presses the action's first key as a person would, through the registered hot keys: a
    /// command without a key gets one first; the pointer rests on the first display, which is
    /// managed, so that every binding is registered. Runs the main queue until the key arrived.
    void press(Action action);

    // ---- trackpad and wheel ----------------------------------------------------------------------

    /// The fingers of a swipe (the manager's finger count) go down at `fromX` (trackpad-normalized),
    /// move to `toX` in `steps` equal moves `interval` seconds apart, and lift when `lift`.
    void swipe(double fromX, double toX, int steps = 10, double interval = 0.01, bool lift = true);
    /// Every finger leaves the trackpad.
    void liftFingers();
    /// One scroll event at the pointer with Control and Option held.
    void modifierScroll(double delta, std::int64_t phase, bool continuous = true, std::int64_t momentumPhase = 0);

    /// The stored data of a key as text; none when absent or not data.
    std::optional<std::string> storedText(const std::string& key) const;
    void storeText(const std::string& key, const std::string& text);
};

}  // namespace sliverine::test
