#pragma once
// What the file manager says about paths: the name it shows a person for a path, and where the
// applications folders lie.

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class SearchPathDomain {
    user,   ///< the person's home
    local,  ///< the machine, shared by everyone on it
};

class FileManager {
public:
    /// The name a person sees for a path: an installed application bundle's name (without
    /// ".app"), else the path's last part ("/" for the root, the empty text for an empty path).
    /// The path need not exist.
    static std::string displayName(const std::filesystem::path& path);
    /// The applications folders of a domain, first the one to prefer ("/Applications" for the
    /// machine, "~/Applications" for the person); they need not exist.
    static std::vector<std::filesystem::path> applicationDirectories(SearchPathDomain domain);
};

}  // namespace platform
