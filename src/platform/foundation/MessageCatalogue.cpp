#include "platform/foundation/MessageCatalogue.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderSize = 20;  // magic, revision, count, the two table offsets

std::uint32_t swapped(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

/// Reads the whole of a regular file of at most `limit` bytes.
std::optional<std::string> fileBytes(const std::filesystem::path& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit) {
        std::string data(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // A file that shrank while it was read is taken as far as it went; one that grew is cut
        // at the size it had, which the offsets are then checked against.
        data.resize(done);
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

/// The part of a text before its first NUL: an original's singular, a translation's first form.
std::string_view firstForm(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::optional<MessageCatalogue> MessageCatalogue::parse(std::string bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    std::uint32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    if (magic != kMagic && magic != kSwappedMagic) return std::nullopt;
    const bool swap = magic == kSwappedMagic;
    const auto word = [&](std::uint64_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return swap ? swapped(v) : v;
    };
    // Major revisions 0 and 1 share the layout read here; a later one may not.
    if ((word(4) >> 16) > 1) return std::nullopt;
    const std::uint64_t count = word(8);
    const std::uint64_t originals = word(12);
    const std::uint64_t translations = word(16);
    const std::uint64_t size = bytes.size();
    // Each table holds a length and an offset per entry; all sums are in 64 bits, so no
    // 32-bit value can wrap them.
    if (originals + count * 8 > size || translations + count * 8 > size) return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const Entry e{word(originals + i * 8), word(originals + i * 8 + 4), word(translations + i * 8),
                      word(translations + i * 8 + 4)};
        if (std::uint64_t{e.originalOffset} + e.originalLength > size) return std::nullopt;
        if (std::uint64_t{e.translationOffset} + e.translationLength > size) return std::nullopt;
        entries.push_back(e);
    }
    MessageCatalogue catalogue;
    catalogue.bytes_ = std::move(bytes);
    catalogue.entries_ = std::move(entries);
    return catalogue;
}

std::optional<MessageCatalogue> MessageCatalogue::read(const std::filesystem::path& file) {
    auto bytes = fileBytes(file, kLargestFile);
    if (!bytes) return std::nullopt;
    return parse(std::move(*bytes));
}

std::optional<std::string_view> MessageCatalogue::find(std::string_view english) const {
    if (english.empty()) return std::nullopt;
    // A plain scan: the client looks up one text, and the entries need not be sorted.
    for (const Entry& e : entries_) {
        if (e.originalLength < english.size()) continue;
        if (firstForm(text(e.originalOffset, e.originalLength)) != english) continue;
        const std::string_view translated = firstForm(text(e.translationOffset, e.translationLength));
        if (translated.empty()) return std::nullopt;
        return translated;
    }
    return std::nullopt;
}

}  // namespace platform
