#include "app/ProgramServices.hpp"

#include <utility>

#include "window_manager/WindowManager.hpp"

namespace sliverine {

ProgramServices::ProgramServices(ManagerGetter manager) : manager_(std::move(manager)) {}

std::shared_ptr<HotKeyManager> ProgramServices::hotKeys() {
    auto* manager = manager_ ? manager_() : nullptr;
    return manager ? manager->hotkeys : nullptr;
}

std::optional<std::int64_t> ProgramServices::applyRulesNow() {
    auto* manager = manager_ ? manager_() : nullptr;
    return manager ? manager->applyRulesNow() : std::nullopt;
}

std::vector<SetupCheck> ProgramServices::setupChecks(std::int64_t) { return {}; }
void ProgramServices::showTutorial() {}
std::string ProgramServices::versionText() { return "— (—)"; }
void ProgramServices::openPrivacyPolicy() {}
void ProgramServices::relaunchApp() {}
UpdateState ProgramServices::updates() { return {}; }
platform::Publisher<platform::Unit> ProgramServices::updatesChanged() { return updatesChanged_.publisher(); }
void ProgramServices::setAutomaticallyChecksForUpdates(bool) {}
void ProgramServices::setAutomaticallyDownloadsUpdates(bool) {}
void ProgramServices::checkForUpdates() {}

}  // namespace sliverine
