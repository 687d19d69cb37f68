#include "platform/foundation/FileReplace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace platform {

namespace {

/// Closes a descriptor when it goes out of scope.
class ReplacingDescriptor {
public:
    explicit ReplacingDescriptor(int fd) : fd_(fd) {}
    ~ReplacingDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReplacingDescriptor(const ReplacingDescriptor&) = delete;
    ReplacingDescriptor& operator=(const ReplacingDescriptor&) = delete;
    int get() const { return fd_; }
    /// Closes now; answers the error of the close, 0 when none.
    int close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

std::string replaceErrorText(int e) { return std::strerror(e); }

bool isLinkNotFollowed(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

/// Sixteen hexadecimal digits from the system's source of randomness.
std::string unpredictableTempSuffix() {
    static thread_local std::random_device device;
    const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i) text[static_cast<std::size_t>(i)] = kDigits[(value >> (4 * i)) & 0xf];
    return text;
}

bool writeWholeSpan(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return fail(path.string() + " names no file");
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // The folder is opened once, and the temporary file and the rename go through that one
    // descriptor: a link put in its place meanwhile changes nothing.
    ReplacingDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) {
        const int e = errno;
        if (isLinkNotFollowed(folder)) return fail(folder.string() + " is a symbolic link; nothing is written through it");
        return fail("cannot open the folder " + folder.string() + ": " + replaceErrorText(e));
    }
    // A rename would only replace a link at the final name, never follow it; but a link there was
    // put for the program to write through, and the person hears of it.
    struct stat existing {};
    if (::fstatat(dir.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(existing.st_mode))
        return fail(path.string() + " is a symbolic link; nothing is written through it");

    std::string temp;
    int fd = -1;
    int e = 0;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = "." + name + ".tmp-" + unpredictableTempSuffix();
        fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        e = errno;
        if (fd < 0 && e != EEXIST) break;
    }
    if (fd < 0) return fail("cannot create a temporary file in " + folder.string() + ": " + replaceErrorText(e));
    ReplacingDescriptor file(fd);
    bool ok = writeWholeSpan(file.get(), bytes);
    e = ok ? 0 : errno;
    if (const int closed = file.close(); ok && closed != 0) {
        ok = false;
        e = closed;
    }
    if (!ok) {
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return fail("cannot write " + (folder / temp).string() + ": " + replaceErrorText(e));
    }
    if (::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
        e = errno;
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return fail("cannot rename " + (folder / temp).string() + " to " + name + ": " + replaceErrorText(e));
    }
    return true;
}

}  // namespace platform
