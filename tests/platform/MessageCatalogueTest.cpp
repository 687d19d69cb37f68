#include "platform/foundation/MessageCatalogue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Catalogues.hpp"
#include "support/ScratchFolder.hpp"

using platform::MessageCatalogue;

namespace {

/// The bytes of a catalogue holding the pairs, written in either byte order as msgfmt lays them
/// out: the header, the table of originals, the table of translations, then the texts, each
/// followed by a NUL.
std::string catalogueBytes(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian = false) {
    std::string out;
    const auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
            out.push_back(static_cast<char>((v >> shift) & 0xff));
        }
    };
    const auto n = static_cast<std::uint32_t>(pairs.size());
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    std::uint32_t at = translations + 8 * n;
    put(0x950412de);
    put(0);
    put(n);
    put(originals);
    put(translations);
    put(0);  // no hash table
    put(at);
    std::string texts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> originalSpans, translationSpans;
    for (const auto& [original, translation] : pairs) {
        originalSpans.emplace_back(static_cast<std::uint32_t>(original.size()), at + static_cast<std::uint32_t>(texts.size()));
        texts += original + '\0';
    }
    for (const auto& [original, translation] : pairs) {
        translationSpans.emplace_back(static_cast<std::uint32_t>(translation.size()), at + static_cast<std::uint32_t>(texts.size()));
        texts += translation + '\0';
    }
    for (const auto& [length, offset] : originalSpans) put(length), put(offset);
    for (const auto& [length, offset] : translationSpans) put(length), put(offset);
    return out + texts;
}

/// Writes a 32-bit little-endian value into the bytes.
void poke(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

const std::vector<std::pair<std::string, std::string>> kPairs{
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Quit", "Beenden"},
    {"Quit Sliverine", "Sliverine beenden"},
    {std::string("One window") + '\0' + "%lld windows", std::string("Ein Fenster") + '\0' + "%lld Fenster"},
    {"Left alone", ""},
    {std::string("menu") + '\x04' + "Open", "Öffnen"},
};

TEST(MessageCatalogueTest, FindsTextsInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        const auto catalogue = MessageCatalogue::parse(catalogueBytes(kPairs, bigEndian));
        ASSERT_TRUE(catalogue) << bigEndian;
        EXPECT_EQ(catalogue->size(), kPairs.size());
        EXPECT_EQ(catalogue->find("Quit"), "Beenden") << "not a prefix of a longer text";
        EXPECT_EQ(catalogue->find("Quit Sliverine"), "Sliverine beenden");
        EXPECT_EQ(catalogue->find("One window"), "Ein Fenster") << "a plural's singular and first form";
        EXPECT_EQ(catalogue->find("%lld windows"), std::nullopt);
        EXPECT_EQ(catalogue->find("Left alone"), std::nullopt) << "an empty translation is none";
        EXPECT_EQ(catalogue->find("Open"), std::nullopt) << "a text of a context is not the plain text";
        EXPECT_EQ(catalogue->find(""), std::nullopt) << "the header";
        EXPECT_EQ(catalogue->find("Quit Sliverine now"), std::nullopt);
    }
}

TEST(MessageCatalogueTest, RefusesBytesWhoseTablesOrTextsLieOutsideThem) {
    const std::string good = catalogueBytes(kPairs);
    const std::uint32_t size = static_cast<std::uint32_t>(good.size());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases{
        {"empty", ""},
        {"shorter than the header", good.substr(0, 19)},
        {"cut inside the texts", good.substr(0, good.size() - 3)},
    };
    const auto changed = [&](const char* what, std::size_t at, std::uint32_t v) {
        std::string bytes = good;
        poke(bytes, at, v);
        cases.push_back({what, std::move(bytes)});
    };
    changed("another magic number", 0, 0x950412df);
    changed("major revision 2", 4, 0x20000);
    changed("a count past the end", 8, 1000);
    changed("a count that wraps 32 bits", 8, 0x20000000);
    changed("the originals' table past the end", 12, size - 8);
    changed("the translations' table at 4 GiB", 16, 0xfffffff0);
    changed("an original's offset past the end", 28 + 8 + 4, size);
    changed("an original's length past the end", 28, size);
    changed("a translation's length that wraps", 28 + 8 * 6 + 8, 0xffffffff);
    for (const auto& c : cases) EXPECT_EQ(MessageCatalogue::parse(c.bytes), std::nullopt) << c.what;

    // The same catalogue with a minor revision and texts that end exactly at the end is read.
    std::string minor = good;
    poke(minor, 4, 1);
    EXPECT_TRUE(MessageCatalogue::parse(minor));
    EXPECT_TRUE(MessageCatalogue::parse(good.substr(0, good.size() - 1))) << "the last NUL is not needed";
}

TEST(MessageCatalogueTest, ReadsTheProgramsCataloguesAndRefusesWhatIsNoFileOfOne) {
    for (const auto& language : platform::catalogueLanguages()) {
        const auto catalogue = MessageCatalogue::read(platform::catalogueFile(platform::catalogueDirectory(), language));
        ASSERT_TRUE(catalogue) << language;
        EXPECT_TRUE(catalogue->find("Quit Sliverine")) << language;
    }
    testsupport::ScratchFolder folder;
    std::ofstream(folder.path() / "text.mo") << "msgid \"Quit\"\nmsgstr \"Beenden\"\n";
    std::ofstream(folder.path() / "large.mo").close();
    std::filesystem::resize_file(folder.path() / "large.mo", MessageCatalogue::kLargestFile + 1);
    for (const char* name : {"missing.mo", "text.mo", "large.mo", ""}) {
        EXPECT_EQ(MessageCatalogue::read(folder.path() / name), std::nullopt) << name;
    }
}

}  // namespace
