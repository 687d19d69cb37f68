#pragma once
// The application's delegate. At launch it applies the appearance setting, starts the updater,
// puts the item into the menu bar, starts the window manager once the process is trusted for
// Accessibility (asking the system for the permission once per launch otherwise), opens the
// command port, watches the permission once a second and shows the tutorial while it is pending.
// It runs URL commands (keeping one that arrives before launching finished, retrying one that
// finds the manager not ready for up to five seconds), shows the settings window when the program
// is opened again, and answers a request to terminate by closing the program's windows, menus,
// alerts and panels, then the port, and letting the manager bring every window back first;
// requests that arrive meanwhile wait for that one reply.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutomationPort.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/foundation/Publisher.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/Action.hpp"

namespace sliverine {

class StatusItemController;
class UpdateManager;
class WindowManager;

class AppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    /// How long a URL command may wait for the window manager, and the pause between its tries.
    static constexpr double kLinkDeadline = 5.0;
    static constexpr double kLinkRetry = 0.2;

    /// The interval of the Accessibility permission watch, in seconds.
    static constexpr double kPermissionPollInterval = 1.0;
    /// The environment variable of a test host: with it, launching starts nothing.
    static constexpr std::string_view kTestEnvironmentVariable = "XCTestConfigurationFilePath";

    /// What the delegate brings up around the window manager; whatever is left empty is not there.
    struct Shell {
        /// Makes the item in the menu bar at launch.
        std::function<std::shared_ptr<StatusItemController>()> makeStatusItem;
        /// The updater, started at launch.
        std::shared_ptr<UpdateManager> updates;
        /// Shows the tutorial; called at launch while the tutorial is pending.
        std::function<void()> showTutorial;
        /// Shows the settings window on the tab shown last; called when the program is opened again.
        std::function<void()> showSettings;
    };

    /// The delegate of the program's window manager; `portName` (none: the usual name) is for tests.
    explicit AppDelegate(std::weak_ptr<WindowManager> manager, std::optional<std::string> portName = std::nullopt,
                         Shell shell = {});

    void applicationDidFinishLaunching() override;
    platform::TerminateReply applicationShouldTerminate() override;
    void applicationOpenURLs(const std::vector<std::string>& urls) override;
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

    /// Hands the current Accessibility permission to the window manager: a manager that is not
    /// running starts with it, or the system is asked for it once per launch without it; a
    /// running one only pauses or resumes. Nothing once termination began.
    void refreshPermissions();

    /// The shell script that waits for the process "$1" to end, then starts the program "$0".
    static constexpr std::string_view kRelaunchScript =
        "while kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\"";
    /// Starts the program anew once this process has ended, then quits the usual way; a failed
    /// start beeps and the program runs on. Nothing once termination began.
    void relaunchApp();

    /// The URLs the system hands over, in order.
    void handleOpenURLs(const std::vector<std::string>& urls);
    /// The end of a URL command: success is silent, a manager not ready yet is asked again every
    /// 0.2 s until the deadline (media-clock seconds), and anything else is logged.
    static void finishLinkCommand(AutomationResult result, const std::weak_ptr<AppDelegate>& delegate, Action action,
                                  double deadline);

    /// Runs once launching has finished, after everything above (the program's console).
    std::function<void()> onLaunched;

    /// The item in the menu bar, made at launch.
    std::shared_ptr<StatusItemController> statusItem;
    /// The permission watch: once a second, the permission is refreshed when it changed.
    platform::TimerRef permissionTimer;
    /// Takes in the settings another instance stored on the same configuration folder.
    platform::TimerRef outsideSettingsTimer;
    /// The system's permission prompt was asked for during this launch.
    bool requestedAccessibility = false;
    /// Applies the appearance setting to the application.
    std::optional<platform::Subscription> appearanceObserver;
    /// The command port; none when it could not be opened and once termination began.
    std::unique_ptr<AutomationPort> automationPort;
    bool didFinishLaunching = false;
    /// A URL command that arrived before launching finished.
    std::optional<Action> launchCommand;
    /// Set by the first request to terminate; never cleared.
    bool isTerminating = false;

private:
    void runLinkCommand(Action action, double deadline);
    void startPermissionPolling();
    std::weak_ptr<WindowManager> manager_;
    std::optional<std::string> portName_;
    Shell shell_;
};

}  // namespace sliverine
