#pragma once
// What the settings window reaches of the running program: the window manager's hot keys and its
// "apply rules now", through a getter, so the window never holds the manager itself; the
// recommended-settings checklist and the tutorial.

#include <functional>

#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

class AppSettings;
class TutorialWindowController;
class WindowManager;

class ProgramServices : public SettingsServices {
public:
    /// Answers the running window manager; null while there is none.
    using ManagerGetter = std::function<WindowManager*()>;

    /// Answers the tutorial controller to show.
    using TutorialGetter = std::function<std::shared_ptr<TutorialWindowController>()>;

    /// The checklist reads `settings`; the tutorial is the shared one unless a getter is given.
    explicit ProgramServices(ManagerGetter manager, AppSettings* settings = nullptr, TutorialGetter tutorial = {});

    std::shared_ptr<HotKeyManager> hotKeys() override;
    std::optional<std::int64_t> applyRulesNow() override;

    std::vector<SetupCheck> setupChecks(std::int64_t fingers) override;
    void showTutorial() override;

    // What the shell answers; none of it runs yet.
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
    AppSettings* settings_;
    TutorialGetter tutorial_;
    platform::PassthroughSubject<platform::Unit> updatesChanged_;
};

}  // namespace sliverine
