#pragma once
// Application icons: each application's icon, drawn from its name in a colour of its bundle
// identifier, at whatever size it is drawn. A running application and its installed bundle show
// the same icon. Files other than applications have the generic folder and document icons.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/graphics/Image.hpp"

namespace platform {

/// The icon of the application running under a process id (32 × 32 points; draw it at any
/// size), or none when no application runs there.
std::optional<Image> applicationIcon(std::int32_t pid);

/// The icon of the application with a bundle identifier: a running one's icon (the frontmost
/// one's, else the earliest launched), else the installed bundle's, else none.
std::optional<Image> applicationIconForBundleIdentifier(std::string_view bundleIdentifier);

/// The icon of a file (32 × 32 points): an installed application bundle's icon, else the folder
/// icon for a directory, else the document icon (also for a path that does not exist).
Image fileIcon(const std::filesystem::path& path);

}  // namespace platform
