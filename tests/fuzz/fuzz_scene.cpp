// Scene files: any bytes give a desktop or a clear error, never a fault, also while the built
// desktop runs on for a moment (launches finishing, animations, transitions).

#include <cstdint>
#include <string>

#include "platform/foundation/Json.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    std::string error;
    auto scene = platform::sim::decodeScene(*json, &error);
    if (!scene) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    platform::sim::World world;
    if (!platform::sim::buildScene(world.desktop(), *scene, &error) && error.empty()) __builtin_trap();
    world.advance(3);
    return 0;
}
