// Stand-in for the confirmed execution of automation commands until it lands: it answers
// `unavailable` on the next main-queue turn.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::runAutomationAction(Action, const std::string&, std::function<void(AutomationResult)> completion) {
    onMain([completion = std::move(completion)](WindowManager&) { completion(AutomationResult::unavailable); });
}

}  // namespace sliverine
