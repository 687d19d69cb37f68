// URL components: any text gives its parts or none, never a fault; the parts, written back
// together, read as the same parts again.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/UrlComponents.hpp"

using platform::UrlComponents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parts = UrlComponents::parse(text);
    if (!parts) return 0;
    if (parts->port && *parts->port < 0) __builtin_trap();
    // These three parts are written back below only inside the "//" branch, so without a host they
    // would be lost from the joined text.
    if ((parts->user || parts->password || parts->port) && !parts->host) __builtin_trap();
    std::string joined;
    // Each delimiter is written whenever its part is present, even if that part is an empty
    // string, so a present but empty query stays apart from no query at all.
    if (parts->scheme) joined += *parts->scheme + ":";
    if (parts->host) {
        joined += "//";
        if (parts->user) {
            joined += *parts->user;
            if (parts->password) joined += ":" + *parts->password;
            joined += "@";
        }
        joined += *parts->host;
        if (parts->port) joined += ":" + std::to_string(*parts->port);
    }
    joined += parts->path;
    if (parts->query) joined += "?" + *parts->query;
    if (parts->fragment) joined += "#" + *parts->fragment;
    const auto again = UrlComponents::parse(joined);
    if (!again || !(*again == *parts)) __builtin_trap();
    return 0;
}
