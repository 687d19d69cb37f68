#pragma once
// A bundle on disk: an application bundle installed on the desktop, or any other folder (which
// carries no bundle identifier).

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class Bundle {
public:
    /// The bundle at a path, or none when nothing lies there.
    static std::optional<Bundle> atPath(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    /// The identifier from the bundle's information, or none when it has none.
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }

private:
    Bundle(std::filesystem::path path, std::optional<std::string> bundleIdentifier)
        : path_(std::move(path)), bundleIdentifier_(std::move(bundleIdentifier)) {}
    std::filesystem::path path_;
    std::optional<std::string> bundleIdentifier_;
};

}  // namespace platform
