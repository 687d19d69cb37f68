#pragma once
// The link that opens the Accessibility page of the privacy settings, where the person grants
// the permission this program needs.

#include "platform/foundation/PropertyList.hpp"

namespace sliverine {

/// Built once on first use.
const platform::Url& accessibilitySettingsURL();

}  // namespace sliverine
