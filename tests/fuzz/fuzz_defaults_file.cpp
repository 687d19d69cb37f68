// The defaults database's file: any bytes give values or a clear error, and values that decode
// are written back in a form that decodes again.

#include <cstdint>
#include <string>

#include "platform/foundation/Json.hpp"
#include "platform/foundation/PropertyList.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    std::string error;
    auto value = platform::valueFromJson(*json, &error);
    if (!value) return 0;
    auto written = platform::valueToJson(*value);
    if (!written) return 0;
    if (!platform::valueFromJson(*written)) __builtin_trap();  // what is written must read back
    return 0;
}
