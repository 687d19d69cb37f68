/*
 * Takes the system version from the current world, or a default-constructed one without a world,
 * and compares it with a required minimum.
 */
#include "platform/services/OperatingSystem.hpp"

#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {

OperatingSystemVersion operatingSystemVersion() {
    if (sim::World* world = sim::World::current()) return world->services().operatingSystemVersion();
    return OperatingSystemVersion{};
}

bool isOperatingSystemAtLeast(OperatingSystemVersion version) { return operatingSystemVersion() >= version; }

}  // namespace platform
