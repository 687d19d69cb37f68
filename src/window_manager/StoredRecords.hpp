#pragma once
// Reading and writing the window manager's own JSON records in the defaults database, and
// keeping aside a stored value that cannot be read before anything is written over it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"

namespace sliverine {

/// For a record read in part: copies the stored value of `key` to the first free "<key>.unreadable",
/// "<key>.unreadable.2", … and logs why, leaving `key` as it is; nothing when the key holds no
/// value. Answers the key it was kept under.
std::optional<std::string> keepStoredValueAside(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why);

/// For a record that cannot be read at all, or one about to be written over: moves the stored
/// value of `key` to the first free "<key>.unreadable", … and logs why. Answers the key it was
/// kept under; none when the key holds no value.
std::optional<std::string> keepUnreadableRecord(platform::Defaults& defaults, std::string_view key,
                                                const platform::Log& log, std::string_view why);

/// The JSON text stored as data under `key`; none when the key is absent. A stored value that is
/// not data is moved aside (and read as none).
std::optional<std::string> storedRecordText(platform::Defaults& defaults, std::string_view key, const platform::Log& log);

/// Stores JSON text as data under `key`.
void storeRecordText(platform::Defaults& defaults, std::string_view key, const std::string& text);

}  // namespace sliverine
