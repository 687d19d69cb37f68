/*
 * Builds an index of applications by bundle identifier and compares two window tables over a
 * chosen set of windows. Both functions work only on their arguments and keep no state between
 * calls.
 */
#include "window_manager/layout/Lookups.hpp"

namespace sliverine {

std::map<std::string, platform::RunningApplicationRef> runningAppsByBundleID(
    const std::vector<std::pair<std::string, platform::RunningApplicationRef>>& applications,
    std::optional<std::int32_t> preferredPID) {
    std::map<std::string, platform::RunningApplicationRef> table;
    for (const auto& [bundleID, application] : applications) {
        // `try_emplace` keeps the first entry, and only the preferred pid may replace it. With
        // pids 10, 20 and 30 under one identifier and 20 preferred, 10 is inserted, 20 replaces it
        // and 30 is ignored.
        auto [it, inserted] = table.try_emplace(bundleID, application);
        if (!inserted && preferredPID && application && application->processIdentifier() == *preferredPID)
            it->second = application;
    }
    return table;
}

bool automationLayoutsEqual(const std::map<WindowManager::WindowID, WindowManager::AutomationLayout::Member>& members,
                            const std::map<DisplayStripKey, double, DisplayStripKeyOrder>& scroll,
                            const std::set<DisplayStripKey, DisplayStripKeyOrder>& scopes,
                            const std::set<WindowManager::WindowID>& windows,
                            const std::map<WindowManager::WindowID, WindowManager::AutomationLayout::Member>& expected) {
    for (const auto& scope : scopes) {
        // Only the presence of the entry counts; the scroll value is not compared.
        if (!scroll.contains(scope)) return false;
    }
    for (const auto window : windows) {
        const auto now = members.find(window);
        const auto wanted = expected.find(window);
        const bool hasNow = now != members.end();
        const bool hasWanted = wanted != expected.end();
        // A window in just one table is a mismatch, while one missing from both passes. Windows
        // outside `windows` are not looked at.
        if (hasNow != hasWanted) return false;
        if (hasNow && !(now->second == wanted->second)) return false;
    }
    return true;
}

}  // namespace sliverine
