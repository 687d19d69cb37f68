#pragma once
// A compiled text catalogue (the binary form msgfmt writes: a magic number, the count of entries,
// the offsets of the tables of original and translated texts) read straight from its bytes, for a
// program that shows a few texts and must not load a locale library to do so. The file is outside
// input: every count and offset is checked against its size when it is read, so a lookup never
// reads past it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MessageCatalogue {
public:
    /// The largest catalogue file read (the program's are a few dozen kilobytes).
    static constexpr std::size_t kLargestFile = 16 * 1024 * 1024;

    /// The catalogue in `bytes`; nullopt when they are not one: a wrong magic number (either byte
    /// order is read), an unknown major revision, or a table or text that does not lie inside
    /// the bytes.
    static std::optional<MessageCatalogue> parse(std::string bytes);
    /// The catalogue in a file; nullopt when it cannot be read, is larger than `kLargestFile` or
    /// is not a catalogue.
    static std::optional<MessageCatalogue> read(const std::filesystem::path& file);

    /// The translation of an English text; nullopt when the catalogue has none (or an empty
    /// one). A text with a plural form is found by its singular and answers its first form. The
    /// empty text names the catalogue's header and is never found.
    std::optional<std::string_view> find(std::string_view english) const;

    /// The number of entries, the header included.
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint32_t originalLength, originalOffset, translationLength, translationOffset;
    };
    std::string_view text(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(bytes_).substr(offset, length);
    }
    std::string bytes_;
    std::vector<Entry> entries_;
};

}  // namespace platform
