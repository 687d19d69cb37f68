/*
 * Turns a path into the name a person sees, asking the current world's installed applications
 * before falling back on the path's own text, and gives each domain's applications folder.
 */
#include "platform/appkit/FileManager.hpp"

#include "platform/foundation/Process.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

std::string FileManager::displayName(const std::filesystem::path& path) {
    if (path.empty()) return {};
    if (sim::World* world = sim::World::current())
        if (auto bundle = world->desktop().installedApplicationAt(path)) return bundle->name;
    auto p = path.lexically_normal();
    // A trailing slash leaves no filename: "/a/b/" steps up to "/a/b" and gives "b".
    if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
    if (p == p.root_path()) return p.root_path().string();
    return p.filename().string();
}

std::vector<std::filesystem::path> FileManager::applicationDirectories(SearchPathDomain domain) {
    switch (domain) {
        case SearchPathDomain::user: return {homeDirectory() / "Applications"};
        case SearchPathDomain::local: break;
    }
    return {"/Applications"};
}

}  // namespace platform
