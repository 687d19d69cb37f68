/*
 * Answers the settings window by asking the manager getter anew on each call, so a manager that
 * comes or goes between two calls is noticed at the next one. Without a manager the hot keys are
 * null and the result of applying the rules is empty, which is not the same as zero.
 */
#include "app/ProgramServices.hpp"

#include <utility>

#include "app/SetupChecks.hpp"
#include "app/TutorialWindowController.hpp"
#include "settings/AppSettings.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

ProgramServices::ProgramServices(ManagerGetter manager, AppSettings* settings, TutorialGetter tutorial)
    : manager_(std::move(manager)), settings_(settings), tutorial_(std::move(tutorial)) {}

std::shared_ptr<HotKeyManager> ProgramServices::hotKeys() {
    auto* manager = manager_ ? manager_() : nullptr;
    return manager ? manager->hotkeys : nullptr;
}

std::optional<std::int64_t> ProgramServices::applyRulesNow() {
    auto* manager = manager_ ? manager_() : nullptr;
    return manager ? manager->applyRulesNow() : std::nullopt;
}

// The shared settings are the fallback when no pointer was given, and they are looked up at the
// call, not at construction.
std::vector<SetupCheck> ProgramServices::setupChecks(std::int64_t fingers) {
    return buildSetupChecks(settings_ ? *settings_ : AppSettings::shared(), fingers);
}

// A given getter replaces the shared tutorial entirely: if it answers null, nothing is shown.
void ProgramServices::showTutorial() {
    if (auto tutorial = tutorial_ ? tutorial_() : TutorialWindowController::shared()) tutorial->show();
}
std::string ProgramServices::versionText() { return "— (—)"; }
void ProgramServices::openPrivacyPolicy() {}
void ProgramServices::relaunchApp() {}
UpdateState ProgramServices::updates() { return {}; }
platform::Publisher<platform::Unit> ProgramServices::updatesChanged() { return updatesChanged_.publisher(); }
void ProgramServices::setAutomaticallyChecksForUpdates(bool) {}
void ProgramServices::setAutomaticallyDownloadsUpdates(bool) {}
void ProgramServices::checkForUpdates() {}

}  // namespace sliverine
