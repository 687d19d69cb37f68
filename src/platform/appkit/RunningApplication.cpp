/*
 * Builds application objects from the desktop's records and answers questions about their state by
 * finding the record again. The lookup goes by process id under the desktop's lock and then
 * compares the launch number and desktop token kept in the identity. Hidden and finished launching
 * come from the published copy of the record, termination from its live state. Requests such as
 * activate and hide test for termination first and call the desktop after that test has released
 * the lock.
 */
#include "platform/appkit/RunningApplication.hpp"

#include <mutex>

#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace detail {

ActivationPolicy policyOf(sim::AppPolicy p) {
    switch (p) {
        case sim::AppPolicy::regular:
            return ActivationPolicy::regular;
        case sim::AppPolicy::accessory:
            return ActivationPolicy::accessory;
        case sim::AppPolicy::prohibited:
            break;
    }
    return ActivationPolicy::prohibited;
}

// The application object of a record; the desktop's lock is held.
RunningApplicationRef applicationOf(const sim::AppRecord& app, std::uint64_t desktop) {
    RunningApplication::Identity id;
    id.pid = app.state.pid;
    id.bundleIdentifier = app.state.bundleIdentifier;
    id.launchDate = app.state.launchDate;
    id.localizedName = app.state.name;
    id.activationPolicy = policyOf(app.state.policy);
    id.launch = app.launch;
    id.desktop = desktop;
    return std::make_shared<const RunningApplication>(std::move(id));
}

RunningApplicationRef applicationWithPid(std::int32_t pid) {
    sim::World* world = sim::World::current();
    if (!world) return nullptr;
    sim::Desktop& d = world->desktop();
    std::lock_guard g(d.lock());
    const sim::AppRecord* app = sim::model::findApp(d.model(), pid);
    if (!app) return nullptr;
    return applicationOf(*app, d.token());
}

}  // namespace detail

namespace {

// The record of this very launch, with the lock held; null when it is gone or replaced.
template <class F>
auto withRecord(const RunningApplication::Identity& id, F&& f) {
    sim::World* world = sim::World::current();
    sim::Desktop* d = world ? &world->desktop() : nullptr;
    // The callback runs even when there is no record: without a world, or on another desktop, it
    // gets null and no lock is taken. Each callback therefore has to test app before it reads
    // anything.
    if (!d || d->token() != id.desktop) return f(nullptr, d);
    std::lock_guard g(d->lock());
    const sim::AppRecord* app = sim::model::findApp(d->model(), id.pid);
    // A process id can be used again. If the identity holds launch 3 and the record now shows
    // launch 5, the record belongs to a later process and counts as gone.
    if (app && app->launch != id.launch) app = nullptr;
    return f(app, d);
}

}  // namespace

RunningApplicationRef RunningApplication::current() {
    sim::World* world = sim::World::current();
    if (!world) return nullptr;
    return detail::applicationWithPid(world->desktop().ownProcess());
}

RunningApplicationRef RunningApplication::withProcessIdentifier(std::int32_t pid) {
    auto app = detail::applicationWithPid(pid);
    // A record can still be found with its terminated flag set, so finding one is not enough.
    if (app && app->isTerminated()) return nullptr;
    return app;
}

RunningApplicationRef RunningApplication::fromValue(const Value& value) { return value.objectAs<RunningApplication>(); }

// Hidden, active and finished launching are what this process has been told: a change reaches
// it when its main queue turns.
bool RunningApplication::isHidden() const {
    return withRecord(identity_, [](const sim::AppRecord* app, sim::Desktop*) { return app && app->published.hidden; });
}

bool RunningApplication::isFinishedLaunching() const {
    return withRecord(identity_, [](const sim::AppRecord* app, sim::Desktop*) { return app && app->published.finishedLaunching; });
}

bool RunningApplication::isTerminated() const {
    // A missing record counts as terminated, which also covers a process id taken over by a later
    // launch and a desktop that was replaced.
    return withRecord(identity_, [](const sim::AppRecord* app, sim::Desktop*) { return !app || app->state.terminated; });
}

bool RunningApplication::isActive() const {
    return withRecord(identity_, [&](const sim::AppRecord* app, sim::Desktop* d) {
        // The published frontmost id may still name a process that has ended, so the live
        // terminated flag overrides it.
        return app && !app->state.terminated && d->model().publishedFrontmost == identity_.pid;
    });
}

bool RunningApplication::activate() const {
    if (isTerminated()) return false;
    // The world is used without a null test because isTerminated has just returned false, which it
    // does only when it finds a world.
    return sim::World::current()->desktop().requestActivation(identity_.pid);
}

bool RunningApplication::hide() const {
    if (isTerminated()) return false;
    return sim::World::current()->desktop().hide(identity_.pid);
}

bool RunningApplication::unhide() const {
    if (isTerminated()) return false;
    return sim::World::current()->desktop().unhide(identity_.pid);
}

bool RunningApplication::equals(const OpaqueObject& other) const {
    const auto* o = dynamic_cast<const RunningApplication*>(&other);
    return o && o->identity_.pid == identity_.pid && o->identity_.launch == identity_.launch &&
           o->identity_.desktop == identity_.desktop;
}

std::size_t RunningApplication::hash() const {
    // Leaves out the desktop token that equals compares: equal objects still hash alike, and the
    // same pair on two desktops merely collides.
    return std::hash<std::int64_t>{}(identity_.pid) ^ (static_cast<std::size_t>(identity_.launch) << 20);
}

}  // namespace platform
