#pragma once
// What the settings window needs of the window manager, the application shell and onboarding.
// Those parts implement it; the window reaches them only through this interface.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/SetupCheck.hpp"
#include "platform/foundation/Publisher.hpp"
#include "system/HotKeyManager.hpp"

namespace sliverine {

/// The software updater's published state.
struct UpdateState {
    /// The updater has started.
    bool isAvailable = false;
    bool canCheckForUpdates = false;
    bool automaticallyChecksForUpdates = false;
    bool automaticallyDownloadsUpdates = false;
    /// Why the updater could not start, when it could not.
    std::optional<std::string> startupError;

    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

class SettingsServices {
public:
    virtual ~SettingsServices() = default;

    // ---- the window manager ---------------------------------------------------------------
    /// The hot keys of the running window manager; null while none runs.
    virtual std::shared_ptr<HotKeyManager> hotKeys() = 0;
    /// Applies the app rules to the open windows of the shown strips: none when the window
    /// manager refuses (not managing, or a drag or swipe is under way), else the number of
    /// windows a rule was assigned to.
    virtual std::optional<std::int64_t> applyRulesNow() = 0;

    // ---- the application shell and onboarding ---------------------------------------------
    /// The recommended-settings checklist for a swipe finger count, from live system state.
    virtual std::vector<SetupCheck> setupChecks(std::int64_t fingers) = 0;
    virtual void showTutorial() = 0;
    /// "1.2 (34)": the short version and the build number.
    virtual std::string versionText() = 0;
    virtual void openPrivacyPolicy() = 0;
    virtual void relaunchApp() = 0;

    // ---- the updater ------------------------------------------------------------------------
    virtual UpdateState updates() = 0;
    /// Fires whenever a value of `updates` changes.
    virtual platform::Publisher<platform::Unit> updatesChanged() = 0;
    /// Sent to the updater's own setting; without an updater nothing happens.
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual void checkForUpdates() = 0;

    /// The program's services, installed by the application at start; until then a stand-in
    /// without window manager, updater or checklist.
    static std::shared_ptr<SettingsServices> shared();
    static void installShared(std::shared_ptr<SettingsServices> services);
};

}  // namespace sliverine
