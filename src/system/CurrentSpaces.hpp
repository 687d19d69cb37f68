#pragma once
// The Space each display shows now, read through the window server's private service for
// managed Spaces. Where the service is missing or answers in an unexpected form, a display's
// Space is id 0 (none found), which callers read as "no Space".

#include <map>
#include <string>
#include <vector>

#include "strip/DisplayInfo.hpp"

namespace sliverine {

/// Each display's id to its current Space. Main queue.
std::map<std::string, SpaceInfo> currentSpaces(const std::vector<DisplayInfo>& displays);

}  // namespace sliverine
