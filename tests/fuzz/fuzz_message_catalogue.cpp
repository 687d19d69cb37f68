// Compiled text catalogues: any bytes give a catalogue or none, never a fault; every text a
// catalogue finds lies inside the bytes it was read from.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/MessageCatalogue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto catalogue = platform::MessageCatalogue::parse(bytes);
    if (!catalogue) return 0;
    if (catalogue->size() > size / 8) __builtin_trap();
    // Look up every stretch of the input between NULs: the originals are among them.
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const auto translated = catalogue->find(rest.substr(0, end));
        if (translated && (translated->empty() || translated->size() > size)) __builtin_trap();
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
