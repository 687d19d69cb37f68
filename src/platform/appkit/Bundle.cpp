/*
 * Describes the program's own bundle from compiled-in values plus the current world's overrides,
 * and other bundles from the desktop's installed applications or a plain directory. Only `main()`
 * fills in the information, resources and executable, so a bundle from `atPath` answers key,
 * scheme and resource queries with nothing. Each call to `main()` builds a new value: a later
 * change in the world shows in the next call, not in a Bundle already held.
 */
#include "platform/appkit/Bundle.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/foundation/Process.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

#ifndef SLIVERINE_VERSION
// Used only when the build defines no value of its own, as with the two defaults below.
#define SLIVERINE_VERSION "0.0.0"
#endif
#ifndef SLIVERINE_BUILD_NUMBER
#define SLIVERINE_BUILD_NUMBER "0"
#endif
#ifndef SLIVERINE_RESOURCE_DIR
#define SLIVERINE_RESOURCE_DIR "resources"
#endif

namespace platform {

namespace {

constexpr std::string_view kOwnScheme = "sliverine";

// Relies on the Linux /proc link to the running program. Where it cannot be read the result is
// empty, and `main()` then reports no executable.
std::optional<std::filesystem::path> runningExecutable() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
}

std::filesystem::path executableFolder() {
    if (const auto exe = runningExecutable()) return exe->parent_path();
    std::error_code ec;
    // Last resort when the executable is unknown; if this fails too, the error code keeps it from
    // throwing and the path is empty.
    return std::filesystem::current_path(ec);
}

std::filesystem::path defaultResources() {
    // A non-empty environment variable wins over the folder compiled in; an empty one counts as
    // unset.
    if (auto env = environmentValue("SLIVERINE_RESOURCES"); env && !env->empty()) return *env;
    return SLIVERINE_RESOURCE_DIR;
}

ValueDictionary builtInInfo() {
    // URL types are an array of dictionaries, each with its own array of schemes. `urlSchemes()`
    // walks this same nesting, so the shape must stay in step with it.
    ValueDictionary scheme{{"CFBundleURLName", Value(std::string(builtInBundleIdentifier()))},
                           {"CFBundleURLSchemes", Value(ValueArray{Value(std::string(kOwnScheme))})}};
    return ValueDictionary{
        {"CFBundleIdentifier", Value(bundleIdentifier())},
        {"CFBundleName", Value("Sliverine")},
        {"CFBundleShortVersionString", Value(SLIVERINE_VERSION)},
        {"CFBundleVersion", Value(SLIVERINE_BUILD_NUMBER)},
        {"CFBundleURLTypes", Value(ValueArray{Value(std::move(scheme))})},
    };
}

}  // namespace

Bundle Bundle::main() {
    ValueDictionary info = builtInInfo();
    std::optional<std::filesystem::path> path;
    std::optional<std::filesystem::path> resources;
    if (sim::World* world = sim::World::current()) {
        const sim::Services& services = world->services();
        path = services.mainBundlePath();
        resources = services.mainBundleResourceDirectory();
        // An override with a value adds or replaces its key, and one without a value removes the
        // key, so even the identifier can be taken away.
        for (auto& [key, value] : services.mainBundleInfoChanges()) {
            if (value)
                info.insert_or_assign(key, *value);
            else
                info.erase(key);
        }
    }
    std::optional<std::string> identifier;
    // Read only after the overrides, so `bundleIdentifier()` agrees with the dictionary. A removed
    // or non-text entry leaves the bundle without an identifier.
    if (auto it = info.find("CFBundleIdentifier"); it != info.end() && it->second.text()) identifier = *it->second.text();
    Bundle bundle(path ? *path : executableFolder(), std::move(identifier));
    bundle.info_ = std::move(info);
    bundle.resources_ = resources ? *resources : defaultResources();
    bundle.executable_ = runningExecutable();
    return bundle;
}

std::optional<Bundle> Bundle::atPath(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    // The desktop is asked before the file system, so an installed application is found even when
    // no directory exists on disk at its path.
    if (sim::World* world = sim::World::current())
        if (auto app = world->desktop().installedApplicationAt(path)) return Bundle(app->path, app->bundleIdentifier);
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    return Bundle(path, std::nullopt);
}

const Value* Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    // The pointer leads into this bundle's own dictionary and dies with it: keep the result of
    // `main()` in a variable while using the value.
    auto it = info_.find(key);
    return it == info_.end() ? nullptr : &it->second;
}

std::vector<std::string> Bundle::urlSchemes() const {
    std::vector<std::string> out;
    const Value* types = objectForInfoDictionaryKey("CFBundleURLTypes");
    if (!types || !types->array()) return out;
    for (const Value& type : *types->array()) {
        const Value* schemes = type.member("CFBundleURLSchemes");
        // A malformed entry is passed over without losing the schemes of the others. Duplicates
        // are kept.
        if (!schemes || !schemes->array()) continue;
        for (const Value& scheme : *schemes->array()) {
            if (!scheme.text()) continue;
            std::string s = *scheme.text();
            // `std::tolower` is undefined for negative values other than EOF, hence the unsigned
            // parameter.
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            out.push_back(std::move(s));
        }
    }
    return out;
}

std::optional<std::filesystem::path> Bundle::urlForResource(std::string_view name, std::string_view type) const {
    // A resource is a file directly in the folder; a name that climbs out of it is none.
    if (!resources_ || name.empty() || name.find('/') != std::string_view::npos || type.find('/') != std::string_view::npos ||
        name == "." || name == "..")
        return std::nullopt;
    // Name "logo" with type "png" gives "logo.png"; an empty type adds no dot.
    std::string file(name);
    if (!type.empty()) file += "." + std::string(type);
    const std::filesystem::path candidate = *resources_ / file;
    std::error_code ec;
    // A directory of that name does not count as a resource, and a file system error reads as
    // absence.
    if (!std::filesystem::is_regular_file(candidate, ec)) return std::nullopt;
    return candidate;
}

}  // namespace platform
