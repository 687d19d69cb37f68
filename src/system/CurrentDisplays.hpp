#pragma once
// The connected displays as display records, read afresh from the screen list.

#include <vector>

#include "strip/DisplayInfo.hpp"

namespace sliverine {

/// One record per screen in the system's order: the UUID in lower case as id, the display
/// number, the localized name, frame and visible frame in the top-left-origin space; only the
/// first screen is primary. A screen without a usable number or UUID is left out (and when that
/// is the first, no display is primary). Main queue.
std::vector<DisplayInfo> currentDisplays();

/// Makes the shared settings learn the connected displays from `currentDisplays`; called once
/// before the settings are first asked for.
void installCurrentDisplaysForSettings();

}  // namespace sliverine
