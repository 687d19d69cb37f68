#include "platform/appkit/Bundle.hpp"

#include <system_error>

#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

std::optional<Bundle> Bundle::atPath(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    if (sim::World* world = sim::World::current())
        if (auto app = world->desktop().installedApplicationAt(path)) return Bundle(app->path, app->bundleIdentifier);
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    return Bundle(path, std::nullopt);
}

}  // namespace platform
