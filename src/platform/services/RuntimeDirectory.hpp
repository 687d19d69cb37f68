#pragma once
// The user's private directory for the program's sockets. Internal to the services module.

#include <filesystem>
#include <optional>

namespace platform::port_detail {

/// The runtime directory (see Process.hpp), created 0700 when it is missing and `create` is set,
/// and then checked without following links: it must be a directory, owned by the real user,
/// with no access for group or others. Nullopt when it is missing or fails a check.
std::optional<std::filesystem::path> privateRuntimeDirectory(bool create);

}  // namespace platform::port_detail
