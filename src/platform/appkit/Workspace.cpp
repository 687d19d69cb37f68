/*
 * Answers queries about running and installed applications from the desktop of the current
 * simulated world, and hands requests to open applications, URLs and files to that desktop. The
 * world is looked up afresh in each call that needs it, and without one the result is empty, null
 * or false. Notifications flow the other way: the model's system notifications are posted in a
 * notification centre, with the application object under the user info key that the notification
 * lookup here reads back.
 */
#include "platform/appkit/Workspace.hpp"

#include <cctype>
#include <mutex>

#include "platform/appkit/ApplicationIcon.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace detail {
RunningApplicationRef applicationOf(const sim::AppRecord& app, std::uint64_t desktop);
RunningApplicationRef applicationWithPid(std::int32_t pid);
}  // namespace detail

std::vector<RunningApplicationRef> Workspace::runningApplications() {
    std::vector<RunningApplicationRef> out;
    sim::World* world = sim::World::current();
    if (!world) return out;
    sim::Desktop& d = world->desktop();
    // Held for the whole walk, since both the launch order and the records found by pid belong to
    // the model. A pid without a record is skipped.
    std::lock_guard g(d.lock());
    for (sim::Pid pid : d.model().launchOrder)
        if (const sim::AppRecord* app = sim::model::findApp(d.model(), pid)) out.push_back(detail::applicationOf(*app, d.token()));
    return out;
}

RunningApplicationRef Workspace::frontmostApplication() {
    sim::World* world = sim::World::current();
    if (!world) return nullptr;
    std::optional<sim::Pid> pid;
    {
        // The inner block copies just the pid under the lock, so the lookup below runs after its
        // release.
        std::lock_guard g(world->desktop().lock());
        pid = world->desktop().model().publishedFrontmost;
    }
    return pid ? RunningApplication::withProcessIdentifier(*pid) : nullptr;
}

RunningApplicationRef Workspace::applicationOf(const Notification& notification) {
    auto it = notification.userInfo.find(kWorkspaceApplicationKey);
    if (it == notification.userInfo.end()) return nullptr;
    return RunningApplication::fromValue(it->second);
}

std::optional<std::filesystem::path> Workspace::urlForApplication(std::string_view bundleIdentifier) {
    sim::World* world = sim::World::current();
    if (!world || bundleIdentifier.empty()) return std::nullopt;
    auto bundle = world->desktop().installedApplicationFor(bundleIdentifier);
    if (!bundle) return std::nullopt;
    return bundle->path;
}

void Workspace::openApplication(const std::filesystem::path& applicationURL, OpenConfiguration configuration,
                                OpenCompletion completion) {
    sim::World* world = sim::World::current();
    std::optional<sim::Pid> pid;
    if (world) pid = world->desktop().openApplication(applicationURL, configuration.activates);
    // Tested only after the opening, so a null completion still opens the application.
    if (!completion) return;
    RunningApplicationRef app = pid ? RunningApplication::withProcessIdentifier(*pid) : nullptr;
    std::optional<std::string> error;
    // Set exactly when `app` is null, so the completion gets either an application or an error;
    // having no world ends here too.
    if (!app) error = "The application at \"" + applicationURL.string() + "\" cannot be opened: no application is installed there.";
    // Like the workspace's own answer, the completion comes after the call has returned.
    mainQueue()->async([completion = std::move(completion), app = std::move(app), error = std::move(error)] { completion(app, error); });
}

bool Workspace::openURL(std::string_view url) {
    sim::World* world = sim::World::current();
    return world && world->desktop().openURL(url);
}

bool Workspace::openFile(const std::filesystem::path& path) {
    if (!path.is_absolute()) return false;
    // The file URL of the path, with the characters a URL cannot carry as they are escaped.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Works byte by byte, unsigned so that `isalnum` and the shift get no negative value. A space
    // (0x20) becomes "%20", and "%" itself becomes "%25", so a name containing "%20" keeps its
    // meaning.
    for (unsigned char c : path.string()) {
        const bool plain = std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return openURL(url);
}

Image Workspace::iconForFile(const std::filesystem::path& path) { return fileIcon(path); }

bool Workspace::accessibilityDisplayShouldReduceTransparency() {
    sim::World* world = sim::World::current();
    return world && world->desktop().reduceTransparency();
}

}  // namespace platform

namespace platform::sim::model {

void postSystemNotification(const SystemNotification& n) {
    if (n.center == SystemNotification::Center::application) {
        NotificationCenter::defaultCenter().post(n.name);
        return;
    }
    ValueDictionary info;
    // When the pid yields no application, the notification is still posted, without the key, and
    // `applicationOf` then answers null.
    if (n.application)
        if (auto app = detail::applicationWithPid(*n.application)) info.emplace(std::string(kWorkspaceApplicationKey), Value(OpaqueRef(app)));
    NotificationCenter::workspaceCenter().post(n.name, nullptr, std::move(info));
}

}  // namespace platform::sim::model
