// URL commands: any text names a public command or none, never a fault; a text that names one is
// at most 128 bytes and is the command URL of that name, in some letter case of its scheme and host.

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/CommandNames.hpp"
#include "automation/CommandURL.hpp"

using namespace sliverine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto action = parseCommandURL(text);
    if (!action) return 0;
    if (size > 128 || isInternalCommand(*action)) __builtin_trap();
    const std::string expected = "sliverine://command/" + std::string(rawValue(*action));
    if (text.size() != expected.size()) __builtin_trap();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = i < 20 && text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != expected[i]) __builtin_trap();
    }
    return 0;
}
