/*
 * Translates Accessibility errors between enumerator, number and name through one constant table.
 * The three lookups scan it from the start and return the first match, so a row missing there is
 * unknown to all of them.
 */
#include "platform/ax/AXError.hpp"

#include <array>
#include <utility>

namespace platform {

namespace {
// The count is part of the type: a new enumerator needs both a row and a larger count. A count
// above the number of rows would leave trailing pairs of success with an empty name.
constexpr std::array<std::pair<AXError, std::string_view>, 14> kNames{{
    {AXError::success, "success"},
    {AXError::failure, "failure"},
    {AXError::illegalArgument, "illegalArgument"},
    {AXError::invalidUIElement, "invalidUIElement"},
    {AXError::invalidUIElementObserver, "invalidUIElementObserver"},
    {AXError::cannotComplete, "cannotComplete"},
    {AXError::attributeUnsupported, "attributeUnsupported"},
    {AXError::actionUnsupported, "actionUnsupported"},
    {AXError::notificationUnsupported, "notificationUnsupported"},
    {AXError::notImplemented, "notImplemented"},
    {AXError::notificationAlreadyRegistered, "notificationAlreadyRegistered"},
    {AXError::notificationNotRegistered, "notificationNotRegistered"},
    {AXError::apiDisabled, "apiDisabled"},
    {AXError::noValue, "noValue"},
}};
}  // namespace

std::optional<AXError> axErrorFromCode(std::int32_t code) {
    for (const auto& [e, name] : kNames)
        if (axErrorCode(e) == code) return e;
    return std::nullopt;
}

std::string_view axErrorName(AXError e) {
    for (const auto& [x, name] : kNames)
        if (x == e) return name;
    // This fallback does not round-trip: axErrorFromName("unknown") gives nullopt.
    return "unknown";
}

std::optional<AXError> axErrorFromName(std::string_view name) {
    for (const auto& [e, n] : kNames)
        if (n == name) return e;
    return std::nullopt;
}

}  // namespace platform
