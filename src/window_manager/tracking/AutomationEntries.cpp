// The two doors through which automation commands reach the window manager (URL commands and the
// command port): refuse the internal commands, run one automation command at a time, and deliver
// exactly one result per command, dropping results of a command that is no longer current.

#include <random>

#include "automation/CommandNames.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

/// A random (version 4) UUID text, in upper case.
std::string randomUUID() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t high = generator();
    std::uint64_t low = generator();
    high = (high & ~0xF000ull) | 0x4000ull;
    low = (low & ~(0x3ull << 62)) | (0x2ull << 62);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(36, '-');
    std::size_t at = 0;
    for (int nibble = 0; nibble < 32; ++nibble) {
        if (at == 8 || at == 13 || at == 18 || at == 23) ++at;
        const std::uint64_t half = nibble < 16 ? high : low;
        text[at++] = kDigits[(half >> (60 - 4 * (nibble % 16))) & 0xF];
    }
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
