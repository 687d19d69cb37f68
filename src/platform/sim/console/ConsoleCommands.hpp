#pragma once
// The console's lines by concern; Console.cpp joins them into one table in this order.

#include <vector>

#include "platform/sim/console/Console.hpp"

namespace platform::sim::console {

/// Keys, pointer, scroll wheel and trackpad.
std::vector<CommandForm> inputCommands();
/// Applications, their windows, displays and Spaces.
std::vector<CommandForm> desktopCommands();
/// Looking at the desktop, letting time pass, help and quitting.
std::vector<CommandForm> lookingCommands();

}  // namespace platform::sim::console
