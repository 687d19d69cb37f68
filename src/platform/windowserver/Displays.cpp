/*
 * Answers display and Spaces queries from the simulated world that is current at the time of each
 * call. A caller resolves a service to a function pointer, takes the connection number from the
 * first service and hands it to the second, which turns the desktop's displays into an array of
 * dictionaries. The display states are copied under the desktop's lock, and the dictionaries are
 * built after it is released.
 */
#include "platform/windowserver/Displays.hpp"

#include <mutex>

#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {

constexpr std::int32_t kConnection = 0x5a07;

Value spaceValue(const sim::SpaceSpec& s) {
    ValueDictionary d;
    d.emplace("ManagedSpaceID", s.id);
    d.emplace("id64", s.id);
    d.emplace("type", static_cast<std::int64_t>(s.fullScreen ? 4 : 0));
    return Value(std::move(d));
}

std::int32_t mainConnectionID() { return kConnection; }

std::optional<Value> copyManagedDisplaySpaces(std::int32_t connection) {
    sim::World* world = sim::World::current();
    // A resolved pointer can be kept after the world or the service has gone, so both are tested
    // again on each call, here and under the lock.
    if (!world || connection != kConnection) return std::nullopt;
    sim::Desktop& desktop = world->desktop();
    std::vector<sim::DisplayState> displays;
    {
        std::lock_guard g(desktop.lock());
        const auto& m = desktop.model();
        if (!m.managedDisplaySpaces) return std::nullopt;
        // A set override is the whole answer, returned as it is, but only while the service is
        // available.
        if (m.spacesOverride) return *m.spacesOverride;
        displays = m.displays;
    }
    ValueArray out;
    for (const auto& d : displays) {
        ValueDictionary entry;
        // An explicit Spaces identifier wins over the display's UUID; "Main" stands in when there
        // is neither.
        entry.emplace("Display Identifier", d.spacesIdentifier.value_or(d.uuid.value_or("Main")));
        ValueArray spaces;
        for (const auto& s : d.spaces) {
            spaces.push_back(spaceValue(s));
            // If no listed Space has the id in `currentSpace`, the entry has no "Current Space"
            // key.
            if (s.id == d.currentSpace) entry.emplace("Current Space", spaceValue(s));
        }
        entry.emplace("Spaces", std::move(spaces));
        out.push_back(Value(std::move(entry)));
    }
    return Value(std::move(out));
}

}  // namespace

std::optional<std::string> displayUUIDString(std::uint32_t displayID) {
    sim::World* world = sim::World::current();
    if (!world) return std::nullopt;
    auto d = world->desktop().display(displayID);
    if (!d) return std::nullopt;
    return d->uuid;
}

MainConnectionIDFunction resolveMainConnectionIDFunction() {
    sim::World* world = sim::World::current();
    return world && world->desktop().mainConnectionAvailable() ? &mainConnectionID : nullptr;
}

CopyManagedDisplaySpacesFunction resolveCopyManagedDisplaySpacesFunction() {
    sim::World* world = sim::World::current();
    return world && world->desktop().managedDisplaySpacesAvailable() ? &copyManagedDisplaySpaces : nullptr;
}

}  // namespace platform
