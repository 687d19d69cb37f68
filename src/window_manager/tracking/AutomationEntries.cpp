// The two doors through which automation commands reach the window manager (URL commands and the
// command port): refuse the internal commands, run one automation command at a time, and deliver
// exactly one result per command, dropping results of a command that is no longer current.

#include <cstdio>
#include <random>

#include "automation/CommandNames.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// A random (version 4) UUID text.
std::string randomUUID() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t high = generator();
    std::uint64_t low = generator();
    high = (high & ~0xF000ull) | 0x4000ull;
    low = (low & ~(0x3ull << 62)) | (0x2ull << 62);
    char text[37];
    std::snprintf(text, sizeof text, "%08llX-%04llX-%04llX-%04llX-%012llX",
                  static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

}  // namespace

void WindowManager::runAutomationCommand(Action action, const std::function<void(AutomationResult)>& deliver) {
    platform::assertMainQueue();
    if (isInternalCommand(action)) return deliver(AutomationResult::invalidCommand);
    if (automationRequest) return deliver(AutomationResult::busy);
    const std::string token = randomUUID();
    automationRequest = token;
    auto completion = weakly<AutomationResult>([token, deliver](WindowManager& m, AutomationResult result) {
        m.finishAutomationRequest(result, token, deliver);
    });
    if (auto command = workspaceCommand(action)) {
        switchWorkspaceForAutomation(command->number, command->kind, nullptr, std::nullopt, std::move(completion));
    } else {
        runAutomationAction(action, token, std::move(completion));
    }
}

void WindowManager::runLinkCommand(Action action, std::function<void(AutomationResult, Action, double)> finish,
                                   double deadline) {
    runAutomationCommand(action, [finish = std::move(finish), action, deadline](AutomationResult result) {
        if (finish) finish(result, action, deadline);
    });
}

void WindowManager::runPortCommand(Action action, std::function<void(AutomationResult)> completion) {
    runAutomationCommand(action, [completion = std::move(completion)](AutomationResult result) {
        if (completion) completion(result);
    });
}

void WindowManager::finishAutomationRequest(AutomationResult result, const std::string& token,
                                            const std::function<void(AutomationResult)>& deliver) {
    if (automationRequest != token) return;
    automationRequest.reset();
    deliver(result);
}

}  // namespace sliverine
