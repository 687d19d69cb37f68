#pragma once
// Two pure lookups other parts of the program lean on: the running applications indexed by
// bundle identifier (the dock's items), and whether the strips look as an automation command
// expects (its confirmation).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/RunningApplication.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

/// One application per bundle identifier: the first listed, unless a later instance has the
/// preferred pid (the frontmost application's).
std::map<std::string, platform::RunningApplicationRef> runningAppsByBundleID(
    const std::vector<std::pair<std::string, platform::RunningApplicationRef>>& applications,
    std::optional<std::int32_t> preferredPID);

/// Every scope still has a scroll entry, and every listed window stands in the same scope, index
/// and column in both member tables (or is missing from both).
bool automationLayoutsEqual(const std::map<WindowManager::WindowID, WindowManager::AutomationLayout::Member>& members,
                            const std::map<DisplayStripKey, double, DisplayStripKeyOrder>& scroll,
                            const std::set<DisplayStripKey, DisplayStripKeyOrder>& scopes,
                            const std::set<WindowManager::WindowID>& windows,
                            const std::map<WindowManager::WindowID, WindowManager::AutomationLayout::Member>& expected);

}  // namespace sliverine
