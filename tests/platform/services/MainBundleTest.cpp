// The program's bundle, the operating system's version, and identifiers, as the world sets them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/appkit/Bundle.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/foundation/Uuid.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/OperatingSystem.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

// Checks what the program learns about itself and its system: bundle values, resources, version,
// uptime and identifiers. Most tests create a World and change its answers through services();
// Bundle::main() and the free functions then pick that world up without being handed it. infoText
// returns null both for a missing key and for a value that is not text, so a test that must tell
// the two apart also asks objectForInfoDictionaryKey.
const std::string* infoText(const Bundle& bundle, std::string_view key) {
    const Value* v = bundle.objectForInfoDictionaryKey(key);
    return v ? v->text() : nullptr;
}

TEST(MainBundle, CarriesTheBuildsIdentifierVersionsSchemeAndResources) {
    sim::World world;
    const Bundle bundle = Bundle::main();
    EXPECT_EQ(bundle.bundleIdentifier(), std::string(builtInBundleIdentifier()));
    // The ASSERT comes before the dereference in the next line: a missing key ends the test here
    // instead of crashing it.
    ASSERT_TRUE(infoText(bundle, "CFBundleShortVersionString"));
    EXPECT_EQ(*infoText(bundle, "CFBundleShortVersionString"), SLIVERINE_TEST_VERSION);
    ASSERT_TRUE(infoText(bundle, "CFBundleVersion"));
    EXPECT_FALSE(infoText(bundle, "CFBundleVersion")->empty());
    EXPECT_EQ(bundle.urlSchemes(), std::vector<std::string>{"sliverine"});
    // The running executable's folder is the bundle's place.
    EXPECT_EQ(bundle.path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
    // A name never climbs out of the resources folder.
    EXPECT_FALSE(bundle.urlForResource("..", ""));
    EXPECT_FALSE(bundle.urlForResource("../CMakeCache", "txt"));
}

TEST(MainBundle, TheWorldPlacesItRemovesValuesAndChangesTheirKinds) {
    sim::World world;
    auto& services = world.services();
    services.setMainBundlePath("/Applications/Sliverine.app");
    services.setMainBundleInfoValue("CFBundleVersion", std::nullopt);
    // The key stays present but holds a number, the case a reader of text must survive; the two
    // keys set to nullopt are missing altogether.
    services.setMainBundleInfoValue("CFBundleShortVersionString", Value(std::int64_t{14}));
    services.setMainBundleInfoValue("CFBundleIdentifier", std::nullopt);
    const auto resources = world.home() / "Resources";
    std::filesystem::create_directories(resources);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the bundle looks for it.
    std::ofstream(resources / "PrivacyPolicy.html") << "<html></html>";
    services.setMainBundleResourceDirectory(resources);

    const Bundle bundle = Bundle::main();
    EXPECT_EQ(bundle.path(), "/Applications/Sliverine.app");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), nullptr);
    ASSERT_NE(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), nullptr);
    EXPECT_EQ(infoText(bundle, "CFBundleShortVersionString"), nullptr) << "a number is no text";
    EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
    EXPECT_EQ(bundle.urlForResource("PrivacyPolicy", "html"), resources / "PrivacyPolicy.html");
    EXPECT_EQ(bundle.urlForResource("PrivacyPolicy", "txt"), std::nullopt);
    EXPECT_EQ(bundle.urlForResource("Missing", "html"), std::nullopt);
    // The folder's name is exactly the requested name and extension, so the lookup cannot pass by
    // checking only that the path exists.
    std::filesystem::create_directories(resources / "Folder.html");
    EXPECT_EQ(bundle.urlForResource("Folder", "html"), std::nullopt) << "a folder is no resource";

    // Without the scheme declared, the program opens no URL of it.
    services.setMainBundleInfoValue("CFBundleURLTypes", Value(ValueArray{Value(std::string("sliverine"))}));
    EXPECT_TRUE(Bundle::main().urlSchemes().empty());
}

TEST(MainBundle, AnswersWithoutAWorld) {
    const Bundle bundle = Bundle::main();
    EXPECT_EQ(bundle.bundleIdentifier(), std::string(builtInBundleIdentifier()));
    EXPECT_NE(infoText(bundle, "CFBundleVersion"), nullptr);
    // The command-line client runs without a world: the uptime comes from the system's clock.
    const double a = systemUptime();
    const double b = systemUptime();
    EXPECT_GT(a, 0);
    // Two readings in a row may be equal, so only a step backwards is an error.
    EXPECT_GE(b, a);
}

TEST(OperatingSystem, TheWorldsVersionComparedPartByPart) {
    sim::World world;
    EXPECT_EQ(operatingSystemVersion(), (OperatingSystemVersion{15, 0, 0}));
    EXPECT_TRUE(isOperatingSystemAtLeast({15, 0, 0}));
    // The first differing part decides: 14 is less than 15, so the larger 9s after it do not
    // count.
    EXPECT_TRUE(isOperatingSystemAtLeast({14, 9, 9}));
    EXPECT_FALSE(isOperatingSystemAtLeast({15, 0, 1}));
    world.services().setOperatingSystemVersion({14, 7, 0});
    EXPECT_FALSE(isOperatingSystemAtLeast({15, 0, 0}));
    EXPECT_TRUE(isOperatingSystemAtLeast({14, 7, 0}));
    EXPECT_FALSE(isOperatingSystemAtLeast({14, 10, 0})) << "10 comes after 7, not before";
}

TEST(Uuids, TheSameSeedGivesTheSameIdentifiers) {
    // Each call builds a world of its own and drops it on return, so every sequence starts from
    // the beginning. The seed is set before the first identifier is drawn.
    auto draw = [](std::optional<std::uint64_t> seed) {
        sim::World world;
        if (seed) world.services().seedUUIDs(*seed);
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) out.push_back(Uuid::random().text());
        return out;
    };
    const auto first = draw(std::nullopt);
    EXPECT_EQ(first, draw(std::nullopt)) << "every virtual world starts from the same seed";
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), first);
    std::set<std::string> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (const auto& text : first) {
        ASSERT_EQ(text.size(), 36u);
        // In the 8-4-4-4-12 form with hyphens, index 14 is the first digit of the third group and
        // index 19 the first of the fourth.
        EXPECT_EQ(text[14], '4') << "version 4";
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << "the standard variant";
        auto parsed = Uuid::fromText(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->text(), text);
    }
}

TEST(Uuids, TextFormIsStrict) {
    // Lower-case digits are accepted, but the text form comes back in capitals.
    EXPECT_EQ(Uuid::fromText("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The cases are in turn: empty, no hyphens, one digit short, one too many, a letter that is no
    // hex digit, a plus sign for a hyphen, and a hyphen one place early. The last has the right
    // length of 36, so checking length and characters alone would let it through.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC+0C247A3E6E5F", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_FALSE(Uuid::fromText(bad)) << bad;
}

}  // namespace
}  // namespace platform
