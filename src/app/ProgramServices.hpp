#pragma once
// What the settings window reaches of the running program: the window manager's hot keys and its
// "apply rules now", through a getter, so the window never holds the manager itself.

#include <functional>

#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

class WindowManager;

class ProgramServices : public SettingsServices {
public:
    /// Answers the running window manager; null while there is none.
    using ManagerGetter = std::function<WindowManager*()>;

    explicit ProgramServices(ManagerGetter manager);

    std::shared_ptr<HotKeyManager> hotKeys() override;
    std::optional<std::int64_t> applyRulesNow() override;

    // What the shell and onboarding answer; none of them runs yet.
    std::vector<SetupCheck> setupChecks(std::int64_t fingers) override;
    void showTutorial() override;
    std::string versionText() override;
    void openPrivacyPolicy() override;
    void relaunchApp() override;
    UpdateState updates() override;
    platform::Publisher<platform::Unit> updatesChanged() override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    void checkForUpdates() override;

private:
    ManagerGetter manager_;
    platform::PassthroughSubject<platform::Unit> updatesChanged_;
};

}  // namespace sliverine
