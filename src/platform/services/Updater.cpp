/*
 * Runs an update check in two halves on the main queue. The first closes the canCheck_ gate and
 * schedules the second, which compares versions, records and shows the outcome, then opens the
 * gate again. Nothing can be checked until start() has succeeded, because that is what first opens
 * the gate. The two options live both in the defaults and in subjects that observers watch;
 * start() copies the stored values into the subjects, and the setters update both.
 */
#include "platform/services/Updater.hpp"

#include <charconv>
#include <vector>

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {

constexpr double kCheckDuration = 1.0;

std::string runningVersion() {
    const Bundle bundle = Bundle::main();
    const Value* v = bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
    // A missing key and a value that is not text both end as an empty string, which versionParts()
    // reads as the single number 0.
    return v && v->text() ? *v->text() : std::string();
}

// A version's numbers ("1.10.2" → 1, 10, 2); a part that is no number counts as 0.
std::vector<long long> versionParts(std::string_view version) {
    std::vector<long long> parts;
    while (true) {
        const auto dot = version.find('.');
        const std::string_view part = version.substr(0, dot);
        long long n = 0;
        // On failure or overflow from_chars leaves n at 0. It stops at the first character that is
        // no digit, so "3b2" counts as 3.
        std::from_chars(part.data(), part.data() + part.size(), n);
        parts.push_back(n);
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    while (parts.size() > 1 && parts.back() == 0) parts.pop_back();
    // With trailing zeros dropped, "1.2.0" and "1.2" both give {1, 2} and compare equal. One part
    // is always kept, so "0.0" gives {0}.
    return parts;
}

void showOutcome(const sim::Services::UpdateCheck& check, const std::string& running) {
    auto alert = Alert::make();
    switch (check.outcome) {
        case sim::Services::UpdateOutcome::upToDate:
            alert->messageText = localized("You're up to date!");
            alert->informativeText = localizedFormat("Sliverine %@ is currently the newest version available.", running);
            break;
        case sim::Services::UpdateOutcome::updateAvailable:
            alert->messageText = localized("A new version of Sliverine is available!");
            alert->informativeText = localizedFormat("Sliverine %@ is now available—you have %@.", check.latestVersion, running);
            break;
        case sim::Services::UpdateOutcome::unreachable:
            alert->messageText = localized("Update Error!");
            alert->informativeText = localized("An error occurred in retrieving update information. Please try again later.");
            break;
    }
    alert->addButton(localized("OK"));
    alert->show();
}

}  // namespace

std::optional<std::string> Updater::start() {
    if (started_) return std::nullopt;
    sim::World* world = sim::World::current();
    if (!world) return localized("The update feed is not available.");
    // Both failure returns come before started_ is set, so a later call can try again.
    if (auto failure = world->services().updaterStartFailure()) return failure;
    started_ = true;
    auto defaults = Defaults::standard();
    // Observers hear of a change only.
    if (const bool on = defaults->boolForKey(kUpdaterAutomaticallyChecksKey); on != checks_.value()) checks_.send(on);
    if (const bool on = defaults->boolForKey(kUpdaterAutomaticallyDownloadsKey); on != downloads_.value()) downloads_.send(on);
    // Sent last, so an observer that reacts to it already finds the stored options loaded.
    canCheck_.send(true);
    return std::nullopt;
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    // Written even when the subject already holds the value: before start() the subject is false
    // whatever is stored, so turning the option off must still overwrite a stored true.
    Defaults::standard()->set(kUpdaterAutomaticallyChecksKey, Value(on));
    if (checks_.value() != on) checks_.send(on);
}

void Updater::setAutomaticallyDownloadsUpdates(bool on) {
    Defaults::standard()->set(kUpdaterAutomaticallyDownloadsKey, Value(on));
    if (downloads_.value() != on) downloads_.send(on);
}

void Updater::check(std::optional<std::string> sender) {
    if (!started_ || !canCheck_.value()) return;
    sim::World* world = sim::World::current();
    if (!world) return;
    // Closed only once the early returns are past; from here further requests are dropped until
    // the callback opens it again.
    canCheck_.send(false);
    // The callback holds a raw this, so it tests this token first: the token expires with the
    // updater, and a destroyed one is never touched.
    std::weak_ptr<bool> alive = alive_;
    mainQueue()->asyncAfter(kCheckDuration, [this, alive, sender = std::move(sender)] {
        if (alive.expired()) return;
        sim::World* w = sim::World::current();
        if (!w) return;
        const std::string running = runningVersion();
        sim::Services::UpdateCheck check;
        check.time = mediaTime();
        check.sender = sender;
        if (const auto feed = w->services().updateFeed(); feed.reachable) {
            // A reachable feed that names no version counts as offering the running one, which
            // gives upToDate.
            check.latestVersion = feed.latestVersion.value_or(running);
            // Vectors compare number by number, so 1.10 is above 1.9.5, where text comparison
            // would say the opposite. A longer version wins over its own prefix: 1.2.1 is above
            // 1.2.
            check.outcome = versionParts(check.latestVersion) > versionParts(running) ? sim::Services::UpdateOutcome::updateAvailable
                                                                                      : sim::Services::UpdateOutcome::upToDate;
        } else {
            check.outcome = sim::Services::UpdateOutcome::unreachable;
        }
        w->services().recordUpdateCheck(check);
        showOutcome(check, running);
        canCheck_.send(true);
    });
}

std::shared_ptr<UpdaterController> UpdaterController::makeStandard() {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<UpdaterController>(new UpdaterController());
}

void UpdaterController::checkForUpdates(std::optional<std::string> sender) { updater_->check(std::move(sender)); }

}  // namespace platform
