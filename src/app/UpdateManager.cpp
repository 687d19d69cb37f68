/*
 * Keeps the updater controller and passes values both ways: checks and option changes go down to
 * the updater, and its publishers bring the state back into the published fields. The order in
 * start() matters, because controller_ is filled only after the updater has started, and both
 * setters do nothing while it is null.
 */
#include "app/UpdateManager.hpp"

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/services/Updater.hpp"

namespace sliverine {

UpdateManager::UpdateManager() = default;
UpdateManager::~UpdateManager() = default;

std::shared_ptr<UpdateManager> UpdateManager::shared() {
    // The pointer is itself on the heap and is not deleted, so the manager is not destroyed among
    // the other statics at exit.
    static auto* manager = new std::shared_ptr<UpdateManager>(std::make_shared<UpdateManager>());
    return *manager;
}

void UpdateManager::start() {
    if (controller_) return;
    auto controller = platform::UpdaterController::makeStandard();
    auto& updater = controller->updater();
    // A returned value is the failure's reason; an empty one means the updater runs.
    if (auto failure = updater.start()) {
        // The controller goes with this scope; a later start tries again.
        startupError = platform::localizedFormat("Updates could not start. %@", *failure);
        return;
    }
    // Moving the pointer leaves the controller where it is, so the updater reference stays valid
    // below.
    controller_ = std::move(controller);
    if (startupError.get()) startupError = std::nullopt;
    isAvailable = true;
    // Each delivers its current value at once, then every change; the updater lives as long as
    // the controller, which the manager keeps.
    observations_.push_back(updater.canCheckForUpdatesPublisher().sink([this](const bool& on) { canCheckForUpdates = on; }));
    observations_.push_back(
        updater.automaticallyChecksForUpdatesPublisher().sink([this](const bool& on) { automaticallyChecksForUpdates = on; }));
    observations_.push_back(
        updater.automaticallyDownloadsUpdatesPublisher().sink([this](const bool& on) { automaticallyDownloadsUpdates = on; }));
}

void UpdateManager::checkForUpdates(std::optional<std::string> sender) {
    if (!canCheckForUpdates) return;
    platform::Application::shared().activate();
    if (controller_) controller_->checkForUpdates(std::move(sender));
}

void UpdateManager::checkForUpdates(const platform::MenuItem& item) { checkForUpdates(item.displayedTitle()); }

bool UpdateManager::validateMenuItem(const platform::MenuItem&) { return canCheckForUpdates; }

void UpdateManager::setAutomaticallyChecksForUpdates(bool on) {
    // The mirrored field is not written here; it changes when the sink made in start() delivers.
    if (controller_) controller_->updater().setAutomaticallyChecksForUpdates(on);
}

void UpdateManager::setAutomaticallyDownloadsUpdates(bool on) {
    if (controller_) controller_->updater().setAutomaticallyDownloadsUpdates(on);
}

}  // namespace sliverine
