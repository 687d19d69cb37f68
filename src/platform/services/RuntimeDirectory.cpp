#include "platform/services/RuntimeDirectory.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

namespace platform::port_detail {

std::optional<std::filesystem::path> privateRuntimeDirectory(bool create) {
    const std::filesystem::path dir = runtimeDirectory();
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return std::nullopt;
    // Another user could otherwise reach, replace or squat the program's sockets.
    const bool safe = S_ISDIR(st.st_mode) && st.st_uid == realUserID() && (st.st_mode & 077) == 0;
    if (!safe) {
        Log(bundleIdentifier(), "automation").error("The runtime directory {} is not private to this user; no port uses it", dir.string());
        return std::nullopt;
    }
    return dir;
}

}  // namespace platform::port_detail
