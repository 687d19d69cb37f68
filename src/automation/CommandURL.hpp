#pragma once
// URL commands: "sliverine://command/<name>" and nothing else.

#include <optional>
#include <string_view>

#include "settings/Action.hpp"

namespace sliverine {

/// The public command a URL names; none for anything but the scheme "sliverine" and the host
/// "command" (both in any letter case) with the path "/" and a command name, taken as written
/// (escapes are not decoded), with no user, password, port, query or fragment, even empty ones.
/// A URL longer than 128 bytes is refused before it is parsed.
std::optional<Action> parseCommandURL(std::string_view url);

}  // namespace sliverine
