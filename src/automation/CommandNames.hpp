#pragma once
// The commands automation accepts by name (the command line, the command port, URL commands),
// and the log and port name that automation uses.

#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "platform/foundation/Log.hpp"
#include "settings/Action.hpp"

namespace sliverine {

/// The five commands that stay with hot keys and the status menu: automation refuses them.
bool isInternalCommand(Action action);

/// The public command with exactly this name (case-sensitive, nothing trimmed or decoded); none
/// for a name longer than 64 bytes, an unknown name or an internal command.
std::optional<Action> parseCommandName(std::string_view name);

/// The public commands in declared order.
std::vector<Action> listCommands();

/// The log of automation: the bundle identifier's "automation" category, entries at error level.
const platform::Log& automationLog();

/// "<bundle identifier>.automation.v1.<real user id>": the command port's name, the same in the
/// program and in its command-line client.
std::string automationPortName();

}  // namespace sliverine
