#pragma once
// What the settings window reaches of the running program: the window manager's hot keys and its
// "apply rules now", through a getter, so the window never holds the manager itself; the
// recommended-settings checklist and the tutorial; the version text, the privacy policy and the
// relaunch of the application's delegate; and the updater's state and options.

#include <functional>
#include <memory>

#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

class AppDelegate;
class AppSettings;
class TutorialWindowController;
class UpdateManager;
class WindowManager;

/// "1.4 (57)": the main bundle's short version and build, each "—" when missing or not a text.
std::string bundleVersionText();

class AppServices : public SettingsServices {
public:
    /// Answers the running window manager; null while there is none.
    using ManagerGetter = std::function<WindowManager*()>;
    /// Answers the tutorial controller to show.
    using TutorialGetter = std::function<std::shared_ptr<TutorialWindowController>()>;
    /// Answers the application's delegate; null while there is none.
    using DelegateGetter = std::function<std::shared_ptr<AppDelegate>()>;

    /// The checklist reads `settings`; the tutorial is the shared one unless a getter is given;
    /// without an update manager the updater's section stays empty, without a delegate nothing
    /// relaunches.
    explicit AppServices(ManagerGetter manager, AppSettings* settings = nullptr, TutorialGetter tutorial = {},
                         std::shared_ptr<UpdateManager> updates = nullptr, DelegateGetter delegate = {});
    ~AppServices() override;

    std::shared_ptr<HotKeyManager> hotKeys() override;
    std::optional<std::int64_t> applyRulesNow() override;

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
    AppSettings* settings_;
    TutorialGetter tutorial_;
    std::shared_ptr<UpdateManager> updates_;
    DelegateGetter delegate_;
    platform::PassthroughSubject<platform::Unit> updatesChanged_;
    /// A change of the updater's values is passed on once they are stored.
    std::shared_ptr<bool> changePending_ = std::make_shared<bool>(false);
    std::optional<platform::Subscription> updatesObservation_;
};

}  // namespace sliverine
