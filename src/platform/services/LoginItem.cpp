/*
 * Forwards each request, under the stored bundle identifier, to the services of the world that is
 * current at the time of the call. Without a world the status is `notFound`, and both changes
 * return a fixed error text, since nullopt would mean success.
 */
#include "platform/services/LoginItem.hpp"

#include "platform/appkit/Bundle.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {
constexpr const char* kNoService = "The login item service is not available.";
}

LoginItemService LoginItemService::mainApp() {
    // A main bundle without an identifier falls back to the built-in one.
    return LoginItemService(Bundle::main().bundleIdentifier().value_or(std::string(builtInBundleIdentifier())));
}

LoginItemStatus LoginItemService::status() const {
    sim::World* world = sim::World::current();
    return world ? world->services().loginItemStatus(bundleIdentifier_) : LoginItemStatus::notFound;
}

std::optional<std::string> LoginItemService::registerItem() const {
    sim::World* world = sim::World::current();
    if (!world) return std::string(kNoService);
    return world->services().registerLoginItem(bundleIdentifier_);
}

std::optional<std::string> LoginItemService::unregisterItem() const {
    sim::World* world = sim::World::current();
    if (!world) return std::string(kNoService);
    return world->services().unregisterLoginItem(bundleIdentifier_);
}

}  // namespace platform
