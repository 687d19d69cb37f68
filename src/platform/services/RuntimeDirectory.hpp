#pragma once
// The user's private folders: the runtime directory of the program's sockets, and folders made
// in it (the screen images).

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/// `folder`, created 0700 when it is missing and `create` is set, and then checked without
/// following links: it must be a directory, owned by the real user, with no access for group or
/// others. Nullopt when it is missing or fails a check, with the reason in `problem` when given.
std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder, bool create,
                                                   std::string* problem = nullptr);

/// The folder `name` in the private runtime directory (see Process.hpp), both made when missing
/// and checked as `privateFolder` checks them.
std::optional<std::filesystem::path> privateRuntimeFolder(const std::string& name, std::string* problem = nullptr);

}  // namespace platform

namespace platform::port_detail {

/// The runtime directory (see Process.hpp) as `privateFolder` makes and checks it; a directory
/// that fails the checks is logged.
std::optional<std::filesystem::path> privateRuntimeDirectory(bool create);

}  // namespace platform::port_detail
