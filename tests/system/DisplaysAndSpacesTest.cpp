// The connected displays as display records, each display's current Space, and the shared
// settings fed from the display list.

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "support/StripPrinters.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/CurrentSpaces.hpp"

namespace sliverine {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in SpaceInfo's own
// namespace. A full-screen Space 13 prints as {13, full screen}.
inline void PrintTo(const SpaceInfo& s, std::ostream* os) { *os << "{" << s.id << (s.isFullscreen ? ", full screen}" : "}"); }
}  // namespace sliverine

namespace sliverine::test {
namespace {

using platform::Rect;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;
using platform::sim::DisplaySpec;
using platform::sim::ScreenNumberForm;
using platform::sim::SpaceSpec;

// The upper-case letters matter: the display records carry the same UUID in lower case, so each
// match by identifier also checks the conversion.
constexpr const char* kLeftUUID = "0A1B2C3D-0000-4000-8000-00000000AAAA";
constexpr const char* kRightUUID = "0A1B2C3D-0000-4000-8000-00000000BBBB";

// Builds the display arrangement of each test in a fresh simulated world, and offers helpers that
// write Spaces answers by hand.
class DisplaysAndSpacesTest : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::sim::Desktop& desktop = world.desktop();

    // A null uuid leaves the spec's own default in place. The edit runs last, so it can override
    // any field set before it.
    platform::sim::DisplayID add(const std::string& name, Rect frame, const char* uuid, std::vector<SpaceSpec> spaces = {},
                                 const std::function<void(DisplaySpec&)>& edit = {}) {
        DisplaySpec d;
        d.name = name;
        d.frame = frame;
        if (uuid) d.uuid = uuid;
        d.spaces = std::move(spaces);
        if (edit) edit(d);
        return desktop.addDisplay(d).value();
    }
    static std::vector<std::string> ids(const std::vector<DisplayInfo>& displays) {
        std::vector<std::string> out;
        for (const auto& d : displays) out.push_back(d.id);
        return out;
    }
    // Makes one item of the Spaces service's answer. Without a current value the "Current Space"
    // key is absent altogether, which is a different case from a key that holds the wrong type.
    static Value entry(const std::string& identifier, std::optional<Value> current) {
        ValueDictionary d{{"Display Identifier", Value(identifier)}};
        if (current) d.emplace("Current Space", *current);
        return Value(std::move(d));
    }
    static Value space(ValueDictionary fields) { return Value(std::move(fields)); }
};

TEST_F(DisplaysAndSpacesTest, DisplaysInScreenOrderInTheTopLeftSpace) {
    // The visible frame leaves 33 points free at the top and 982 - 33 - 900 = 49 at the bottom.
    // The two differ, so a frame measured from the bottom edge would show up as y = 49.
    const auto left = add("Built-in", {0, 0, 1512, 982}, kLeftUUID, {}, [](DisplaySpec& d) { d.visibleFrame = Rect{0, 33, 1512, 900}; });
    // A negative y puts this display's top edge 300 points above the primary's.
    const auto right = add("Studio", {1512, -300, 2560, 1440}, kRightUUID);

    const auto displays = currentDisplays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].id, "0a1b2c3d-0000-4000-8000-00000000aaaa");
    EXPECT_EQ(displays[0].displayID, left);
    EXPECT_EQ(displays[0].name, "Built-in");
    EXPECT_EQ(displays[0].frame, (Rect{0, 0, 1512, 982}));
    EXPECT_EQ(displays[0].visibleFrame, (Rect{0, 33, 1512, 900}));
    EXPECT_TRUE(displays[0].isPrimary);
    EXPECT_EQ(displays[1].displayID, right);
    EXPECT_EQ(displays[1].frame, (Rect{1512, -300, 2560, 1440}));
    EXPECT_FALSE(displays[1].isPrimary);

    // Making the other display primary puts it first, and only it is primary.
    desktop.setPrimaryDisplay(right);
    const auto swapped = currentDisplays();
    ASSERT_EQ(swapped.size(), 2u);
    EXPECT_EQ(swapped[0].displayID, right);
    // Coordinates count from the primary display's top left corner, so the same display moves from
    // {1512, -300} to the origin.
    EXPECT_EQ(swapped[0].frame, (Rect{0, 0, 2560, 1440}));
    EXPECT_TRUE(swapped[0].isPrimary);
    EXPECT_FALSE(swapped[1].isPrimary);
}

// A screen needs a numeric screen number and a UUID to become a record. Three screens each break
// one of these conditions, and only the fourth meets both.
TEST_F(DisplaysAndSpacesTest, ScreensWithoutANumberOrUUIDAreLeftOut) {
    add("No number", {0, 0, 1440, 900}, "0A1B2C3D-0000-4000-8000-000000000001", {},
        [](DisplaySpec& d) { d.screenNumber = ScreenNumberForm::missing; });
    add("Text number", {1440, 0, 1440, 900}, "0A1B2C3D-0000-4000-8000-000000000002", {},
        [](DisplaySpec& d) { d.screenNumber = ScreenNumberForm::text; });
    // Passing nullptr only keeps the spec's default UUID; hasUUID is what takes it away.
    add("No UUID", {2880, 0, 1440, 900}, nullptr, {}, [](DisplaySpec& d) { d.hasUUID = false; });
    add("Fine", {4320, 0, 1440, 900}, "0A1B2C3D-0000-4000-8000-000000000004");

    const auto displays = currentDisplays();
    EXPECT_EQ(ids(displays), std::vector<std::string>{"0a1b2c3d-0000-4000-8000-000000000004"});
    // The first screen was left out, so no display is primary.
    EXPECT_FALSE(displays[0].isPrimary);
}

TEST_F(DisplaysAndSpacesTest, NoScreensNoDisplays) { EXPECT_TRUE(currentDisplays().empty()); }

TEST_F(DisplaysAndSpacesTest, CurrentSpacesFollowTheDisplays) {
    const auto left = add("Left", {0, 0, 1440, 900}, kLeftUUID, {{11, false}, {12, false}});
    add("Right", {1440, 0, 1440, 900}, kRightUUID, {{21, false}});
    const auto displays = currentDisplays();
    using Map = std::map<std::string, SpaceInfo>;
    // The service names displays by their upper-case UUID; the records carry it in lower case.
    EXPECT_EQ(currentSpaces(displays), (Map{{displays[0].id, {11, false}}, {displays[1].id, {21, false}}}));

    // The same display records serve for each query here, because the current Space is asked for
    // anew on each call.
    desktop.switchSpace(left, 12);
    EXPECT_EQ(currentSpaces(displays).at(displays[0].id), (SpaceInfo{12, false}));
    const auto fullScreen = desktop.addSpace(left, 13, true).value();
    desktop.switchSpace(left, fullScreen);
    EXPECT_EQ(currentSpaces(displays).at(displays[0].id), (SpaceInfo{13, true}));
}

TEST_F(DisplaysAndSpacesTest, MainAndSingleEntryFallbacks) {
    // A single-display system whose only entry is named "Main".
    add("Only", {0, 0, 1440, 900}, kLeftUUID, {{7, false}}, [](DisplaySpec& d) { d.spacesIdentifier = "Main"; });
    auto displays = currentDisplays();
    // This entry is both named "Main" and the only one, so either fallback could answer. The cases
    // below tell the two rules apart.
    EXPECT_EQ(currentSpaces(displays).at(displays[0].id), (SpaceInfo{7, false}));

    // A lone entry answers for any display, even one it does not name.
    DisplayInfo stranger;
    stranger.id = "somewhere-else";
    EXPECT_EQ(currentSpaces({stranger}).at("somewhere-else"), (SpaceInfo{7, false}));

    // With several entries, "Main" belongs to the primary display only, and a display that
    // matches nothing has no Space.
    add("Other", {1440, 0, 1440, 900}, kRightUUID, {{8, false}}, [](DisplaySpec& d) { d.spacesIdentifier = "Elsewhere"; });
    displays = currentDisplays();
    const auto spaces = currentSpaces(displays);
    EXPECT_EQ(spaces.at(displays[0].id), (SpaceInfo{7, false}));
    // "Elsewhere" is neither this display's UUID nor "Main", and with two entries the lone-entry
    // rule no longer applies. The display keeps its place in the map, with id 0.
    EXPECT_EQ(spaces.at(displays[1].id), (SpaceInfo{0, false}));
}

// Each case replaces the service's answer while the displays stay as they are. Whatever the answer
// holds, the result has one entry for each display, empty where no Space could be read.
TEST_F(DisplaysAndSpacesTest, MalformedAnswersGiveNoSpace) {
    add("Left", {0, 0, 1440, 900}, kLeftUUID, {{11, false}});
    add("Right", {1440, 0, 1440, 900}, kRightUUID, {{21, false}});
    const auto displays = currentDisplays();
    const SpaceInfo none{};
    const std::string left = kLeftUUID;
    const std::string right = kRightUUID;
    struct Case {
        const char* name;
        std::optional<Value> answer;
        SpaceInfo leftSpace;
    };
    // One bad item voids the whole answer: the left entry with id 5 is well formed, yet the number
    // 3 beside it leaves both displays without a Space. An integer ManagedSpaceID wins over id64,
    // which steps in when the managed id is text. Type 4 reads as full screen and type 0 does not.
    // Several cases add a right entry with no current Space, which keeps the lone-entry fallback
    // from handing the left display's Space to the right one.
    const Case cases[] = {
        {"no answer", std::nullopt, none},
        {"not an array", Value("spaces"), none},
        {"empty array", Value(ValueArray{}), none},
        {"an item is no dictionary", Value(ValueArray{entry(left, space({{"ManagedSpaceID", Value(5)}})), Value(3)}), none},
        {"no current Space", Value(ValueArray{entry(left, std::nullopt), entry(right, std::nullopt)}), none},
        {"current Space not a dictionary", Value(ValueArray{entry(left, Value(5)), entry(right, std::nullopt)}), none},
        {"id64 when the managed id is no integer",
         Value(ValueArray{entry(left, space({{"ManagedSpaceID", Value("5")}, {"id64", Value(6)}, {"type", Value(4)}})),
                          entry(right, std::nullopt)}),
         SpaceInfo{6, true}},
        {"neither id",
         Value(ValueArray{entry(left, space({{"ManagedSpaceID", Value(5.5)}, {"type", Value("4")}})), entry(right, std::nullopt)}),
         none},
        {"managed id first",
         Value(ValueArray{entry(left, space({{"ManagedSpaceID", Value(5)}, {"id64", Value(6)}, {"type", Value(0)}})),
                          entry(right, std::nullopt)}),
         SpaceInfo{5, false}},
    };
    for (const auto& c : cases) {
        desktop.overrideManagedDisplaySpaces(c.answer);
        const auto spaces = currentSpaces(displays);
        EXPECT_EQ(spaces.size(), 2u) << c.name;
        EXPECT_EQ(spaces.at(displays[0].id), c.leftSpace) << c.name;
        // The right display has no usable current Space in any case, so a value here would have
        // leaked from the left entry.
        EXPECT_EQ(spaces.at(displays[1].id), none) << c.name;
    }
}

// Without the main connection the displays are still listed, and only their Spaces are unknown:
// at() finds an entry with id 0.
TEST_F(DisplaysAndSpacesTest, MissingPrivateServicesGiveNoSpace) {
    add("Left", {0, 0, 1440, 900}, kLeftUUID, {{11, false}});
    desktop.setMainConnectionAvailable(false);
    const auto displays = currentDisplays();
    EXPECT_EQ(currentSpaces(displays).at(displays[0].id), (SpaceInfo{0, false}));
}

// Here the connection exists but the Spaces query does not; the result is the same empty entry.
TEST_F(DisplaysAndSpacesTest, MissingSpacesServiceGivesNoSpace) {
    add("Left", {0, 0, 1440, 900}, kLeftUUID, {{11, false}});
    desktop.setManagedDisplaySpacesAvailable(false);
    const auto displays = currentDisplays();
    EXPECT_EQ(currentSpaces(displays).at(displays[0].id), (SpaceInfo{0, false}));
}

// The shared settings live for the whole process: this is the only test here that creates them.
TEST_F(DisplaysAndSpacesTest, SharedSettingsManageTheMenuBarDisplayByDefault) {
    add("Left", {0, 0, 1440, 900}, kLeftUUID);
    add("Right", {1440, 0, 1440, 900}, kRightUUID);
    // The source goes in before the first call to shared(), so the settings can see both displays
    // when they pick their default, the primary one.
    installCurrentDisplaysForSettings();
    EXPECT_EQ(AppSettings::shared().managedDisplayIDs.get(), std::vector<std::string>{"0a1b2c3d-0000-4000-8000-00000000aaaa"});
    // The source is shared by the process while the displays end with this test's world, so it is
    // emptied before the test returns.
    AppSettings::installDisplayListSource({});
}

}  // namespace
}  // namespace sliverine::test
