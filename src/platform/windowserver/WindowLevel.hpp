#pragma once
// Window levels: windows of a higher level lie in front of those of a lower one. The window
// list reports a window's level as its layer.

#include <cstdint>

namespace platform {

enum class WindowLevelKey { desktop, normal, floating, modalPanel, dock, mainMenu, status, popUpMenu, screenSaver };

std::int32_t windowLevelForKey(WindowLevelKey key);

}  // namespace platform
