// The defaults database's file: any bytes give values or a clear error, never a crash; a file
// that reads is written back in a form that reads again to the same text, with nothing kept
// aside a second time.

#include <cstdint>
#include <string>

#include "platform/foundation/DefaultsFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto contents = platform::readDefaultsFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!contents.problem.empty()) return 0;
    const std::string written = platform::defaultsFileText(contents.values, contents.raw);
    const auto again = platform::readDefaultsFile(written);
    if (!again.problem.empty() || !again.keptAside.empty()) __builtin_trap();
    if (platform::defaultsFileText(again.values, again.raw) != written) __builtin_trap();  // a fixed point
    return 0;
}
