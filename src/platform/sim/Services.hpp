#pragma once
// The world's side of the platform services: the program's bundle as the world installs it,
// the operating system's version, login items, the settings panes the program opened, and the
// identifiers it draws. Tests set and read these; the program reaches them only through the
// headers of platform/services and platform/appkit.
//
// Every member is thread-safe; nothing calls out while the services' lock is held.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/services/ChildProcess.hpp"
#include "platform/services/LoginItem.hpp"
#include "platform/services/OperatingSystem.hpp"
#include "platform/services/SettingsPanes.hpp"

namespace platform::sim {

class World;
class PortRegistry;

class Services {
public:
    explicit Services(World& world);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // ---- the program's bundle ---------------------------------------------------------------
    /// Where the program's bundle lies (by default the folder of the running executable).
    void setMainBundlePath(std::filesystem::path path);
    std::optional<std::filesystem::path> mainBundlePath() const;
    /// Replaces a value of the bundle's information, or removes it (nullopt).
    void setMainBundleInfoValue(std::string key, std::optional<Value> value);
    std::map<std::string, std::optional<Value>> mainBundleInfoChanges() const;
    /// The folder the bundle's resources are looked up in (by default the build's resources).
    void setMainBundleResourceDirectory(std::filesystem::path directory);
    std::optional<std::filesystem::path> mainBundleResourceDirectory() const;

    // ---- the operating system -------------------------------------------------------------------
    void setOperatingSystemVersion(OperatingSystemVersion version);
    OperatingSystemVersion operatingSystemVersion() const;

    // ---- login items (they end with the world) --------------------------------------------------
    LoginItemStatus loginItemStatus(const std::string& bundleIdentifier) const;
    void setLoginItemStatus(const std::string& bundleIdentifier, LoginItemStatus status);
    /// While set, registering leaves the item waiting for the person's approval and fails.
    void setLoginItemsRequireApproval(bool required);
    /// The next register or unregister call fails with this description and changes nothing.
    void failNextLoginItemCall(std::string description);
    std::optional<std::string> registerLoginItem(const std::string& bundleIdentifier);
    std::optional<std::string> unregisterLoginItem(const std::string& bundleIdentifier);

    // ---- opening URLs ----------------------------------------------------------------------------
    enum class UrlOutcome {
        notMine,             ///< neither the program's scheme nor a settings link: the desktop opens it
        refused,             ///< a settings link while the settings refuse to open
        deliveredToProgram,  ///< handed to the program (its scheme)
        openedSettings,      ///< the settings opened at a pane
    };
    /// The program's own scheme goes to the program's application object, in order, on the main
    /// queue (those opened before launching finished reach it first); a settings link opens its
    /// pane (recorded).
    UrlOutcome openURL(std::string_view url);
    /// What the services record (the panes opened, the update checks, the launches) keeps the
    /// latest this many entries of each: a desktop that runs for days keeps no more.
    static constexpr std::size_t kRecord = 10000;

    /// The latest panes opened, oldest first.
    std::vector<SettingsPane> openedSettingsPanes() const;
    void setSettingsRefuseToOpen(bool refuse);

    // ---- the update feed (no network) --------------------------------------------------------------
    enum class UpdateOutcome { upToDate, updateAvailable, unreachable };
    struct UpdateCheck {
        double time = 0;  ///< media time when the outcome was recorded
        std::optional<std::string> sender;
        UpdateOutcome outcome = UpdateOutcome::upToDate;
        std::string latestVersion;  ///< what the feed offered (empty when unreachable)
        friend bool operator==(const UpdateCheck&, const UpdateCheck&) = default;
    };
    /// The latest version the feed offers; the program's own version until set.
    void setUpdateFeedVersion(std::string latestVersion);
    /// While unreachable, checks end in `unreachable`.
    void setUpdateFeedReachable(bool reachable);
    struct UpdateFeed {
        bool reachable = true;
        /// None: the version the program runs.
        std::optional<std::string> latestVersion;
    };
    UpdateFeed updateFeed() const;
    /// Starting the updater fails with this description (nullopt: it starts).
    void setUpdaterStartFailure(std::optional<std::string> description);
    std::optional<std::string> updaterStartFailure() const;
    void recordUpdateCheck(UpdateCheck check);
    std::vector<UpdateCheck> updateChecks() const;

    // ---- child processes -------------------------------------------------------------------------
    struct Launch {
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        LaunchedProcess result;
    };
    /// The latest launches, oldest first (real spawns on threads included).
    std::vector<Launch> launches() const;
    /// The next launch on virtual time fails with this description.
    void failNextLaunch(std::string description);
    /// On virtual time: records a launch and answers it (a made-up process id, or the failure).
    LaunchedProcess recordLaunch(const std::filesystem::path& executable, const std::vector<std::string>& arguments);
    /// On threads: records a real spawn's outcome.
    void noteLaunch(const std::filesystem::path& executable, const std::vector<std::string>& arguments, const LaunchedProcess& result);

    // ---- the general pasteboard ------------------------------------------------------------------
    /// Replaces the pasteboard's text (none empties it), as any application copying does;
    /// returns the new change count.
    std::int64_t setPasteboardString(std::optional<std::string> text);
    std::optional<std::string> pasteboardString() const;
    std::int64_t pasteboardChangeCount() const;

    // ---- message ports on virtual time ---------------------------------------------------------
    /// Shared, so that a port outliving the world finds the registry gone.
    std::shared_ptr<PortRegistry> ports() const { return ports_; }

    // ---- identifiers ------------------------------------------------------------------------------
    /// Restarts the world's identifier source from a seed (a virtual world starts from seed 0;
    /// one on threads draws from the system's randomness until seeded).
    void seedUUIDs(std::uint64_t seed);

private:
    World& world_;
    std::shared_ptr<PortRegistry> ports_;
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> bundlePath_;
    std::map<std::string, std::optional<Value>> infoChanges_;
    std::optional<std::filesystem::path> resourceDirectory_;
    OperatingSystemVersion osVersion_;
    std::map<std::string, LoginItemStatus> loginItems_;
    bool loginApprovalRequired_ = false;
    std::optional<std::string> loginFailure_;
    std::deque<SettingsPane> openedPanes_;
    bool settingsRefuse_ = false;
    std::optional<std::string> feedVersion_;
    bool feedReachable_ = true;
    std::optional<std::string> updaterStartFailure_;
    std::deque<UpdateCheck> updateChecks_;
    std::deque<Launch> launches_;
    std::optional<std::string> launchFailure_;
    std::int32_t nextChildPid_ = 70000;
    std::optional<std::string> pasteboard_;
    std::int64_t pasteboardChanges_ = 0;
};

}  // namespace platform::sim
