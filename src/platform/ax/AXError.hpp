#pragma once
// Result codes of the Accessibility interface. The numeric values are what callers compare and
// log; two of them (`noValue`, `attributeUnsupported`) mean "this element has no such value"
// rather than a failure.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
};

constexpr std::int32_t axErrorCode(AXError e) { return static_cast<std::int32_t>(e); }

/// The error with that numeric code, or nullopt for a number that is no Accessibility error.
std::optional<AXError> axErrorFromCode(std::int32_t code);
/// The lower-camel name of the error ("cannotComplete"), for logs and scene files.
std::string_view axErrorName(AXError e);
/// The error with that name, or nullopt.
std::optional<AXError> axErrorFromName(std::string_view name);

}  // namespace platform
