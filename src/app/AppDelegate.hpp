#pragma once
// The application's delegate: at launch it starts the window manager and opens the command port;
// it runs URL commands (keeping one that arrives before launching finished, retrying one that
// finds the manager not ready for up to five seconds), and answers a request to terminate by
// closing the port and letting the manager bring every window back first.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutomationPort.hpp"
#include "platform/appkit/Application.hpp"
#include "settings/Action.hpp"

namespace sliverine {

class WindowManager;

class AppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    /// How long a URL command may wait for the window manager, and the pause between its tries.
    static constexpr double kLinkDeadline = 5.0;
    static constexpr double kLinkRetry = 0.2;

    /// The delegate of the program's window manager; `portName` (none: the usual name) is for tests.
    explicit AppDelegate(std::weak_ptr<WindowManager> manager, std::optional<std::string> portName = std::nullopt);

    void applicationDidFinishLaunching() override;
    platform::TerminateReply applicationShouldTerminate() override;
    void applicationOpenURLs(const std::vector<std::string>& urls) override;

    /// The URLs the system hands over, in order.
    void handleOpenURLs(const std::vector<std::string>& urls);
    /// The end of a URL command: success is silent, a manager not ready yet is asked again every
    /// 0.2 s until the deadline (media-clock seconds), and anything else is logged.
    static void finishLinkCommand(AutomationResult result, const std::weak_ptr<AppDelegate>& delegate, Action action,
                                  double deadline);

    /// Runs once launching has finished, after everything above (the program's console).
    std::function<void()> onLaunched;

    /// The command port; none when it could not be opened and once termination began.
    std::unique_ptr<AutomationPort> automationPort;
    bool didFinishLaunching = false;
    /// A URL command that arrived before launching finished.
    std::optional<Action> launchCommand;
    /// Set by the first request to terminate; never cleared.
    bool isTerminating = false;

private:
    void runLinkCommand(Action action, double deadline);
    std::weak_ptr<WindowManager> manager_;
    std::optional<std::string> portName_;
};

}  // namespace sliverine
