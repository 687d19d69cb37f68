#pragma once
// Reading and writing the window manager's own JSON records in the defaults database, and
// keeping aside a stored value that cannot be read before anything is written over it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"

namespace sliverine {

/// Copies the stored value of `key` to the first free "<key>.unreadable", "<key>.unreadable.2", …
/// and logs why; nothing when the key holds no value. Answers the key it was kept under.
std::optional<std::string> keepStoredValueAside(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why);

/// The JSON text stored as data under `key`; none when the key is absent. A stored value that is
/// not data is kept aside (and read as none).
std::optional<std::string> storedRecordText(platform::Defaults& defaults, std::string_view key, const platform::Log& log);

/// Stores JSON text as data under `key`.
void storeRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text);

}  // namespace sliverine
