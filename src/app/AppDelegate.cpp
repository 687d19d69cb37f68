#include "app/AppDelegate.hpp"

#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "automation/CommandNames.hpp"
#include "automation/CommandURL.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/services/ChildProcess.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/AppSettings.hpp"
#include "settings/InterfaceLanguage.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

platform::AppearanceSetting appearanceSetting(AppAppearance appearance) {
    switch (appearance) {
        case AppAppearance::light: return platform::AppearanceSetting::light;
        case AppAppearance::dark: return platform::AppearanceSetting::dark;
        case AppAppearance::system: break;
    }
    return platform::AppearanceSetting::system;
}

}  // namespace

AppDelegate::AppDelegate(std::weak_ptr<WindowManager> manager, std::optional<std::string> portName, Shell shell)
    : manager_(std::move(manager)), portName_(std::move(portName)), shell_(std::move(shell)) {}

void AppDelegate::applicationDidFinishLaunching() {
    // Under a test host the program brings up nothing at all.
    if (platform::environmentValue(kTestEnvironmentVariable)) return;
    // The language of this run is the one chosen now.
    (void)launchLanguage();
    const auto manager = manager_.lock();
    // The appearance setting applies at once and on every change.
    if (manager)
        appearanceObserver = manager->settings.appearance.publisher().removeDuplicates().sink(
            [](AppAppearance appearance) { platform::Application::shared().setAppearance(appearanceSetting(appearance)); });
    // What another instance on the same settings stores reaches this one's menus and windows.
    if (manager) outsideSettingsTimer = manager->settings.followOutsideChanges();
    if (shell_.updates) shell_.updates->start();
    // The item in the menu bar, whose button follows the window manager.
    if (shell_.makeStatusItem) statusItem = shell_.makeStatusItem();
    if (manager && statusItem)
        manager->onStateChange = [weak = weak_from_this()] {
            if (const auto self = weak.lock(); self && self->statusItem) self->statusItem->refreshButton();
        };
    // The window manager tiles once the process is trusted for Accessibility.
    refreshPermissions();

    // The command port: requests run in the window manager while the program is not quitting.
    automationPort = AutomationPort::create(portName_, [weak = weak_from_this()](Action action,
                                                                                 std::function<void(AutomationResult)> done) {
        const auto self = weak.lock();
        const auto manager = self ? self->manager_.lock() : nullptr;
        if (!self || self->isTerminating || !manager) return done(AutomationResult::unavailable);
        manager->runPortCommand(action, std::move(done));
    });
    if (!automationPort) automationLog().error("Could not start the local command port");

    startPermissionPolling();
    if (manager && manager->settings.tutorialState.get() == TutorialState::pending && shell_.showTutorial)
        shell_.showTutorial();

    didFinishLaunching = true;
    if (const auto command = std::exchange(launchCommand, std::nullopt); command && !isTerminating)
        runLinkCommand(*command, platform::mediaTime() + kLinkDeadline);
    if (onLaunched) onLaunched();
}

void AppDelegate::refreshPermissions() {
    if (isTerminating) return;
    const bool trusted = platform::axIsProcessTrusted();
    if (const auto manager = manager_.lock()) {
        // A running manager is never stopped here: it pauses without the permission and resumes with it.
        manager->setAccessibilityAllowsManagement(trusted);
        if (!manager->isRunning) {
            if (trusted) {
                manager->start();
            } else if (!requestedAccessibility) {
                requestedAccessibility = true;
                (void)platform::axIsProcessTrustedWithOptions(
                    {{std::string(platform::kAXTrustedCheckOptionPrompt), platform::Value(true)}});
            }
        }
    }
    if (statusItem) statusItem->refreshButton();
}

void AppDelegate::startPermissionPolling() {
    // Each tick costs one permission query; the permission is handed over only when it changed.
    permissionTimer = platform::RepeatingTimer::schedule(kPermissionPollInterval, platform::mainQueue(),
                                                         [weak = weak_from_this()] {
        platform::mainQueue()->async([weak] {
            const auto self = weak.lock();
            if (!self || self->isTerminating) return;
            const auto manager = self->manager_.lock();
            if (manager && manager->accessibilityAllowsManagement != platform::axIsProcessTrusted())
                self->refreshPermissions();
        });
    });
}

void AppDelegate::relaunchApp() {
    // Each start is a new instance: once quitting began, another one would only be a second copy.
    if (isTerminating) return;
    // The executable and the process id are the script's parameters, never part of its text.
    const auto executable = platform::Bundle::main().executablePath();
    const auto launched = executable ? platform::launchProcess("/bin/sh", {"-c", std::string(kRelaunchScript),
                                                                          executable->string(),
                                                                          std::to_string(platform::processIdentifier())})
                                     : platform::LaunchedProcess{std::nullopt, "no executable"};
    if (!launched.pid) {
        platform::Application::shared().beep();
        return;
    }
    platform::Application::shared().terminate();
}

bool AppDelegate::applicationShouldHandleReopen(bool) {
    if (shell_.showSettings) shell_.showSettings();
    return true;
}

platform::TerminateReply AppDelegate::applicationShouldTerminate() {
    // A second request while the windows come back (another quit, a signal, a relaunch) starts
    // nothing and waits for the same one reply; answering "now" would end the process before the
    // windows are back.
    if (isTerminating) return platform::TerminateReply::terminateLater;
    isTerminating = true;
    // The program's windows close first, while everything still runs, as the person closing each
    // would: a shortcut recording ends and gives the hot keys back before the manager lets go of
    // them, and menus, alerts, sheets and panels go with their windows.
    platform::Application::shared().closeWindows();
    automationPort.reset();
    const auto manager = manager_.lock();
    if (!manager || !manager->isRunning) return platform::TerminateReply::terminateNow;
    manager->stop([] { platform::Application::shared().replyToApplicationShouldTerminate(true); });
    return platform::TerminateReply::terminateLater;
}

void AppDelegate::applicationOpenURLs(const std::vector<std::string>& urls) { handleOpenURLs(urls); }

void AppDelegate::handleOpenURLs(const std::vector<std::string>& urls) {
    const auto manager = manager_.lock();
    if (manager && !manager->settings.acceptsURLCommands.get()) {
        automationLog().error("{}", message(AutomationResult::linksDisabled));
        return;
    }
    for (const auto& url : urls) {
        const auto action = parseCommandURL(url);
        if (!action) {
            automationLog().error("{}", message(AutomationResult::invalidCommand));
            continue;
        }
        if (didFinishLaunching) {
            if (!isTerminating) runLinkCommand(*action, platform::mediaTime() + kLinkDeadline);
        } else if (!launchCommand) {
            launchCommand = action;
        } else {
            automationLog().error("{}", message(AutomationResult::busy));
        }
    }
}

void AppDelegate::runLinkCommand(Action action, double deadline) {
    const auto manager = manager_.lock();
    if (!manager) return finishLinkCommand(AutomationResult::unavailable, weak_from_this(), action, deadline);
    manager->runLinkCommand(
        action,
        [weak = weak_from_this()](AutomationResult result, Action command, double until) {
            finishLinkCommand(result, weak, command, until);
        },
        deadline);
}

void AppDelegate::finishLinkCommand(AutomationResult result, const std::weak_ptr<AppDelegate>& delegate, Action action,
                                    double deadline) {
    if (result == AutomationResult::completed) return;
    if (result == AutomationResult::unavailable && platform::mediaTime() < deadline) {
        platform::mainQueue()->asyncAfter(kLinkRetry, [delegate, action, deadline] {
            const auto self = delegate.lock();
            if (!self || self->isTerminating) return;
            self->runLinkCommand(action, deadline);
        });
        return;
    }
    automationLog().error("{}: {}", rawValue(action), message(result));
}

}  // namespace sliverine
