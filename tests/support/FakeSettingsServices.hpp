#pragma once
// A scripted stand-in for what the settings window needs of the window manager, the shell and
// onboarding: it answers as the test sets it up and records every call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings_ui/SettingsServices.hpp"

namespace testsupport {

/// A check to fix whose button title is too long for one line of a fix button.
inline sliverine::SetupCheck checkWithLongFixTitle() {
    sliverine::SetupCheck check;
    check.id = "shortcuts";
    check.title = "Mission Control shortcuts";
    check.detail = "Control-Arrow keys switch Spaces.";
    check.state = sliverine::SetupCheck::State::warning;
    check.fixTitle = "Open Keyboard Shortcuts in System Settings";
    check.fixURL = platform::Url{"x-apple.systempreferences:com.apple.Keyboard-Settings.extension"};
    return check;
}

class FakeSettingsServices final : public sliverine::SettingsServices {
public:
    /// A real hot-key manager, as a running window manager has; null: none runs.
    std::shared_ptr<sliverine::HotKeyManager> manager;
    /// The answer of "apply rules now": none (refused), 0 or a count.
    std::optional<std::int64_t> applyRulesAnswer;
    int applyRulesCalls = 0;
    /// The checklist answered for three and for four fingers.
    std::vector<sliverine::SetupCheck> checksForThree;
    std::vector<sliverine::SetupCheck> checksForFour;
    std::string version = "1.4 (120)";
    /// When set, the updater has a controller: the toggles reach it.
    bool hasUpdater = true;

    // Calls, in order.
    std::vector<std::int64_t> setupCheckCalls;
    int tutorialCalls = 0;
    int privacyCalls = 0;
    int relaunchCalls = 0;
    int checkForUpdatesCalls = 0;

    /// Sets the updater's values and announces the change.
    void publishUpdates(sliverine::UpdateState state);

    std::shared_ptr<sliverine::HotKeyManager> hotKeys() override { return manager; }
    std::optional<std::int64_t> applyRulesNow() override {
        ++applyRulesCalls;
        return applyRulesAnswer;
    }
    std::vector<sliverine::SetupCheck> setupChecks(std::int64_t fingers) override;
    void showTutorial() override { ++tutorialCalls; }
    std::string versionText() override { return version; }
    void openPrivacyPolicy() override { ++privacyCalls; }
    void relaunchApp() override { ++relaunchCalls; }
    sliverine::UpdateState updates() override { return updates_; }
    platform::Publisher<platform::Unit> updatesChanged() override { return changed_.publisher(); }
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    void checkForUpdates() override { ++checkForUpdatesCalls; }

private:
    sliverine::UpdateState updates_;
    platform::PassthroughSubject<platform::Unit> changed_;
};

}  // namespace testsupport
