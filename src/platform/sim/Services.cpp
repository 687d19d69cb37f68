/*
 * Keeps the settable state of the simulated platform services behind one mutex: setters store
 * values under the lock, and getters hand out copies, so no caller holds a reference into the
 * shared state. Calls that can be told to fail take their pending failure out of a one-shot slot
 * before doing anything else, and panes, update checks and launches go into bounded records.
 * Opening a URL is the one path that leads out to the application object, and it does so after the
 * lock is released. The identifier seed is set through a free function instead of a member, so
 * construction and destruction have to set and clear it.
 */
#include "platform/sim/Services.hpp"

#include <algorithm>
#include <cctype>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/foundation/Uuid.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/PortRegistry.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

namespace {
constexpr const char* kApprovalNeeded = "Operation not permitted";
constexpr const char* kNotFound = "The login item's application could not be found.";

// The scheme of a URL, lower-cased, when it has a syntactically valid one.
std::optional<std::string> lowerScheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return std::nullopt;
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}
/// Adds an entry to one of the records, which keeps the latest `Services::kRecord`.
template <class T>
void keepLatest(std::deque<T>& record, T entry) {
    // One entry comes in per call, so dropping one is enough to hold the limit: the 10001st entry
    // pushes out the first.
    record.push_back(std::move(entry));
    if (record.size() > Services::kRecord) record.pop_front();
}

}  // namespace

// The engine is asked for during construction, so the world must be able to answer
// `virtualEngine()` before it builds its services.
Services::Services(World& world) : world_(world), ports_(std::make_shared<PortRegistry>()) {
    // A virtual world is the same on every run, its identifiers too.
    if (world_.virtualEngine()) seedUUIDs(0);
}

// Without this, a seed set here would stay in force after the services are gone.
Services::~Services() { setUuidSeed(std::nullopt); }

void Services::setMainBundlePath(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    bundlePath_ = std::move(path);
}

std::optional<std::filesystem::path> Services::mainBundlePath() const {
    std::lock_guard lock(mutex_);
    return bundlePath_;
}

void Services::setMainBundleInfoValue(std::string key, std::optional<Value> value) {
    std::lock_guard lock(mutex_);
    // A key stored with nullopt means "remove this value", which differs from an absent key,
    // meaning "unchanged". A later call for the same key replaces the earlier change.
    infoChanges_[std::move(key)] = std::move(value);
}

std::map<std::string, std::optional<Value>> Services::mainBundleInfoChanges() const {
    std::lock_guard lock(mutex_);
    return infoChanges_;
}

void Services::setMainBundleResourceDirectory(std::filesystem::path directory) {
    std::lock_guard lock(mutex_);
    resourceDirectory_ = std::move(directory);
}

std::optional<std::filesystem::path> Services::mainBundleResourceDirectory() const {
    std::lock_guard lock(mutex_);
    return resourceDirectory_;
}

void Services::setOperatingSystemVersion(OperatingSystemVersion version) {
    std::lock_guard lock(mutex_);
    osVersion_ = version;
}

OperatingSystemVersion Services::operatingSystemVersion() const {
    std::lock_guard lock(mutex_);
    return osVersion_;
}

LoginItemStatus Services::loginItemStatus(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto it = loginItems_.find(bundleIdentifier);
    // Looks up with `find`, so asking about an unknown identifier adds no entry.
    return it == loginItems_.end() ? LoginItemStatus::notRegistered : it->second;
}

void Services::setLoginItemStatus(const std::string& bundleIdentifier, LoginItemStatus status) {
    std::lock_guard lock(mutex_);
    loginItems_[bundleIdentifier] = status;
}

void Services::setLoginItemsRequireApproval(bool required) {
    std::lock_guard lock(mutex_);
    loginApprovalRequired_ = required;
}

void Services::failNextLoginItemCall(std::string description) {
    std::lock_guard lock(mutex_);
    loginFailure_ = std::move(description);
}

// Answers nullopt on success and the failure's description otherwise.
std::optional<std::string> Services::registerLoginItem(const std::string& bundleIdentifier) {
    std::lock_guard lock(mutex_);
    // The exchange empties the slot, so exactly one call fails, whichever of register and
    // unregister comes first. It precedes the map access so that the failing call leaves no entry
    // behind.
    if (auto failure = std::exchange(loginFailure_, std::nullopt)) return failure;
    LoginItemStatus& status = loginItems_.try_emplace(bundleIdentifier, LoginItemStatus::notRegistered).first->second;
    if (status == LoginItemStatus::notFound) return std::string(kNotFound);
    // Checked before the approval rule: an item already enabled stays enabled and succeeds even
    // while approval is required.
    if (status == LoginItemStatus::enabled) return std::nullopt;
    if (loginApprovalRequired_) {
        // This failure does change the state. Registering again fails the same way while approval
        // is required, and enables the item once that is switched off.
        status = LoginItemStatus::requiresApproval;
        return std::string(kApprovalNeeded);
    }
    status = LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<std::string> Services::unregisterLoginItem(const std::string& bundleIdentifier) {
    std::lock_guard lock(mutex_);
    if (auto failure = std::exchange(loginFailure_, std::nullopt)) return failure;
    auto it = loginItems_.find(bundleIdentifier);
    if (it != loginItems_.end() && it->second == LoginItemStatus::notFound) return std::string(kNotFound);
    // An unknown identifier counts as success and gets no entry; an item still waiting for
    // approval also returns to `notRegistered`.
    if (it != loginItems_.end()) it->second = LoginItemStatus::notRegistered;
    return std::nullopt;
}

Services::UrlOutcome Services::openURL(std::string_view url) {
    if (auto pane = settingsPaneForURL(url)) {
        // The lock lasts only for this block. The code below calls into the bundle and the
        // application object, and the mutex is not recursive, so a call from there back into these
        // services would deadlock if it were still held.
        std::lock_guard lock(mutex_);
        // A refused link is not recorded.
        if (settingsRefuse_) return UrlOutcome::refused;
        keepLatest(openedPanes_, *pane);
        return UrlOutcome::openedSettings;
    }
    const auto scheme = lowerScheme(url);
    if (!scheme) return UrlOutcome::notMine;
    const auto schemes = Bundle::main().urlSchemes();
    if (std::find(schemes.begin(), schemes.end(), *scheme) == schemes.end()) return UrlOutcome::notMine;
    // On the main queue, in order. The application object keeps those that arrive before
    // launching finished and hands them over first.
    if (isMainQueue())
        Application::shared().openURLs({std::string(url)});
    else
        mainQueue()->async([text = std::string(url)] { Application::shared().openURLs({text}); });
    // Off the main queue this returns once the delivery is queued, perhaps before the application
    // has seen the URL. The queued block owns a copy of the text because the caller's view may be
    // gone by then.
    return UrlOutcome::deliveredToProgram;
}

std::vector<SettingsPane> Services::openedSettingsPanes() const {
    std::lock_guard lock(mutex_);
    return {openedPanes_.begin(), openedPanes_.end()};
}

void Services::setSettingsRefuseToOpen(bool refuse) {
    std::lock_guard lock(mutex_);
    settingsRefuse_ = refuse;
}

void Services::setUpdateFeedVersion(std::string latestVersion) {
    std::lock_guard lock(mutex_);
    feedVersion_ = std::move(latestVersion);
}

void Services::setUpdateFeedReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    feedReachable_ = reachable;
}

Services::UpdateFeed Services::updateFeed() const {
    std::lock_guard lock(mutex_);
    // Both values are read under one lock, so they belong to the same moment.
    return {feedReachable_, feedVersion_};
}

void Services::setUpdaterStartFailure(std::optional<std::string> description) {
    std::lock_guard lock(mutex_);
    updaterStartFailure_ = std::move(description);
}

std::optional<std::string> Services::updaterStartFailure() const {
    std::lock_guard lock(mutex_);
    return updaterStartFailure_;
}

void Services::recordUpdateCheck(UpdateCheck check) {
    std::lock_guard lock(mutex_);
    keepLatest(updateChecks_, std::move(check));
}

std::vector<Services::UpdateCheck> Services::updateChecks() const {
    std::lock_guard lock(mutex_);
    return {updateChecks_.begin(), updateChecks_.end()};
}

std::int64_t Services::setPasteboardString(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    pasteboard_ = std::move(text);
    // Counts every call, including one that empties the pasteboard or sets the same text again;
    // the first call returns 1.
    return ++pasteboardChanges_;
}

std::optional<std::string> Services::pasteboardString() const {
    std::lock_guard lock(mutex_);
    return pasteboard_;
}

std::int64_t Services::pasteboardChangeCount() const {
    std::lock_guard lock(mutex_);
    return pasteboardChanges_;
}

std::vector<Services::Launch> Services::launches() const {
    std::lock_guard lock(mutex_);
    return {launches_.begin(), launches_.end()};
}

void Services::failNextLaunch(std::string description) {
    std::lock_guard lock(mutex_);
    launchFailure_ = std::move(description);
}

LaunchedProcess Services::recordLaunch(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    std::lock_guard lock(mutex_);
    LaunchedProcess result;
    // A failed launch uses up no process id: if the first launch fails, the second still gets
    // 70000.
    if (auto failure = std::exchange(launchFailure_, std::nullopt))
        result.error = std::move(*failure);
    else
        result.pid = nextChildPid_++;
    // Failed launches are recorded too, with their error.
    keepLatest(launches_, Launch{executable, arguments, result});
    return result;
}

void Services::noteLaunch(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                          const LaunchedProcess& result) {
    std::lock_guard lock(mutex_);
    // Leaves the pending launch failure and the made-up process ids alone, since the outcome is
    // already decided.
    keepLatest(launches_, Launch{executable, arguments, result});
}

void Services::seedUUIDs(std::uint64_t seed) { setUuidSeed(seed); }

}  // namespace platform::sim
