/*
 * Answers the settings window from values a test has set, and passes both updater toggles through
 * one path that stores the new state and then signals it.
 */
#include "support/FakeSettingsServices.hpp"

namespace testsupport {

void FakeSettingsServices::publishUpdates(sliverine::UpdateState state) {
    // Stored before the signal, so a subscriber that calls updates() in response reads the new
    // state.
    updates_ = std::move(state);
    changed_.send({});
}

std::vector<sliverine::SetupCheck> FakeSettingsServices::setupChecks(std::int64_t fingers) {
    setupCheckCalls.push_back(fingers);
    return fingers == 3 ? checksForThree : checksForFour;
}

// The updater republishes the values it takes, as the real update manager does.
void FakeSettingsServices::setAutomaticallyChecksForUpdates(bool on) {
    if (!hasUpdater) return;
    auto next = updates_;
    next.automaticallyChecksForUpdates = on;
    publishUpdates(next);
}

void FakeSettingsServices::setAutomaticallyDownloadsUpdates(bool on) {
    if (!hasUpdater) return;
    auto next = updates_;
    next.automaticallyDownloadsUpdates = on;
    publishUpdates(next);
}

}  // namespace testsupport
