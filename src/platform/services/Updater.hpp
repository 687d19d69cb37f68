#pragma once
// The software-update framework: a standard controller whose updater is started once, three
// observed Boolean properties (whether a check can start now, whether the updater checks and
// downloads by itself), the two automatic options, and the check the person asks for.
//
// On the simulated desktop the updater reads the world's update feed (the latest version, or
// none when the feed cannot be reached); it never goes to the network. A check turns "can check"
// off, records its outcome a second later, shows the outcome in an alert and turns "can check"
// on again. The two options are kept in the program's defaults.
//
// Main queue only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Publisher.hpp"

namespace platform {

inline constexpr std::string_view kUpdaterAutomaticallyChecksKey = "updater.automaticallyChecks";
inline constexpr std::string_view kUpdaterAutomaticallyDownloadsKey = "updater.automaticallyDownloads";

class Updater {
public:
    /// Starts the updater: nullopt on success, else the error's localized description. Starting
    /// a started updater changes nothing.
    std::optional<std::string> start();
    bool isStarted() const { return started_; }

    /// Each delivers its current value at once, then every change.
    Publisher<bool> canCheckForUpdatesPublisher() const { return canCheck_.publisher(); }
    Publisher<bool> automaticallyChecksForUpdatesPublisher() const { return checks_.publisher(); }
    Publisher<bool> automaticallyDownloadsUpdatesPublisher() const { return downloads_.publisher(); }
    bool canCheckForUpdates() const { return canCheck_.value(); }
    bool automaticallyChecksForUpdates() const { return checks_.value(); }
    bool automaticallyDownloadsUpdates() const { return downloads_.value(); }

    void setAutomaticallyChecksForUpdates(bool on);
    void setAutomaticallyDownloadsUpdates(bool on);

private:
    friend class UpdaterController;
    void check(std::optional<std::string> sender);

    bool started_ = false;
    CurrentValueSubject<bool> canCheck_{false};
    CurrentValueSubject<bool> checks_{false};
    CurrentValueSubject<bool> downloads_{false};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class UpdaterController {
public:
    /// The standard controller, its updater not started, with no delegates.
    static std::shared_ptr<UpdaterController> makeStandard();
    Updater& updater() { return *updater_; }
    /// The check the person asked for; the sender names what asked (none from code). Does
    /// nothing while the updater cannot check.
    void checkForUpdates(std::optional<std::string> sender);

private:
    UpdaterController() : updater_(std::make_unique<Updater>()) {}
    std::unique_ptr<Updater> updater_;
};

}  // namespace platform
