#include "app/AppDelegate.hpp"

#include "automation/CommandNames.hpp"
#include "automation/CommandURL.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/runtime/Runtime.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

AppDelegate::AppDelegate(std::weak_ptr<WindowManager> manager, std::optional<std::string> portName)
    : manager_(std::move(manager)), portName_(std::move(portName)) {}

void AppDelegate::applicationDidFinishLaunching() {
    // The window manager tiles once the process is trusted for Accessibility.
    const auto manager = manager_.lock();
    if (manager && !manager->isRunning && platform::axIsProcessTrusted()) manager->start();

    // The command port: requests run in the window manager while the program is not quitting.
    automationPort = AutomationPort::create(portName_, [weak = weak_from_this()](Action action,
                                                                                 std::function<void(AutomationResult)> done) {
        const auto self = weak.lock();
        const auto manager = self ? self->manager_.lock() : nullptr;
        if (!self || self->isTerminating || !manager) return done(AutomationResult::unavailable);
        manager->runPortCommand(action, std::move(done));
    });
    if (!automationPort) automationLog().error("Could not start the local command port");

    didFinishLaunching = true;
    if (const auto command = std::exchange(launchCommand, std::nullopt); command && !isTerminating)
        runLinkCommand(*command, platform::mediaTime() + kLinkDeadline);
    if (onLaunched) onLaunched();
}

platform::TerminateReply AppDelegate::applicationShouldTerminate() {
    // A second request while the windows come back waits for the same reply.
    if (isTerminating) return platform::TerminateReply::terminateLater;
    isTerminating = true;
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
