#pragma once
// The program's login item, as the General tab uses it.

#include <optional>
#include <string>

namespace sliverine {

/// Whether the login item's status is "enabled".
bool loginItemEnabled();
/// Registers (on) or unregisters the login item; the error's description on failure.
std::optional<std::string> setLoginItemRegistered(bool on);

}  // namespace sliverine
