// Scene files: any bytes give a scene or a clear error, never a fault.

#include <cstdint>
#include <string>

#include "platform/foundation/Json.hpp"
#include "platform/sim/Scene.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    std::string error;
    auto scene = platform::sim::decodeScene(*json, &error);
    if (!scene && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
