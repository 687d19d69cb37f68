// Saved strips and pins in the defaults database: the older per-Space form converted, a broken
// entry costing only itself (and kept aside before a save writes over it), pins stored per scope.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "platform/foundation/Json.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Tests how strips and pins are turned into text in the database and read back, mostly on a
// manager that is made but not started, so no scan gets in between. A test stores a text by hand,
// reads it through savedLayout or loadedScopedPins, saves, and compares what is stored afterwards.
// Reading leaves the layout texts as they are; a save first copies a text with unreadable entries
// to a key ending in ".unreadable" and then writes over it. Two later tests run a started manager
// to check that its own saves notice changes made by other hands.
std::string stripJson(std::string_view text) { return platform::dumpJson(platform::toJson(makeStrip(text)->snapshot())); }

class SavedLayoutsTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    SavedLayoutsTest() { scene.makeManager(); }
    WindowManager& wm() { return *scene.manager; }
    // Replaces the list of displays directly with the single display D1, which is enough for
    // reading and saving. The flag decides whether the older entries have a display to go under.
    void connect(bool primary) { wm().connectedDisplays = {{"D1", 0, "D1", {0, 0, 1440, 900}, {0, 0, 1440, 900}, primary}}; }
    std::vector<std::string> keysOf(const std::map<std::string, SavedStrip>& layout) {
        std::vector<std::string> keys;
        // The map is sorted by key, so the expected lists in the tests are sorted too, whatever
        // order the stored text has.
        for (const auto& [key, strip] : layout) keys.push_back(key);
        return keys;
    }
};

TEST_F(SavedLayoutsTest, TheOlderPerSpaceFormIsReadUnderThePrimaryDisplayAndGoesWithTheNextSave) {
    scene.storeText("layout.v2", R"({"D1/5": )" + stripJson("x*") + "}");
    // Keys naming one Space alike: the first in the stored text is read.
    scene.storeText("layout.v1", R"({"5": )" + stripJson("y*") + R"(, "+006": )" + stripJson("z*") + R"(, "abc": )" +
                                     stripJson("w*") + R"(, "6": )" + stripJson("v*") + R"(, "7": )" + stripJson("s*") +
                                     R"(, "+7": )" + stripJson("t*") + "}");
    connect(false);
    // With no primary display the older entries cannot be given a display id, so only the newer
    // table is read.
    EXPECT_EQ(keysOf(wm().savedLayout()), (std::vector<std::string>{"D1/5"}));
    connect(true);
    auto layout = wm().savedLayout();
    // "5" becomes D1/5, which the newer table already holds. "+006" and "6" both mean Space 6 and
    // the first in the text, z, is taken; "7" comes before "+7", so s is taken. "abc" is no number
    // and gives no entry.
    EXPECT_EQ(keysOf(layout), (std::vector<std::string>{"D1/5", "D1/6", "D1/7"}));
    EXPECT_EQ(layout.at("D1/5").focusedWindow, windowId("x")) << "the newer entry wins";
    EXPECT_EQ(layout.at("D1/6").focusedWindow, windowId("z"));
    EXPECT_EQ(layout.at("D1/7").focusedWindow, windowId("s"));

    // The converted entries are now written in the newer form, so the older key can go. Until this
    // save, reading leaves it in place.
    wm().saveLayout(layout);
    EXPECT_FALSE(scene.db->hasValue("layout.v1"));
    EXPECT_TRUE(scene.storedText("layout.v1.unreadable")) << "the entry that was no Space id is kept aside";
    EXPECT_EQ(keysOf(wm().savedLayout()), (std::vector<std::string>{"D1/5", "D1/6", "D1/7"}));
}

TEST_F(SavedLayoutsTest, ABrokenEntryCostsOnlyItselfAndIsKeptAsideBeforeTheSave) {
    // Two entries are broken in different ways: D1/2 is an object whose columns are a text, and
    // D9/1 is a plain number. The entries before and after them must still be read.
    const std::string stored = R"({"D1/1": )" + stripJson("a b*") + R"(, "D1/2": {"columns": "broken"}, "D9/1": 7, "D1/3": )" +
                               stripJson("c*") + "}";
    scene.storeText("layout.v2", stored);
    connect(true);
    auto layout = wm().savedLayout();
    EXPECT_EQ(keysOf(layout), (std::vector<std::string>{"D1/1", "D1/3"}));
    EXPECT_FALSE(scene.db->hasValue("layout.v2.unreadable")) << "reading writes nothing";

    wm().saveLayout(layout);
    // The whole stored text is kept, not just the two broken entries, so nothing is lost when the
    // save writes over it.
    EXPECT_EQ(scene.storedText("layout.v2.unreadable"), stored);
    wm().saveLayout(layout);
    EXPECT_FALSE(scene.db->hasValue("layout.v2.unreadable.2")) << "a readable value is not kept aside again";
    EXPECT_EQ(keysOf(wm().savedLayout()), (std::vector<std::string>{"D1/1", "D1/3"}));
}

TEST_F(SavedLayoutsTest, AValueThatIsNoObjectReadsEmptyAndIsKeptAside) {
    // The first text is valid JSON of the wrong kind and the second is not JSON at all. Both give
    // an empty layout.
    for (const char* stored : {"[1, 2]", "not json"}) {
        scene.storeText("layout.v2", stored);
        EXPECT_TRUE(wm().savedLayout().empty());
        wm().saveLayout({});
        EXPECT_EQ(scene.storedText("layout.v2"), "{}");
    }
    // The second text gets a numbered key, so the copy kept first is not overwritten.
    EXPECT_EQ(scene.storedText("layout.v2.unreadable"), "[1, 2]");
    EXPECT_EQ(scene.storedText("layout.v2.unreadable.2"), "not json");
}

TEST_F(SavedLayoutsTest, ASaveStoresTheWholeTableEncodedAtOnceAndWritesNothingWhenNothingChanged) {
    connect(true);
    // The third key holds an accented letter and quotation marks, which must be escaped in the
    // stored text as the plain encoder does it.
    std::map<std::string, SavedStrip> layout{{"D1/1", makeStrip("a b* [c|d]")->snapshot()},
                                             {"D1/2", makeStrip("e*")->snapshot()},
                                             {"D\u00e9 \"2\"/1", makeStrip("f g*")->snapshot()}};
    // Every write of the file replaces it with a new one.
    const auto fileIdentity = [&] {
        scene.db->flush();
        struct stat info {};
        return stat(scene.db->filePath().c_str(), &info) == 0 ? info.st_ino : 0;
    };
    // Each round saves and then changes D1/1, so the second round saves a table with one changed
    // entry and two unchanged ones. The change made last is saved after the loop.
    for (const char* next : {"a* b [c|d]", "[c|d*] a b"}) {
        wm().saveLayout(layout);
        EXPECT_EQ(scene.storedText("layout.v2"), platform::dumpJson(platform::toJson(layout)));
        layout.at("D1/1") = makeStrip(next)->snapshot();
    }
    wm().saveLayout(layout);
    const auto written = fileIdentity();
    wm().saveLayout(layout);
    EXPECT_EQ(fileIdentity(), written) << "the same layout again does not write the file";
    EXPECT_EQ(scene.storedText("layout.v2"), platform::dumpJson(platform::toJson(layout)));
}

TEST_F(SavedLayoutsTest, ASaveKeepsWhatIsStoredForStripsItDoesNotReplace) {
    connect(true);
    const auto a = makeStrip("a b*")->snapshot(), b = makeStrip("c* d")->snapshot(), e = makeStrip("e*")->snapshot();
    wm().saveLayout({{"D1/1", a}, {"D2/1", b}});
    // The strip of D2 went away: its entry stays as it was written.
    wm().saveLayout(wm().savedLayoutWith({{"D1/1", e}}));
    EXPECT_EQ(scene.storedText("layout.v2"), platform::dumpJson(platform::toJson(std::map<std::string, SavedStrip>{
                                                 {"D1/1", e}, {"D2/1", b}})));
    // Another hand changed the stored layout: the next save starts from what it stored.
    scene.storeText("layout.v2", R"({"D3/1": )" + stripJson("x*") + "}");
    // D2/1 was in the last table this manager wrote but is missing from the text stored since. It
    // must not come back from anything the manager remembers.
    EXPECT_EQ(keysOf(wm().savedLayoutWith({{"D1/1", a}})), (std::vector<std::string>{"D1/1", "D3/1"}));

    // A strip whose proportion JSON cannot hold is written as null and kept aside before the
    // next save, like any entry that does not read back.
    auto broken = a;
    // JSON has no way to write a value that is not a number.
    broken.columns.front().proportion = std::nan("");
    wm().saveLayout({{"D1/1", broken}});
    const auto stored = scene.storedText("layout.v2");
    wm().saveLayout(wm().savedLayoutWith({{"D1/1", a}}));
    EXPECT_EQ(scene.storedText("layout.v2.unreadable"), stored);
    EXPECT_EQ(keysOf(wm().savedLayout()), (std::vector<std::string>{"D1/1"}));
}

TEST(SavedState, TheSaveAfterAKeyWritesAgainWhatAnotherHandChanged) {
    WindowManagerScene scene{"default"};
    scene.makeManager();
    scene.startPastStartup();
    ASSERT_TRUE(scene.settle());
    // Makes sure the three keys hold this manager's own text before it is copied and overwritten.
    scene.manager->saveRuleDecisions();
    const std::vector<std::string> keys{"windowRuleDecisions.v1", "workspaces.v1", "layout.v2"};
    std::map<std::string, std::optional<std::string>> ours;
    for (const auto& key : keys) {
        ours[key] = scene.storedText(key);
        ASSERT_TRUE(ours[key]) << key;
        // Stands for another writer: each key now holds an empty object, although nothing changed
        // in the manager.
        scene.storeText(key, "{}");
    }
    // The key press causes the next save. That save must compare with what is stored now, not with
    // what the manager wrote last, or it would find nothing to do.
    scene.press(Action::focusRight);
    scene.advance(2.0);
    EXPECT_EQ(scene.storedText("windowRuleDecisions.v1"), ours["windowRuleDecisions.v1"]);
    EXPECT_EQ(scene.storedText("workspaces.v1"), ours["workspaces.v1"]);
    const auto layout = scene.storedText("layout.v2");
    ASSERT_TRUE(layout);
    // The key may have moved the focus, which is part of a saved strip, so the layout is checked
    // against what the manager reads back and not against the earlier text.
    EXPECT_EQ(*layout, platform::dumpJson(platform::toJson(scene.manager->savedLayout())));
    EXPECT_NE(*layout, "{}");
}

TEST(SavedState, ASaveWritesTheStripOverWhatAnotherPathChangedSinceTheLastSave) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    scene.openLetters("Alpha", "abcd");
    scene.startPastStartup();
    const auto state = scene.state();
    const StripRef strip = scene.setStrip("[a*] [b] [c|d]");
    strip->preferredHeights = {{windowId("a"), 300}, {windowId("b"), 350}};
    ASSERT_TRUE(scene.settle());
    auto& wm = *scene.manager;
    // Entries are filed under display id, slash, space id, the same form as "D1/5" in the tests
    // above.
    const std::string key = state->info.id + "/" + std::to_string(state->space.id);
    scene.press(Action::focusRight);
    scene.advance(2.0);
    // Confirms that the strip is stored as it stands. The steps below each start from a saved
    // state and change one thing.
    ASSERT_EQ(wm.savedLayout().at(key), strip->snapshot());

    // Saving the rule decisions also brings the stored layout up to date. The entry is compared
    // once as a strip and once as text, so a stale or differently encoded text is noticed as well.
    const auto savedAgain = [&](const char* what) {
        wm.saveRuleDecisions();
        EXPECT_EQ(wm.savedLayout().at(key), strip->snapshot()) << what;
        EXPECT_EQ(scene.storedText("layout.v2"), platform::dumpJson(platform::toJson(wm.savedLayout()))) << what;
    };
    // Another save wrote another strip under the key; the strip itself did not change.
    wm.saveLayout(wm.savedLayoutWith({{key, makeStrip("x*")->snapshot()}}));
    savedAgain("after another strip was saved under the key");
    // Columns and remembered heights changed in place, and two columns changed places, without a key.
    strip->columns.front()->proportion = 0.75;
    // The strip was changed through its own pointers, and no key press told the manager of it. The
    // save has to find the difference from the contents.
    savedAgain("after a column changed in place");
    strip->preferredHeights[windowId("b")] = 400;
    savedAgain("after a remembered height changed");
    strip->moveColumn(0, 1);
    savedAgain("after two columns changed places");
}

class SavedPinsTest : public SavedLayoutsTest {
protected:
    std::shared_ptr<DisplayState> state;
    // savePins passes over a display that has not been reconciled, so that state is set by hand.
    // Space 1 on D1 gives the scope "D1/1" and also the key under which show() puts its strip.
    SavedPinsTest() {
        connect(true);
        state = wm().makeDisplayState(wm().connectedDisplays.front());
        state->isManaged = true;
        state->hasReconciledCurrentSpace = true;
        state->space = {1, false};
    }
    void show(std::string_view strip) { state->strips[1] = makeStrip(strip); }
};

TEST_F(SavedPinsTest, PinsAreStoredPerScopeAndUnpinningLeavesAnEmptyList) {
    show("a!L{D1/1} b*");
    wm().savePins();
    auto pins = wm().loadedScopedPins();
    ASSERT_EQ(pins.size(), 1u);
    // The notation a!L{D1/1} pins window a in the scope D1/1; b is not pinned and must not appear
    // in the list.
    EXPECT_EQ(pins.at("D1/1").front().windows, std::vector<WindowID>{windowId("a")});

    show("a b*");
    wm().savePins();
    // The scope keeps an entry with an empty list. That records the unpinning, where a missing
    // entry would look the same as a scope that never had pins.
    EXPECT_EQ(scene.storedText("layout.pins"), R"({"D1/1":[]})");

    scene.manager.reset();
    scene.makeManager();
    // at() throws when the scope is missing, so this passes only if the empty list itself was
    // stored and read.
    EXPECT_TRUE(scene.manager->loadedScopedPins().at("D1/1").empty()) << "read back by the next manager";
}

TEST_F(SavedPinsTest, AStripWaitingForItsRestoreOrNeverPinnedChangesNothing) {
    show("a b*");
    wm().savePins();
    EXPECT_FALSE(scene.db->hasValue("layout.pins")) << "a scope that never had pins gets no entry";

    show("a!L{D1/1} b*");
    // A strip still waiting for its saved form does not show its final pins yet. Writing them now
    // could replace a good entry with an incomplete one.
    state->strips[1]->pendingRestore = SavedStrip{};
    wm().savePins();
    EXPECT_FALSE(scene.db->hasValue("layout.pins"));
    // The first obstacle is taken away before the next is set, so each of the two is shown to hold
    // back the save by itself.
    state->strips[1]->pendingRestore.reset();
    state->hasReconciledCurrentSpace = false;
    wm().savePins();
    EXPECT_FALSE(scene.db->hasValue("layout.pins"));
}

TEST_F(SavedPinsTest, ABrokenPinEntryIsKeptAsideWhenThePinsAreWritten) {
    // D1/1 is broken and belongs to the scope shown here, while D2/1 is readable and belongs to
    // another scope.
    const std::string stored = R"({"D1/1": "broken", "D2/1": []})";
    scene.storeText("layout.pins", stored);
    show("a!R{D1/1} b*");
    wm().savePins();
    EXPECT_EQ(scene.storedText("layout.pins.unreadable"), stored);
    auto pins = wm().loadedScopedPins();
    // D1/1 is replaced by the new pin and D2/1 is carried over with its empty list, which makes
    // two entries.
    EXPECT_EQ(pins.size(), 2u) << "the readable entry of another scope stays";
    EXPECT_EQ(pins.at("D1/1").size(), 1u);
}

}  // namespace
}  // namespace sliverine::test
