/*
 * Prepares a database, starts a settings object on it and checks both what the properties read and
 * what the load leaves stored. A readable value is taken as it is or brought within limits, and
 * its stored form stays. An unreadable one moves to the same key with ".unreadable" added, a
 * message is logged and the fallback is used. Managed displays, app rules, tutorial state and
 * custom widths can also be written during the load. Tables of cases share one database within a
 * test, so their loops clear keys that an earlier round left behind.
 */
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "SettingsFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;
using platform::Value;
using platform::ValueArray;

namespace {

// NaN compares unequal to everything, itself included, so a check on a stored NaN has to compare
// something else, such as its description.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Takes a braced list, so table rows can write numbers({0.5, 0.25}) in place. An empty list gives
// an empty stored array, which is not the same as an absent key.
ValueArray numbers(std::initializer_list<double> list) {
    ValueArray a;
    for (double d : list) a.emplace_back(d);
    return a;
}

}  // namespace

using SettingsLoad = SettingsFixture;

// Pins the value of each setting when the user has stored nothing. Changing a registered value
// changes behaviour for users who never touched that setting, and shows up here.
TEST_F(SettingsLoad, AnEmptyDatabaseTakesTheRegisteredValues) {
    auto s = start();
    EXPECT_TRUE(s->enabled.get());
    EXPECT_EQ(s->wideloomDock.get(), WideloomDockSettings{});
    EXPECT_EQ(s->managedDisplayIDs.get(), std::vector<std::string>{kDisplay});
    EXPECT_EQ(s->displayStripLayout.get(), DisplayStripLayout::single);
    EXPECT_FALSE(s->workspacesEnabled.get());
    EXPECT_EQ(s->workspaceCount.get(), 4);
    EXPECT_EQ(s->windowTransferDisplayID.get(), "");
    EXPECT_TRUE(s->animations.get());
    EXPECT_EQ(s->animationSpeed.get(), 1.8);
    EXPECT_EQ(s->innerGap.get(), 8);
    EXPECT_EQ(s->outerGap.get(), 8);
    EXPECT_EQ(s->reservedEdges.get(), ReservedEdges{});
    EXPECT_TRUE(s->displayReservedEdges.get().empty());
    // The thirds are computed by the same division as the expected registered values, so exact
    // comparison of doubles works; a rounded 0.333 would not match.
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}));
    EXPECT_TRUE(s->customWidths.get().empty());
    EXPECT_EQ(s->newWindowWidth.get(), 0.5);
    EXPECT_EQ(s->centerMode.get(), CenterMode::never);
    EXPECT_FALSE(s->focusAcrossDisplayEdges.get());
    EXPECT_FALSE(s->focusFollowsMouse.get());
    EXPECT_EQ(s->focusFollowsMouseDelay.get(), 0.15);
    EXPECT_FALSE(s->mouseFollowsFocus.get());
    EXPECT_FALSE(s->acceptsURLCommands.get());
    EXPECT_TRUE(s->swipeEnabled.get());
    EXPECT_EQ(s->swipeFingers.get(), 4);
    EXPECT_EQ(s->swipeSensitivity.get(), 1.6);
    EXPECT_FALSE(s->invertSwipe.get());
    EXPECT_TRUE(s->modifierScroll.get());
    EXPECT_EQ(s->swipeRelease.get(), SwipeRelease::snap);
    EXPECT_EQ(s->appRules.get(), (std::vector<AppRule>{AppRule::floatingRule("com.apple.systempreferences"),
                                                       AppRule::floatingRule("com.apple.calculator"),
                                                       AppRule::floatingRule("com.apple.Passwords")}));
    EXPECT_EQ(s->bindings.get(), defaultBindings());
    EXPECT_TRUE(s->showMinimap.get());
    EXPECT_FALSE(s->showFocusBorder.get());
    EXPECT_EQ(s->focusBorderWidth.get(), 3);
    EXPECT_EQ(s->focusIndicatorStyle.get(), FocusIndicatorStyle::outline);
    EXPECT_EQ(s->indicatorColor.get(), IndicatorColor::accent());
    EXPECT_EQ(s->appearance.get(), AppAppearance::system);
    EXPECT_EQ(s->language.get(), std::nullopt);
    EXPECT_EQ(s->tutorialState.get(), TutorialState::pending);
    EXPECT_TRUE(s->showEdgeArrows.get());
    EXPECT_FALSE(s->dimInactive.get());
    EXPECT_EQ(s->dimAmount.get(), 0.35);
    EXPECT_FALSE(s->carouselMode.get());
    EXPECT_EQ(s->carouselCenterWidth.get(), 0.75);
    EXPECT_EQ(s->carouselSideHeight.get(), 0.7);

    // Only the migrations wrote; registered values stay out of the user's values.
    const auto user = db->userValues();
    // The three keys are the managed displays, the tutorial state and the app rules. Custom widths
    // add no fourth, because with the registered presets there is nothing to repair.
    EXPECT_EQ(user.size(), 3u);
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value(ValueArray{Value(kDisplay)}));
    EXPECT_EQ(stored("tutorial.v1"), Value("pending"));
    ASSERT_TRUE(storedJson("appRules.v1"));
    EXPECT_EQ(storedJson("appRules.v1")->size(), 3u);
    // An absent key is the normal state of a new user and must not be reported as an unreadable
    // one.
    EXPECT_TRUE(logs.entries().empty());
}

TEST_F(SettingsLoad, WithoutADisplayNothingIsManagedUntilSeeded) {
    // With no display known at the start, the key is left absent instead of being filled with an
    // empty list. The difference matters: an absent key can still be seeded later, a stored empty
    // list cannot.
    auto s = start(std::nullopt);
    EXPECT_TRUE(s->managedDisplayIDs.get().empty());
    EXPECT_FALSE(stored("managedDisplayIDs.v1"));

    // Seeding without a display changes nothing and uses nothing up, so the call with "D2" still
    // takes effect.
    s->seedManagedDisplays(std::nullopt);
    EXPECT_FALSE(stored("managedDisplayIDs.v1"));
    s->seedManagedDisplays(std::string("D2"));
    EXPECT_EQ(s->managedDisplayIDs.get(), std::vector<std::string>{"D2"});
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value(ValueArray{Value("D2")}));

    // Once the user removed every display the list stays empty.
    s->setDisplayManaged("D2", false);
    // Removing "D2" stored an empty list, which counts as the user's choice. Seeding looks for a
    // stored list, not for an empty one, so "D3" is not added.
    s->seedManagedDisplays(std::string("D3"));
    EXPECT_TRUE(s->managedDisplayIDs.get().empty());
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value(ValueArray{}));
}

// Runs one table over the numeric settings, with values at, just beyond and far from their limits,
// and checks the reading, the stored value and the log for each row.
TEST_F(SettingsLoad, EveryNumericSettingReadsWithinItsLoadRule) {
    using Read = std::function<double(const AppSettings&)>;
    // kept: the stored number is read (clamped or mapped by the load rule), and stays stored;
    // aside: no load rule takes it: it is kept aside and the registered value is read.
    enum Outcome { kept, aside };
    // One row: the value put under the key, the property to read afterwards, the number expected
    // from it and where the stored value must be found after the load.
    struct Case {
        const char* key;
        Value storedValue;
        Read read;
        double expected;
        Outcome outcome;
    };
    // The two integer settings are widened to double so that they fit the same reader type as the
    // others. Their values are small enough for this to be exact.
    const Read workspaceCount = [](const AppSettings& s) { return double(s.workspaceCount.get()); };
    const Read swipeFingers = [](const AppSettings& s) { return double(s.swipeFingers.get()); };
    const Read animationSpeed = [](const AppSettings& s) { return s.animationSpeed.get(); };
    const Read innerGap = [](const AppSettings& s) { return s.innerGap.get(); };
    const Read outerGap = [](const AppSettings& s) { return s.outerGap.get(); };
    const Read newWindowWidth = [](const AppSettings& s) { return s.newWindowWidth.get(); };
    const Read swipeSensitivity = [](const AppSettings& s) { return s.swipeSensitivity.get(); };
    const Read hoverDelay = [](const AppSettings& s) { return s.focusFollowsMouseDelay.get(); };
    const Read borderWidth = [](const AppSettings& s) { return s.focusBorderWidth.get(); };
    const Read dimAmount = [](const AppSettings& s) { return s.dimAmount.get(); };
    const Read centerWidth = [](const AppSettings& s) { return s.carouselCenterWidth.get(); };
    const Read sideHeight = [](const AppSettings& s) { return s.carouselSideHeight.get(); };

    // The rows separate two kinds of bad number. A finite one outside the limits is still an
    // answer and is moved to the nearest limit, so an animation speed of 3.01 reads 3.0. NaN, an
    // infinity or an integer too large to hold gives no usable number, and the registered value is
    // read instead. A fraction in an integer setting is dropped, not rounded: 6.7 workspaces read
    // as 6.
    const Case cases[] = {
        // Integers: below 2 reads 1, above 9 reads 9.
        {"workspaceCount.v1", 0, workspaceCount, 1, kept},
        {"workspaceCount.v1", -3, workspaceCount, 1, kept},
        {"workspaceCount.v1", 1, workspaceCount, 1, kept},
        {"workspaceCount.v1", 2, workspaceCount, 2, kept},
        {"workspaceCount.v1", 9, workspaceCount, 9, kept},
        {"workspaceCount.v1", 10, workspaceCount, 9, kept},
        {"workspaceCount.v1", 12, workspaceCount, 9, kept},
        {"workspaceCount.v1", 6.7, workspaceCount, 6, kept},
        {"workspaceCount.v1", kNaN, workspaceCount, 4, aside},
        {"workspaceCount.v1", 1e300, workspaceCount, 4, aside},  // no integer within 64 bits
        // Exactly 3 stays 3, every other number reads 4.
        {"swipeFingers", 3, swipeFingers, 3, kept},
        {"swipeFingers", 4, swipeFingers, 4, kept},
        {"swipeFingers", 2, swipeFingers, 4, kept},
        {"swipeFingers", 5, swipeFingers, 4, kept},
        {"swipeFingers", kInf, swipeFingers, 4, aside},
        // Clamped numbers: the bounds themselves are kept, a step beyond is brought to them.
        {"animationSpeed", 0.5, animationSpeed, 0.5, kept},
        {"animationSpeed", 3.0, animationSpeed, 3.0, kept},
        {"animationSpeed", 0.49, animationSpeed, 0.5, kept},
        {"animationSpeed", 3.01, animationSpeed, 3.0, kept},
        {"animationSpeed", 0.0, animationSpeed, 0.5, kept},
        {"animationSpeed", kNaN, animationSpeed, 1.8, aside},
        {"focusFollowsMouseDelay", 0.05, hoverDelay, 0.05, kept},
        {"focusFollowsMouseDelay", 1.0, hoverDelay, 1.0, kept},
        {"focusFollowsMouseDelay", 0.01, hoverDelay, 0.05, kept},
        {"focusFollowsMouseDelay", 2.0, hoverDelay, 1.0, kept},
        {"focusFollowsMouseDelay", kInf, hoverDelay, 0.15, aside},
        {"focusBorderWidth", 1.0, borderWidth, 1, kept},
        {"focusBorderWidth", 8.0, borderWidth, 8, kept},
        {"focusBorderWidth", 0.0, borderWidth, 1, kept},
        {"focusBorderWidth", 9.0, borderWidth, 8, kept},
        {"focusBorderWidth", kNaN, borderWidth, 3, aside},
        {"dimAmount", 0.1, dimAmount, 0.1, kept},
        {"dimAmount", 0.8, dimAmount, 0.8, kept},
        {"dimAmount", 0.0, dimAmount, 0.1, kept},
        {"dimAmount", 1.0, dimAmount, 0.8, kept},
        {"dimAmount", -kInf, dimAmount, 0.35, aside},
        {"carouselCenterWidth", 0.5, centerWidth, 0.5, kept},
        {"carouselCenterWidth", 0.95, centerWidth, 0.95, kept},
        {"carouselCenterWidth", 0.2, centerWidth, 0.5, kept},
        {"carouselCenterWidth", 1.0, centerWidth, 0.95, kept},
        {"carouselCenterWidth", kNaN, centerWidth, 0.75, aside},
        {"carouselSideHeight", 0.4, sideHeight, 0.4, kept},
        {"carouselSideHeight", 0.9, sideHeight, 0.9, kept},
        {"carouselSideHeight", 0.1, sideHeight, 0.4, kept},
        {"carouselSideHeight", 1.0, sideHeight, 0.9, kept},
        {"carouselSideHeight", "0.5", sideHeight, 0.5, kept},  // the typed reader reads numeric text
        // Numbers without a limit: every finite number is read as stored.
        {"innerGap", -5.0, innerGap, -5, kept},
        {"innerGap", 0, innerGap, 0, kept},
        {"innerGap", 1000, innerGap, 1000, kept},
        {"innerGap", kNaN, innerGap, 8, aside},
        {"outerGap", 0, outerGap, 0, kept},
        {"outerGap", -kInf, outerGap, 8, aside},
        // 0 is "Keep the window's own width"; a width at or below 0 is one the admission reads so.
        {"newWindowWidth", 0.0, newWindowWidth, 0, kept},
        {"newWindowWidth", -0.5, newWindowWidth, -0.5, kept},
        {"newWindowWidth", 1e-320, newWindowWidth, 1e-320, kept},
        {"newWindowWidth", 1.0, newWindowWidth, 1, kept},
        {"newWindowWidth", 7.0, newWindowWidth, 7, kept},
        {"newWindowWidth", kNaN, newWindowWidth, 0.5, aside},
        {"swipeSensitivity", 0.0, swipeSensitivity, 0, kept},
        {"swipeSensitivity", -2.0, swipeSensitivity, -2, kept},
        {"swipeSensitivity", kInf, swipeSensitivity, 1.6, aside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.storedValue.description());
        db->set(c.key, c.storedValue);
        // A capture made anew for each row holds only that row's messages; a shared one would
        // still contain "cannot be read" from an earlier row.
        platform::LogCapture log;
        auto s = start();
        EXPECT_EQ(c.read(*s), c.expected);
        // Load rules never write: a value they read stays stored until the property is next
        // assigned; one they cannot read is kept aside, which clears the key.
        const std::string asideKey = std::string(c.key) + ".unreadable";
        // The outcome picks the key where the value must now be, and the check further down
        // requires the other key to be empty. A value is thus in exactly one of the two places.
        // For example, 0.49 for animationSpeed reads 0.5 but stays stored as 0.49, while NaN is
        // found under animationSpeed.unreadable.
        const auto held = stored(c.outcome == kept ? c.key : asideKey);
        ASSERT_TRUE(held);
        // Descriptions are compared because two NaN values would never be equal.
        EXPECT_EQ(held->description(), c.storedValue.description());
        EXPECT_EQ(stored(c.outcome == kept ? asideKey : c.key), std::nullopt);
        EXPECT_EQ(log.contains("cannot be read"), c.outcome == aside);
        // The next start reads the same.
        EXPECT_EQ(c.read(*start()), c.expected);
        // Several rows use the same key. If the value kept aside stayed, the next unreadable one
        // would be given a numbered name and not be found under asideKey.
        db->remove(c.key);
        db->remove(asideKey);
    }
}

// Words for a choice must match in letter case, so "PerDisplay" and "Dark" give the default
// although they differ from valid words by one letter's case. Colours are more lenient: lower-case
// digits are accepted and come back in upper case.
TEST_F(SettingsLoad, TextSettingsReadExactly) {
    db->set("displayStripLayout", "PerDisplay");
    db->set("swipeRelease", "free");
    db->set("focusIndicatorStyle", "halo");
    db->set("appearance", "Dark");
    db->set("centerMode", "onOverflow");
    db->set("indicatorColor", "#00ff80");
    db->set("language", "zh-Hans");
    db->set("windowTransferDisplayID.v1", "D9");
    auto s = start();
    EXPECT_EQ(s->displayStripLayout.get(), DisplayStripLayout::single);
    EXPECT_EQ(s->swipeRelease.get(), SwipeRelease::free);
    EXPECT_EQ(s->focusIndicatorStyle.get(), FocusIndicatorStyle::halo);
    EXPECT_EQ(s->appearance.get(), AppAppearance::system);
    EXPECT_EQ(s->centerMode.get(), CenterMode::onOverflow);
    EXPECT_EQ(s->indicatorColor.get().rawValue(), "#00FF80");
    EXPECT_EQ(s->language.get(), "zh-Hans");
    EXPECT_EQ(s->windowTransferDisplayID.get(), "D9");

    // Only three keys change before the second start; this time the layout word is spelled as the
    // reader expects.
    db->set("displayStripLayout", "perDisplay");
    db->set("indicatorColor", "#12345G");
    db->set("language", "xx");
    s = start();
    EXPECT_EQ(s->displayStripLayout.get(), DisplayStripLayout::perDisplay);
    // G is not a hexadecimal digit, so the whole text is refused and the accent colour is used.
    EXPECT_EQ(s->indicatorColor.get(), IndicatorColor::accent());
    EXPECT_EQ(s->language.get(), std::nullopt);
    // A language that is not accepted reads as none, but the text stays under its own key, unlike
    // values that are kept aside.
    EXPECT_EQ(stored("language"), Value("xx"));
}

// Shows the two stages of reading a record. First its shape must be right, or the whole record is
// dropped; then the numbers in a well-formed record are brought within limits.
TEST_F(SettingsLoad, RecordsAreReadStrictlyAndSanitised) {
    storeJson("reservedEdges.v1", R"({"top":20.5,"bottom":-3,"left":1000,"right":7})");
    storeJson("displayReservedEdges.v1", R"({"D1":{"top":0,"bottom":30.4,"left":0,"right":0}})");
    // The extra member "later" does not spoil the record, so data holding members this reader does
    // not know can still be read.
    storeJson("wideloomDock.v1", R"({"enabled":true,"source":"runningApps","placement":"reveal","scrolling":"linked",
                                     "groupByApp":true,"showFavorites":true,"favorites":["a","b"],"later":1})");
    auto s = start();
    // 20.5 rounds to 21, -3 rises to 0, 1000 falls to 400 and 7 is untouched. The edges of a
    // single display follow the same rule: 30.4 becomes 30.
    EXPECT_EQ(s->reservedEdges.get(), (ReservedEdges{21, 0, 400, 7}));
    EXPECT_EQ(s->displayReservedEdges.get().at("D1"), (ReservedEdges{0, 30, 0, 0}));
    EXPECT_TRUE(s->wideloomDock.get().enabled);
    EXPECT_EQ(s->wideloomDock.get().favorites, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->wideloomDock.get().placement, WideloomDockSettings::Placement::reveal);

    // One unknown word, "sideways", discards the record as a whole: enabled is true in the data,
    // yet the result equals the default settings. No member is rescued on its own.
    storeJson("wideloomDock.v1", R"({"enabled":true,"source":"desktop","placement":"sideways","scrolling":"browse",
                                     "groupByApp":false,"showFavorites":false,"favorites":[]})");
    // A missing edge is not taken as 0. Without "right" the three given numbers are ignored too.
    storeJson("reservedEdges.v1", R"({"top":1,"bottom":2,"left":3})");
    s = start();
    EXPECT_EQ(s->wideloomDock.get(), WideloomDockSettings{});
    EXPECT_EQ(s->reservedEdges.get(), ReservedEdges{});
}

TEST_F(SettingsLoad, ManagedDisplaysMigration) {
    // A stored list is kept as it is, even an empty one.
    db->set("managedDisplayIDs.v1", ValueArray{Value("A"), Value("B")});
    EXPECT_EQ(start()->managedDisplayIDs.get(), (std::vector<std::string>{"A", "B"}));
    // The empty list must survive the start; treating it like an absent key would bring back a
    // display that the user removed.
    db->set("managedDisplayIDs.v1", ValueArray{});
    EXPECT_TRUE(start()->managedDisplayIDs.get().empty());

    // A value of another kind is kept aside; the key is then absent and seeded as for a new user.
    db->set("managedDisplayIDs.v1", ValueArray{Value("A"), Value(3)});
    auto s = start();
    EXPECT_EQ(s->managedDisplayIDs.get(), std::vector<std::string>{kDisplay});
    EXPECT_EQ(stored("managedDisplayIDs.v1"), Value(ValueArray{Value(kDisplay)}));
    EXPECT_EQ(stored("managedDisplayIDs.v1.unreadable"), Value(ValueArray{Value("A"), Value(3)}));
}

// Covers the two width lists together, because the presets influence the custom widths: loading
// may add, drop or sort custom widths, while the stored presets are left as they are.
TEST_F(SettingsLoad, WidthListsAtLoad) {
    // An absent optional means that the key is not set before the start. For writtenCustoms it
    // means that the load must leave the custom widths untouched.
    struct Case {
        const char* name;
        std::optional<Value> presets;
        std::optional<Value> customs;
        std::vector<double> expectedPresets;
        std::vector<double> expectedCustoms;
        std::optional<Value> writtenCustoms;  // none: not written
    };
    // In the row "custom widths repaired", 0.45 is not added because 0.4501 already stands close
    // to it, and 0.5, one of the registered presets, leaves the custom list. Without stored custom
    // widths, 0.45 is added itself. Numbers out of range are filtered one by one, as 2.0 is in the
    // sorted row, and presets that end up empty become the single width 0.5.
    const Case cases[] = {
        {"empty list", numbers({}), std::nullopt, {0.5}, {}, std::nullopt},
        {"all out of range", numbers({1.5, 0}), std::nullopt, {0.5}, {}, std::nullopt},
        // Unreadable lists are kept aside and the registered presets are used, as the log says.
        {"a text inside", ValueArray{Value(0.25), Value("x")}, std::nullopt, {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}, {},
         std::nullopt},
        {"not a list", Value(0.25), std::nullopt, {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75}, {}, std::nullopt},
        {"order kept", numbers({0.75, 0.25}), std::nullopt, {0.75, 0.25}, {}, std::nullopt},
        {"near-duplicates kept", numbers({0.5, 0.501}), std::nullopt, {0.5, 0.501}, {}, std::nullopt},
        {"custom widths repaired", numbers({0.25, 0.45}), numbers({0.4501, 0.5}), {0.25, 0.45}, {0.4501},
         Value(numbers({0.4501}))},
        {"preset becomes custom", numbers({0.25, 0.45}), std::nullopt, {0.25, 0.45}, {0.45}, Value(numbers({0.45}))},
        {"custom widths sorted", std::nullopt, numbers({0.9, 0.15, 2.0}), {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75},
         {0.15, 0.9}, Value(numbers({0.15, 0.9}))},
        {"nothing to repair", std::nullopt, numbers({0.15, 0.9}), {0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75},
         {0.15, 0.9}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Clears everything the previous row stored or the load wrote, including values kept
        // aside, so each row starts as a new user apart from the keys it sets.
        for (const auto& [key, value] : db->userValues()) db->remove(key);
        if (c.presets) db->set("widthPresets", *c.presets);
        if (c.customs) db->set("customWidths.v1", *c.customs);
        // Taken before the load, so that a row expecting no write can be compared with the
        // untouched value, or with absence if the key was not set.
        const auto before = stored("customWidths.v1");
        auto s = start();
        EXPECT_EQ(s->widthPresets.get(), c.expectedPresets) << c.name;
        EXPECT_EQ(s->customWidths.get(), c.expectedCustoms) << c.name;
        EXPECT_EQ(stored("customWidths.v1"), c.writtenCustoms ? c.writtenCustoms : before) << c.name;
        const bool keptAside = stored("widthPresets.unreadable").has_value();
        // Stored presets are not corrected in place: a list of 1.5 and 0 reads as 0.5 but is still
        // stored as 1.5 and 0. The value must be found unchanged, either under its own key or
        // aside.
        EXPECT_EQ(stored(keptAside ? "widthPresets.unreadable" : "widthPresets"), c.presets) << c.name;
    }
}

// Follows the rules through four sources: a list that needs sanitising, one that does not, an
// empty one, and none at all, where the older list of floating identifiers is used.
TEST_F(SettingsLoad, AppRulesMigration) {
    // Sanitised rules are written back only when sanitising changed them.
    storeJson("appRules.v1", R"([{"bundleID":" org.example.a ","disposition":"float","grouping":"separate","position":"afterFocus"},
                                 {"bundleID":"org.example.a","disposition":"tile","grouping":"stack","position":"end"},
                                 {"bundleID":"org.example.b","disposition":"tile","grouping":"stack","position":"end","initialWidth":1.2}])");
    auto s = start();
    AppRule b = AppRule::tiling("org.example.b");
    b.grouping = AppRule::Grouping::stack;
    b.position = AppRule::Position::end;
    // Trimming makes the first two identifiers equal, and the earlier rule wins, so
    // "org.example.a" floats. The third rule keeps its grouping and position but loses the initial
    // width of 1.2, which is why b is built without one.
    EXPECT_EQ(s->appRules.get(), (std::vector<AppRule>{AppRule::floatingRule("org.example.a"), b}));
    EXPECT_EQ(platform::fromJson<std::vector<AppRule>>(*storedJson("appRules.v1")), s->appRules.get());

    const std::string clean = platform::dumpJson(platform::toJson(s->appRules.get()));
    // The leading space serves as a marker. JSON parsing skips it, but writing the rules again
    // would produce text without it, so its survival proves that nothing was written.
    db->set("appRules.v1", platform::bytesOf(" " + clean));  // decodes; unchanged by sanitising
    start();
    EXPECT_EQ(platform::textOf(*stored("appRules.v1")->data()), " " + clean);

    // An empty stored list is a list: no rules, nothing rebuilt.
    storeJson("appRules.v1", "[]");
    EXPECT_TRUE(start()->appRules.get().empty());

    // Without stored rules they are built from the floating identifiers, also an empty list.
    db->remove("appRules.v1");
    db->set("floatingBundleIDs", ValueArray{Value(" org.example.x"), Value("bad id"), Value("org.example.x")});
    s = start();
    // The three old identifiers shrink to one rule: the first is trimmed, "bad id" is refused for
    // its inner blank and the last repeats the first.
    EXPECT_EQ(s->appRules.get(), std::vector<AppRule>{AppRule::floatingRule("org.example.x")});
    db->remove("appRules.v1");
    // A number where the old list should be counts as a list without identifiers. It does not
    // bring back the three built-in rules.
    db->set("floatingBundleIDs", Value(4));
    s = start();
    EXPECT_TRUE(s->appRules.get().empty());
    // The empty result is stored as well, so the next start finds a list and does not build the
    // rules again.
    EXPECT_EQ(storedJson("appRules.v1"), platform::Json::array());
}

// A rule list that cannot be decoded must not be lost when the load writes fallback rules under
// the same key, so the original bytes are checked after the first start and after another one.
TEST_F(SettingsLoad, ABrokenRuleListStartsWithTheFallbackRulesAndKeepsTheBrokenData) {
    // The text is valid JSON; only the word "sink" is unknown. One bad rule is enough to refuse
    // the whole list.
    const std::string broken =
        R"([{"bundleID":"org.example.a","disposition":"sink","grouping":"separate","position":"afterFocus"}])";
    storeJson("appRules.v1", broken);
    auto s = start();
    // No floating identifiers are stored here, so the three registered ones supply the rules.
    EXPECT_EQ(s->appRules.get().size(), 3u);
    EXPECT_EQ(s->appRules.get().front(), AppRule::floatingRule("com.apple.systempreferences"));
    EXPECT_EQ(platform::fromJson<std::vector<AppRule>>(*storedJson("appRules.v1")), s->appRules.get());
    ASSERT_TRUE(stored("appRules.v1.unreadable"));
    EXPECT_EQ(platform::textOf(*stored("appRules.v1.unreadable")->data()), broken);
    EXPECT_TRUE(logs.contains("appRules.v1"));

    // The broken value survives further starts that find good rules.
    s = start();
    EXPECT_EQ(platform::textOf(*stored("appRules.v1.unreadable")->data()), broken);
}

TEST_F(SettingsLoad, AHandBrokenDefaultsFileKeepsTheBrokenRules) {
    // The first start makes the load write its values, so there is a real file to edit.
    start();
    // Edit the file as a person would: the rules become a piece of broken JSON text.
    const auto file = db->filePath();
    // The stream lives inside the lambda and is closed when it returns, before the same file is
    // opened for writing.
    auto text = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    auto json = *platform::parseJson(text);
    // The rules become a text that breaks off in the middle of a record. As a JSON string it is
    // properly quoted, so the file around it stays valid and only this one key is damaged.
    json["appRules.v1"] = "[{\"bundleID\": \"org.example.a\", ";
    {
        // The braces end the stream's life here, which flushes and closes the file. Without them
        // the following start could read an incomplete file.
        std::ofstream out(file, std::ios::trunc);
        out << json.dump(2);
    }
    auto s = start();
    EXPECT_EQ(s->appRules.get().size(), 3u);
    // The damaged value is kept in the form it was found in, a text, and is not turned into data.
    EXPECT_EQ(stored("appRules.v1.unreadable"), Value("[{\"bundleID\": \"org.example.a\", "));
    // The file still reads as a whole: nothing else was lost.
    EXPECT_EQ(s->managedDisplayIDs.get(), std::vector<std::string>{kDisplay});
}

// Without a usable tutorial state, the load decides from other stored keys whether the user is
// new. New users get the pending state, existing ones are not offered the tutorial.
TEST_F(SettingsLoad, TutorialStateMigration) {
    // presentKeys lists the keys that mark an existing user in that row; written tells whether the
    // load has to store the state or must leave the stored one alone.
    struct Case {
        const char* name;
        std::vector<const char*> presentKeys;
        std::optional<Value> tutorial;
        TutorialState expected;
        bool written;
    };
    const Case cases[] = {
        {"new user", {}, std::nullopt, TutorialState::pending, true},
        {"saved layout only", {"layout.v2"}, std::nullopt, TutorialState::notOffered, true},
        {"older layout", {"layout.v1"}, std::nullopt, TutorialState::notOffered, true},
        {"stored bindings", {"bindings.v1"}, std::nullopt, TutorialState::notOffered, true},
        {"managed displays", {"managedDisplayIDs.v1"}, std::nullopt, TutorialState::notOffered, true},
        {"unknown text, existing user", {"layout.v2"}, Value("done"), TutorialState::notOffered, true},
        {"unknown text, new user", {}, Value("done"), TutorialState::pending, true},
        {"completed", {"layout.v2"}, Value("completed"), TutorialState::completed, false},
        {"skipped", {}, Value("skipped"), TutorialState::skipped, false},
    };
    for (const auto& c : cases) {
        // managedDisplayIDs.v1 has to go as well, because the load itself writes it: left in
        // place, it would make the user of every later row look like an existing one. The rules
        // written by earlier rounds may stay, since they do not count as such a sign.
        for (auto key : {"layout.v2", "layout.v1", "bindings.v1", "managedDisplayIDs.v1", "tutorial.v1",
                         "tutorial.v1.unreadable"})
            db->remove(key);
        // The keys hold empty data, so it is their presence that decides and not whether their
        // content can be used.
        for (auto key : c.presentKeys) db->set(key, Value(platform::Bytes{}));
        if (c.tutorial) db->set("tutorial.v1", *c.tutorial);
        auto s = start();
        EXPECT_EQ(s->tutorialState.get(), c.expected) << c.name;
        if (c.written) {
            EXPECT_EQ(stored("tutorial.v1"), Value(rawValue(c.expected))) << c.name;
            // Where the row had an unknown text such as "done", that text must be found aside.
            // Where it had none, both sides are empty and the check proves that nothing was kept.
            EXPECT_EQ(stored("tutorial.v1.unreadable"), c.tutorial) << c.name;
        } else {
            EXPECT_EQ(stored("tutorial.v1"), c.tutorial) << c.name;
        }
    }
}

// Stored bindings replace the defaults action by action, and actions that are not stored keep
// theirs. The merged result is not saved, so the database keeps holding only what differs.
TEST_F(SettingsLoad, StoredBindingsAreMergedAndNotWrittenBack) {
    storeJson("bindings.v1", R"({"retile":[{"keyCode":123,"modifiers":6144}]})");
    auto s = start();
    // 6144 is 0x1800, so the stored combination arrives unchanged, while focusLeft, which the
    // record does not mention, has its default.
    EXPECT_EQ(s->bindings.get().at(Action::retile), (std::vector<KeyCombo>{{123, 0x1800}}));
    EXPECT_EQ(s->bindings.get().at(Action::focusLeft), (std::vector<KeyCombo>{{4, 0x1800}}));
    EXPECT_EQ(storedJson("bindings.v1"), *platform::parseJson(R"({"retile":[{"keyCode":123,"modifiers":6144}]})"));

    // The combination lacks its modifiers. That refuses the whole record, and all actions fall
    // back to their defaults, not just focusLeft.
    storeJson("bindings.v1", R"({"focusLeft":[{"keyCode":123}]})");
    s = start();
    EXPECT_EQ(s->bindings.get(), defaultBindings());
    // Bindings are not written after falling back, so the key is simply absent until the user
    // changes one.
    EXPECT_FALSE(stored("bindings.v1"));
    EXPECT_EQ(storedJson("bindings.v1.unreadable"), *platform::parseJson(R"({"focusLeft":[{"keyCode":123}]})"));
}

// Goes through the keys one at a time with a value their reader cannot use, and checks that the
// setting falls back, the value is kept and the next start is quiet. A new setting needs a row
// here to be covered.
TEST_F(SettingsLoad, AnUnreadableValueOfEveryKeyGivesTheRegisteredFallbackAndIsKeptAside) {
    using Check = std::function<bool(const AppSettings&)>;
    // fellBack looks at the one property that belongs to the key and tells whether it has its
    // fallback value.
    struct Case {
        const char* key;
        Value wrong;
        Check fellBack;
    };
    // Two wrong values serve many rows: data where a plain value is expected, and a word that is
    // neither a truth value nor a number. A text such as "0.5" would not do for a number setting,
    // because numeric text is converted.
    const Value data(platform::bytesOf("{}"));
    const Value word("banana");
    const std::vector<double> presets{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75};
    // A list is judged as a whole here: 1e-320 is too close to zero to be usable as a preset, so
    // the valid 0.5 beside it is not used either. The same number is accepted for newWindowWidth,
    // where widths at or near 0 have a meaning. The tutorial row expects notOffered because the
    // loop marks the user as an existing one.
    const Case cases[] = {
        {"enabled", word, [](const AppSettings& s) { return s.enabled.get(); }},
        {"wideloomDock.v1", Value("enabled"), [](const AppSettings& s) { return s.wideloomDock.get() == WideloomDockSettings{}; }},
        {"managedDisplayIDs.v1", Value("A"), [](const AppSettings& s) { return s.managedDisplayIDs.get() == std::vector<std::string>{kDisplay}; }},
        {"displayStripLayout", Value(ValueArray{}), [](const AppSettings& s) { return s.displayStripLayout.get() == DisplayStripLayout::single; }},
        {"workspacesEnabled.v1", word, [](const AppSettings& s) { return !s.workspacesEnabled.get(); }},
        {"workspaceCount.v1", Value("many"), [](const AppSettings& s) { return s.workspaceCount.get() == 4; }},
        {"windowTransferDisplayID.v1", data, [](const AppSettings& s) { return s.windowTransferDisplayID.get().empty(); }},
        {"animations", Value("maybe"), [](const AppSettings& s) { return s.animations.get(); }},
        {"animationSpeed", Value("fast"), [](const AppSettings& s) { return s.animationSpeed.get() == 1.8; }},
        {"innerGap", Value("wide"), [](const AppSettings& s) { return s.innerGap.get() == 8; }},
        {"outerGap", Value(platform::ValueDictionary{}), [](const AppSettings& s) { return s.outerGap.get() == 8; }},
        {"reservedEdges.v1", Value(platform::bytesOf("[1,2]")), [](const AppSettings& s) { return s.reservedEdges.get() == ReservedEdges{}; }},
        {"displayReservedEdges.v1", Value(platform::bytesOf("not json")), [](const AppSettings& s) { return s.displayReservedEdges.get().empty(); }},
        {"widthPresets", Value("0.5"), [presets](const AppSettings& s) { return s.widthPresets.get() == presets; }},
        {"customWidths.v1", Value(ValueArray{Value(true)}), [](const AppSettings& s) { return s.customWidths.get().empty(); }},
        {"newWindowWidth", Value("half"), [](const AppSettings& s) { return s.newWindowWidth.get() == 0.5; }},
        {"centerMode", Value(3), [](const AppSettings& s) { return s.centerMode.get() == CenterMode::never; }},
        {"focusAcrossDisplayEdges.v1", data, [](const AppSettings& s) { return !s.focusAcrossDisplayEdges.get(); }},
        {"focusFollowsMouse", word, [](const AppSettings& s) { return !s.focusFollowsMouse.get(); }},
        {"focusFollowsMouseDelay", word, [](const AppSettings& s) { return s.focusFollowsMouseDelay.get() == 0.15; }},
        {"mouseFollowsFocus", word, [](const AppSettings& s) { return !s.mouseFollowsFocus.get(); }},
        {"acceptsURLCommands.v1", word, [](const AppSettings& s) { return !s.acceptsURLCommands.get(); }},
        {"swipeEnabled", word, [](const AppSettings& s) { return s.swipeEnabled.get(); }},
        {"swipeFingers", Value("three"), [](const AppSettings& s) { return s.swipeFingers.get() == 4; }},
        {"swipeSensitivity", word, [](const AppSettings& s) { return s.swipeSensitivity.get() == 1.6; }},
        {"invertSwipe", word, [](const AppSettings& s) { return !s.invertSwipe.get(); }},
        {"modifierScroll", word, [](const AppSettings& s) { return s.modifierScroll.get(); }},
        {"swipeRelease", Value(1), [](const AppSettings& s) { return s.swipeRelease.get() == SwipeRelease::snap; }},
        {"appRules.v1", Value(12), [](const AppSettings& s) { return s.appRules.get().size() == 3; }},
        {"bindings.v1", Value(ValueArray{}), [](const AppSettings& s) { return s.bindings.get() == defaultBindings(); }},
        {"showMinimap", word, [](const AppSettings& s) { return s.showMinimap.get(); }},
        {"showFocusBorder", word, [](const AppSettings& s) { return !s.showFocusBorder.get(); }},
        {"focusBorderWidth", word, [](const AppSettings& s) { return s.focusBorderWidth.get() == 3; }},
        {"focusIndicatorStyle", data, [](const AppSettings& s) { return s.focusIndicatorStyle.get() == FocusIndicatorStyle::outline; }},
        {"indicatorColor", Value(true), [](const AppSettings& s) { return s.indicatorColor.get().isAccent(); }},
        {"appearance", data, [](const AppSettings& s) { return s.appearance.get() == AppAppearance::system; }},
        {"language", Value(ValueArray{Value("de")}), [](const AppSettings& s) { return !s.language.get(); }},
        {"tutorial.v1", data, [](const AppSettings& s) { return s.tutorialState.get() == TutorialState::notOffered; }},
        {"showEdgeArrows", word, [](const AppSettings& s) { return s.showEdgeArrows.get(); }},
        {"dimInactive", word, [](const AppSettings& s) { return !s.dimInactive.get(); }},
        {"dimAmount", word, [](const AppSettings& s) { return s.dimAmount.get() == 0.35; }},
        {"carouselMode", word, [](const AppSettings& s) { return !s.carouselMode.get(); }},
        {"carouselCenterWidth", word, [](const AppSettings& s) { return s.carouselCenterWidth.get() == 0.75; }},
        {"carouselSideHeight", word, [](const AppSettings& s) { return s.carouselSideHeight.get() == 0.7; }},
        // Scalars that do not convert, and values that would break the geometry.
        {"workspaceCount.v1", Value("1e999"), [](const AppSettings& s) { return s.workspaceCount.get() == 4; }},
        {"workspaceCount.v1", Value(1e300), [](const AppSettings& s) { return s.workspaceCount.get() == 4; }},
        {"animationSpeed", Value("1e999"), [](const AppSettings& s) { return s.animationSpeed.get() == 1.8; }},
        {"innerGap", Value(std::numeric_limits<double>::infinity()), [](const AppSettings& s) { return s.innerGap.get() == 8; }},
        {"widthPresets", Value(ValueArray{Value(0.5), Value(1e-320)}), [presets](const AppSettings& s) { return s.widthPresets.get() == presets; }},
    };
    // Keys the load writes again after falling back.
    const std::set<std::string> rewritten{"managedDisplayIDs.v1", "appRules.v1", "tutorial.v1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.wrong.description());
        // Removes the copies kept aside too; several keys have more than one row, and a leftover
        // copy would push the next one to a numbered name.
        for (const auto& [key, value] : db->userValues()) db->remove(key);
        // A saved layout makes this an existing user, which fixes the fallback of the tutorial
        // state.
        db->set("layout.v2", data);
        db->set(c.key, c.wrong);
        // Declared outside the inner block because the second start below assigns to it again.
        std::unique_ptr<AppSettings> s;
        {
            // This capture ends with the block, so the messages of the first start cannot be
            // mistaken for those of the second.
            platform::LogCapture log;
            ASSERT_NO_FATAL_FAILURE(s = start());
            EXPECT_TRUE(c.fellBack(*s));
            const std::string aside = std::string(c.key) + ".unreadable";
            EXPECT_EQ(stored(aside), c.wrong);
            EXPECT_TRUE(log.contains("it is kept as " + aside + " and the default is used"));
            // For the three keys in rewritten the load stores a new value after falling back, so
            // they are present again. Any other key must be absent, or the bad value would be met
            // at each start.
            if (!rewritten.contains(c.key)) {
                EXPECT_FALSE(stored(c.key));
            }
        }
        // The next start finds nothing to keep aside.
        platform::LogCapture log;
        // The bad value is no longer under its key, so the fallback now comes from an absent key
        // or from what the first start wrote, and there is nothing to report.
        s = start();
        EXPECT_TRUE(c.fellBack(*s));
        EXPECT_FALSE(log.contains("cannot be read"));
    }
}

// Draws the line between odd and unreadable: a finite number is accepted even if it is far off.
// Speed has limits and is cut from 10 to 3, while the other two have none and are read as stored.
TEST_F(SettingsLoad, ValuesInsideTheLimitsOfTheLoadRulesAreClampedNotKeptAside) {
    db->set("animationSpeed", 10.0);
    db->set("swipeSensitivity", 0.0);
    db->set("newWindowWidth", 1.5);
    auto s = start();
    EXPECT_EQ(s->animationSpeed.get(), 3.0);
    EXPECT_EQ(s->swipeSensitivity.get(), 0.0);
    EXPECT_EQ(s->newWindowWidth.get(), 1.5);
    EXPECT_FALSE(logs.contains("cannot be read"));
    // The limit applies to the reading only; the number the user wrote stays in the database.
    EXPECT_EQ(stored("animationSpeed"), Value(10.0));
}

// A value kept aside is never overwritten by a later one from the same key, so repeated mistakes
// in the file do not cost the user the first copy.
TEST_F(SettingsLoad, AKeyThatBreaksAgainIsKeptUnderANewName) {
    db->set("appRules.v1", Value("hand-edited rules"));
    start();
    // The start above has already moved the rules aside. The two broken values that follow belong
    // to another key and must not disturb that copy.
    db->set("enabled", Value("banana"));
    start();
    db->set("enabled", Value("apple"));
    platform::LogCapture log;
    auto s = start();
    EXPECT_TRUE(s->enabled.get());
    EXPECT_EQ(stored("enabled.unreadable"), Value("banana"));
    // enabled.unreadable is taken by "banana", so "apple" gets the next free name, with the number
    // 2. The count belongs to the key: the rules keep their plain name.
    EXPECT_EQ(stored("enabled.unreadable.2"), Value("apple"));
    EXPECT_TRUE(log.contains("kept as enabled.unreadable.2"));
    EXPECT_EQ(stored("appRules.v1.unreadable"), Value("hand-edited rules"));
}

// Reads the examples out of the README itself, so the document and the loader cannot drift apart
// unnoticed. Renaming a key or changing the table's heading makes this test fail.
TEST_F(SettingsLoad, TheSettingsTheReadmeShowsTurnOnWhatTheyName) {
    // The values in the README's table of settings, as a person copies them into the file.
    std::ifstream readme(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR).parent_path() / "README.md");
    std::vector<std::string> members;
    bool inTable = false;
    // Matches a quoted key, a colon and a value between backquotes; the group leaves the
    // backquotes out, so what it captures can be used directly as a JSON member.
    const std::regex fragment("`(\"[^`\"]+\": [^`]+)`");
    for (std::string line; std::getline(readme, line);) {
        // The heading row switches collecting on, and the first line that does not begin with a
        // bar switches it off, so other tables in the README are passed over.
        if (line.starts_with("| what | in the settings window |")) inTable = true;
        if (!line.starts_with("|")) inTable = false;
        if (!inTable) continue;
        // The last column begins three characters after the final " | ". In a row without that
        // text, rfind returns npos and adding 3 wraps round to 2, so the row is searched from its
        // third character.
        const std::string lastColumn = line.substr(line.rfind(" | ") + 3);
        // One cell may hold several fragments. The iterator points into lastColumn, so the text
        // needs a variable that outlives the loop.
        for (std::sregex_iterator it(lastColumn.begin(), lastColumn.end(), fragment), end; it != end; ++it)
            members.push_back((*it)[1]);
    }
    // An unopened README or a changed heading would leave the list empty; stopping here names the
    // cause before the settings below fail one after another.
    ASSERT_GE(members.size(), 6u) << "the README names the settings that turn things on";
    // A comma goes in front of each member except the first, which is recognised by the text still
    // being just the opening brace.
    std::string text = "{";
    for (const auto& member : members) text += (text.size() > 1 ? ", " : "") + member;
    // Nothing has been started yet, so the folder for the file may not exist, and the stream would
    // not create it.
    std::filesystem::create_directories(db->filePath().parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the start reads it.
    std::ofstream(db->filePath()) << text << "}";

    auto s = start();
    EXPECT_TRUE(s->wideloomDock.get().enabled);
    EXPECT_TRUE(s->workspacesEnabled.get());
    EXPECT_EQ(s->workspaceCount.get(), 4);
    EXPECT_TRUE(s->acceptsURLCommands.get());
    EXPECT_TRUE(s->showFocusBorder.get());
    EXPECT_EQ(s->focusIndicatorStyle.get(), FocusIndicatorStyle::halo);
    EXPECT_TRUE(s->dimInactive.get());
    EXPECT_EQ(s->appearance.get(), AppAppearance::dark);
    // A README value that the loader cannot read would be kept aside and could go unnoticed where
    // the default equals the expected value. Finding no such key shows that the examples were all
    // readable.
    for (const auto& [key, value] : db->userValues()) EXPECT_EQ(key.find(".unreadable"), std::string::npos) << key;
}
