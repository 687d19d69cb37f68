#pragma once
// Displays as the window server knows them, and its private services for Spaces.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/PropertyList.hpp"

namespace platform {

/// The display's UUID in canonical form (upper-case hexadecimal with dashes), or nullopt when
/// the display is unknown or has none.
std::optional<std::string> displayUUIDString(std::uint32_t displayID);

// Private window-server services. They are not part of the public interface: resolve each once
// by name; either may be missing (null).

/// The connection of this process to the window server.
using MainConnectionIDFunction = std::int32_t (*)();
/// The managed Spaces of every display: an array of dictionaries, each with "Display
/// Identifier" (a display's UUID, or "Main"), "Current Space" (a dictionary with
/// "ManagedSpaceID", "id64" and "type", 4 for a full-screen Space) and "Spaces" (every Space of
/// the display in that form). The caller owns the answer; it may be nothing.
using CopyManagedDisplaySpacesFunction = std::optional<Value> (*)(std::int32_t connection);

MainConnectionIDFunction resolveMainConnectionIDFunction();
CopyManagedDisplaySpacesFunction resolveCopyManagedDisplaySpacesFunction();

}  // namespace platform
