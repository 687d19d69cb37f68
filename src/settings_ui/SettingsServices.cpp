#include "settings_ui/SettingsServices.hpp"

#include <mutex>

namespace sliverine {

namespace {

// Stands in until the application installs its services: no window manager, no updater, an
// empty checklist; the version is unknown.
class AbsentServices final : public SettingsServices {
public:
    std::shared_ptr<HotKeyManager> hotKeys() override { return nullptr; }
    std::optional<std::int64_t> applyRulesNow() override { return std::nullopt; }
    std::vector<SetupCheck> setupChecks(std::int64_t) override { return {}; }
    void showTutorial() override {}
    std::string versionText() override { return "— (—)"; }
    void openPrivacyPolicy() override {}
    void relaunchApp() override {}
    UpdateState updates() override { return {}; }
    platform::Publisher<platform::Unit> updatesChanged() override { return changed_.publisher(); }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void checkForUpdates() override {}

private:
    platform::PassthroughSubject<platform::Unit> changed_;
};

struct Installed {
    std::mutex mutex;
    std::shared_ptr<SettingsServices> services;
};

Installed& installed() {
    static Installed* i = new Installed;  // asked for from the shared controller, which lives to the end
    return *i;
}

}  // namespace

std::shared_ptr<SettingsServices> SettingsServices::shared() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    if (!i.services) i.services = std::make_shared<AbsentServices>();
    return i.services;
}

void SettingsServices::installShared(std::shared_ptr<SettingsServices> services) {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    i.services = std::move(services);
}

}  // namespace sliverine
