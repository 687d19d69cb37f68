/*
 * Passes what the settings window asks for on to the window manager, the tutorial, the delegate
 * and the updater. The first three are looked up through getters at the moment of a call, so a
 * missing one gives an empty answer or no action. The updater is held directly, and its change
 * announcements travel through the main queue to updatesChanged_, whose listeners can then call
 * updates() for a fresh snapshot.
 */
#include "app/AppServices.hpp"

#include <utility>

#include "app/AppDelegate.hpp"
#include "app/PrivacyPolicy.hpp"
#include "app/SetupChecks.hpp"
#include "app/TutorialWindowController.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/AppSettings.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

std::string bundleVersionText() {
    const auto bundle = platform::Bundle::main();
    const auto text = [&bundle](std::string_view key) -> std::string {
        const auto* value = bundle.objectForInfoDictionaryKey(key);
        const auto* string = value ? value->text() : nullptr;
        // A missing key and a value that is not text end the same way: with just a build of 57 the
        // result reads "— (57)".
        return string ? *string : "—";
    };
    return text("CFBundleShortVersionString") + " (" + text("CFBundleVersion") + ")";
}

AppServices::AppServices(ManagerGetter manager, AppSettings* settings, TutorialGetter tutorial,
                         std::shared_ptr<UpdateManager> updates, DelegateGetter delegate)
    : manager_(std::move(manager)),
      settings_(settings),
      tutorial_(std::move(tutorial)),
      updates_(std::move(updates)),
      delegate_(std::move(delegate)) {
    if (!updates_) return;
    // The updater's values are announced before they are stored: the change is passed on from the
    // main queue's next turn, once for a burst, so that a reader sees the new values.
    updatesObservation_ = updates_->objectWillChange().sink(
        [pending = changePending_, subject = updatesChanged_](platform::Unit) mutable {
            // The first announcement of a burst sets the flag and queues a turn; later ones return
            // here until that turn runs. Both closures hold the flag and the subject, not this, so
            // a queued turn touches no member of destroyed services.
            if (*pending) return;
            *pending = true;
            platform::mainQueue()->async([pending, subject]() mutable {
                *pending = false;
                // The flag is cleared before sending, so a change that a listener causes here
                // queues another turn instead of being dropped.
                subject.send(platform::Unit{});
            });
        });
}

AppServices::~AppServices() = default;

std::shared_ptr<HotKeyManager> AppServices::hotKeys() {
    auto* manager = manager_ ? manager_() : nullptr;
    return manager ? manager->hotkeys : nullptr;
}

std::optional<std::int64_t> AppServices::applyRulesNow() {
    auto* manager = manager_ ? manager_() : nullptr;
    return manager ? manager->applyRulesNow() : std::nullopt;
}

std::vector<SetupCheck> AppServices::setupChecks(std::int64_t fingers) {
    // settings_ is borrowed, so the settings given to the constructor must outlive this object.
    return buildSetupChecks(settings_ ? *settings_ : AppSettings::shared(), fingers);
}

void AppServices::showTutorial() {
    // The shared controller stands in when no getter was given; a getter that answers null shows
    // nothing.
    if (auto tutorial = tutorial_ ? tutorial_() : TutorialWindowController::shared()) tutorial->show();
}

std::string AppServices::versionText() { return bundleVersionText(); }

// The qualified name is needed: unqualified, the call would find this member and recurse.
void AppServices::openPrivacyPolicy() { sliverine::openPrivacyPolicy(); }

void AppServices::relaunchApp() {
    if (auto delegate = delegate_ ? delegate_() : nullptr) delegate->relaunchApp();
}

UpdateState AppServices::updates() {
    if (!updates_) return {};
    return {updates_->isAvailable.get(), updates_->canCheckForUpdates.get(), updates_->automaticallyChecksForUpdates.get(),
            updates_->automaticallyDownloadsUpdates.get(), updates_->startupError.get()};
}

platform::Publisher<platform::Unit> AppServices::updatesChanged() { return updatesChanged_.publisher(); }

void AppServices::setAutomaticallyChecksForUpdates(bool on) {
    if (updates_) updates_->setAutomaticallyChecksForUpdates(on);
}

void AppServices::setAutomaticallyDownloadsUpdates(bool on) {
    if (updates_) updates_->setAutomaticallyDownloadsUpdates(on);
}

void AppServices::checkForUpdates() {
    if (updates_) updates_->checkForUpdates();
}

}  // namespace sliverine
