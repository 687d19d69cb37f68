#pragma once
// The program's main menu: the application menu (checking for updates, quitting) and the Edit
// menu, whose standard editing commands travel the responder chain to the key window's text
// fields. Titles are in the language of the current lookups. Main queue only.

#include <memory>

#include "platform/appkit/Menu.hpp"

namespace sliverine {

class UpdateManager;

/// A new main menu; "Check for Updates…" is aimed at `updates`, which decides when it is enabled.
platform::MenuRef buildMainMenu(const std::shared_ptr<UpdateManager>& updates);

}  // namespace sliverine
