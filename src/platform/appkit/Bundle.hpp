#pragma once
// A bundle on disk: the program's own (`Bundle::main()`), an application bundle installed on the
// desktop, or any other folder (which carries no bundle identifier).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"

namespace platform {

class Bundle {
public:
    /// The program's own bundle: its location (the running executable's folder unless the world
    /// places it elsewhere), its information (identifier, version texts, URL schemes) and its
    /// resources (the build's resources folder).
    static Bundle main();
    /// The bundle at a path, or none when nothing lies there.
    static std::optional<Bundle> atPath(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    /// The program file of the running program for the main bundle; none for other bundles.
    const std::optional<std::filesystem::path>& executablePath() const { return executable_; }
    /// The identifier from the bundle's information, or none when it has none.
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    /// A value of the bundle's information ("CFBundleShortVersionString", "CFBundleVersion",
    /// ...), of whatever kind it was written with; null when absent.
    const Value* objectForInfoDictionaryKey(std::string_view key) const;
    /// The URL schemes the bundle declares it opens, lower-cased.
    std::vector<std::string> urlSchemes() const;
    /// The resource `<name>.<type>` (type empty: `<name>`) when it exists as a file.
    std::optional<std::filesystem::path> urlForResource(std::string_view name, std::string_view type) const;

private:
    Bundle(std::filesystem::path path, std::optional<std::string> bundleIdentifier)
        : path_(std::move(path)), bundleIdentifier_(std::move(bundleIdentifier)) {}
    std::filesystem::path path_;
    std::optional<std::string> bundleIdentifier_;
    ValueDictionary info_;
    std::optional<std::filesystem::path> resources_;
    std::optional<std::filesystem::path> executable_;
};

}  // namespace platform
