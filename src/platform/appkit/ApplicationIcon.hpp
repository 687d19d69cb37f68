#pragma once
// Application icons: each running application's icon, drawn from its name in a colour of its
// bundle identifier, at whatever size it is drawn.

#include <cstdint>
#include <optional>

#include "platform/graphics/Image.hpp"

namespace platform {

/// The icon of the application running under a process id (32 × 32 points; draw it at any
/// size), or none when no application runs there.
std::optional<Image> applicationIcon(std::int32_t pid);

}  // namespace platform
