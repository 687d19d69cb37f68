#pragma once
// The small icon of an application named by its bundle identifier.

#include <string>

#include "platform/forms/Node.hpp"

namespace sliverine {

/// The application's icon, 24 points square, or the "app.dashed" symbol in the secondary colour
/// when no installed application has the identifier.
platform::forms::Node appIcon(const std::string& bundleID);

/// The name a person knows the application by: the file manager's name of its bundle without
/// ".app", or the identifier itself when no application has it.
std::string applicationName(const std::string& bundleID);

}  // namespace sliverine
