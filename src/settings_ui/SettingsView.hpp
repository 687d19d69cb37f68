#pragma once
// The settings window's size rule.

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

/// The window's content size: the tab titles measured in the system font in the current
/// language, 52 points each plus 40, kept within 820 to 1100 points; 600 high. Measured now.
platform::Size measureSettingsWindowSize();
/// The size measured once, on first use, and kept for the life of the process.
platform::Size settingsWindowSize();

}  // namespace sliverine
