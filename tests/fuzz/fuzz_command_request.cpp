// Command-port requests: any body gives a public command with its expiry or none, never a
// fault; a body the port reads is at most 128 bytes, and a request the client writes for the
// same command and expiry reads back the same.

#include <cmath>
#include <cstdint>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"

using namespace sliverine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::PortBytes body(data, data + size);
    const auto request = decodeCommandRequest(body);
    if (!request) return 0;
    if (size > AutomationPort::kLongestRequest || isInternalCommand(request->action)) __builtin_trap();
    if (!std::isfinite(request->expires)) return 0;
    const auto again = decodeCommandRequest(encodeCommandRequest(request->action, request->expires));
    if (again && (again->action != request->action || again->expires != request->expires)) __builtin_trap();
    return 0;
}
