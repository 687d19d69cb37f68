#include "platform/appkit/Workspace.hpp"

#include <mutex>

#include "platform/appkit/Screen.hpp"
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
    std::lock_guard g(d.lock());
    for (sim::Pid pid : d.model().launchOrder)
        if (const sim::AppRecord* app = sim::model::findApp(d.model(), pid)) out.push_back(detail::applicationOf(*app, d.token()));
    return out;
}

RunningApplicationRef Workspace::frontmostApplication() {
    sim::World* world = sim::World::current();
    if (!world) return nullptr;
    auto pid = world->desktop().frontmost();
    return pid ? RunningApplication::withProcessIdentifier(*pid) : nullptr;
}

RunningApplicationRef Workspace::applicationOf(const Notification& notification) {
    auto it = notification.userInfo.find(kWorkspaceApplicationKey);
    if (it == notification.userInfo.end()) return nullptr;
    return RunningApplication::fromValue(it->second);
}

}  // namespace platform

namespace platform::sim::model {

void postSystemNotification(const SystemNotification& n) {
    if (n.center == SystemNotification::Center::application) {
        NotificationCenter::defaultCenter().post(n.name);
        return;
    }
    ValueDictionary info;
    if (n.application)
        if (auto app = detail::applicationWithPid(*n.application)) info.emplace(std::string(kWorkspaceApplicationKey), Value(OpaqueRef(app)));
    NotificationCenter::workspaceCenter().post(n.name, nullptr, std::move(info));
}

}  // namespace platform::sim::model
