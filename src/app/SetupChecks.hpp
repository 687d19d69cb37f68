#pragma once
// The recommended-settings checklist: which system settings and circumstances help or hinder the
// strip. Built afresh on each call from live state (permission, install location, system version,
// running applications, displays); it changes nothing. Main queue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SetupCheck.hpp"

namespace sliverine {

class AppSettings;

/// The checklist for a swipe finger count (3 or 4), in display order.
std::vector<SetupCheck> buildSetupChecks(const AppSettings& settings, std::int64_t fingers);

/// The product name of another window manager by its exact bundle identifier, or none.
std::optional<std::string_view> otherWindowManagerName(std::string_view bundleIdentifier);

}  // namespace sliverine
