/*
 * Makes and checks folders that only the user can reach. Each check works on the path itself, and
 * the first one that fails ends the call with its reason; the runtime directory is checked before
 * a folder inside it is touched.
 */
#include "platform/services/RuntimeDirectory.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

namespace platform {

std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder, bool create, std::string* problem) {
    auto fail = [&](std::string why) -> std::optional<std::filesystem::path> {
        if (problem) *problem = folder.string() + " " + why;
        return std::nullopt;
    };
    // A folder that already exists is no error here, but it still has to pass the checks below.
    // Only the last part of the path is made; a missing parent fails.
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::string("cannot be made: ") + std::strerror(errno));
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    // Another user could otherwise reach, replace or squat what the program keeps there.
    if (S_ISLNK(st.st_mode)) return fail("is a symbolic link, not a folder of its own");
    if (!S_ISDIR(st.st_mode)) return fail("is not a folder");
    if (st.st_uid != realUserID()) return fail("belongs to another user");
    // The mask covers the group's and others' bits: 0700 passes, while 0750 leaves 050 and is
    // refused.
    if ((st.st_mode & 077) != 0) return fail("can be reached by other users");
    return folder;
}

std::optional<std::filesystem::path> privateRuntimeFolder(const std::string& name, std::string* problem) {
    const auto dir = privateFolder(runtimeDirectory(), true, problem);
    if (!dir) return std::nullopt;
    return privateFolder(*dir / name, true, problem);
}

}  // namespace platform

namespace platform::port_detail {

std::optional<std::filesystem::path> privateRuntimeDirectory(bool create) {
    std::string problem;
    auto dir = privateFolder(runtimeDirectory(), create, &problem);
    // One that is there but not private is worth a word; a missing one means no program runs.
    std::error_code ec;
    // The link itself is looked at, so a dangling one counts as there and is logged.
    if (!dir && std::filesystem::symlink_status(runtimeDirectory(), ec).type() != std::filesystem::file_type::not_found)
        Log(bundleIdentifier(), "automation").error("The runtime directory {}; no port uses it", problem);
    return dir;
}

}  // namespace platform::port_detail
