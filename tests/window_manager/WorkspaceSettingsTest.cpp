// Workspace settings applied: a lower count or workspaces turned off fold the vanished
// workspaces' saved strips, pins, live strips and hidden windows into the one that remains; the
// span's strip is rebuilt from its members only when workspaces are turned off.

#include <gtest/gtest.h>

#include "platform/foundation/Json.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Runs the settings code against one display state built by hand, with no application started, so
// the letters exist only as window ids inside strips and sets. The constructor leaves the manager
// looking as if workspaces on with a count of 4 had already been applied. A test then changes
// scene.settings and calls applyWorkspaceSettings(), which acts on the difference between the
// settings and the record in the book. The outcome is read back from the saved layout and from the
// manager's own sets and strips.
class WorkspaceSettingsTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::shared_ptr<DisplayState> state;
    WorkspaceSettingsTest() {
        scene.makeManager();
        wm().connectedDisplays = {{"D", 0, "D", {0, 0, 1440, 900}, {0, 0, 1440, 900}, true}};
        state = wm().makeDisplayState(wm().connectedDisplays.front());
        state->isManaged = true;
        state->space = {1, false};
        record(true, 4);
    }
    WindowManager& wm() { return *scene.manager; }
    // Writes the same pair to the book, to the manager's working copy and to the settings, so
    // nothing is left to apply. Changing only scene.settings afterwards creates exactly the
    // difference a test wants.
    void record(bool enabled, std::int64_t count) {
        wm().workspaces.enabled = enabled;
        wm().workspaces.configuredCount = count;
        wm().workspacesEnabled = enabled;
        wm().workspaceCount = count;
        scene.settings->workspacesEnabled = enabled;
        scene.settings->workspaceCount = count;
    }
    // Flattens a saved strip to one group of letters per column, each followed by a space, so
    // three single columns read "a b c " with a trailing space. A missing key gives "(none)",
    // while a strip saved without columns gives an empty text.
    std::string savedStrip(const std::string& key) {
        auto layout = wm().savedLayout();
        auto it = layout.find(key);
        if (it == layout.end()) return "(none)";
        std::string out;
        for (const auto& column : it->second.columns) {
            for (auto w : column.windows) out += windowName(w);
            out += ' ';
        }
        return out;
    }
};

TEST_F(WorkspaceSettingsTest, LoweringTheCountFoldsSavedAndLiveStripsIntoTheLastWorkspace) {
    wm().saveLayout({{"D/1/2", makeStrip("a*")->snapshot()},
                     {"D/1/3", makeStrip("b*")->snapshot()},
                     {"D/1/4", makeStrip("c*")->snapshot()}});
    // The strips of 3 and 4 exist both saved and live with the same windows. The expected "a b c "
    // names each window once, so the fold must not add b and c a second time from the other copy.
    state->extraStrips[{"D", 1, 3}] = makeStrip("b*");
    state->extraStrips[{"D", 1, 4}] = makeStrip("c*");
    // Set to true so that the test can see the fold clear it; the restored windows depend on
    // another reconcile.
    state->hasReconciledCurrentSpace = true;
    wm().workspaces.selected["D/1"] = 4;
    wm().storePins({{"D/1/3", {}}, {"D/1/2", {}}, {"E/1", {}}});

    scene.settings->workspaceCount = 2;
    wm().applyWorkspaceSettings();
    EXPECT_EQ(savedStrip("D/1/2"), "a b c ");
    EXPECT_EQ(savedStrip("D/1/3"), "(none)");
    EXPECT_FALSE(state->extraStrips.contains({"D", 1, 3}));
    ASSERT_TRUE(state->extraStrips.contains({"D", 1, 2}));
    EXPECT_TRUE(state->extraStrips.at({"D", 1, 2})->pendingRestore) << "the windows come back with the next reconcile";
    EXPECT_FALSE(state->hasReconciledCurrentSpace);
    // The pin lists of both D workspaces are gone after the fold, while E/1 stays although it is
    // just as empty, because its key belongs to no vanished workspace.
    EXPECT_EQ(scene.storedText("layout.pins"), R"({"E/1":[]})");
    EXPECT_EQ(wm().workspaces.selected.at("D/1"), 2);
    EXPECT_EQ(wm().workspaceCount, 2);
    EXPECT_EQ(wm().workspaces.configuredCount, 2);
}

TEST_F(WorkspaceSettingsTest, TurningWorkspacesOffReleasesHiddenWindowsAndEmptiesTheBook) {
    wm().saveLayout({{"D/1", makeStrip("a*")->snapshot()}, {"D/1/2", makeStrip("b*")->snapshot()}});
    wm().workspaceHidden = {2};
    // One window is already hidden and another still has its hide under way. Both must be let go,
    // and both have a park entry that has to go with them.
    wm().workspaceHides = {3};
    wm().parkedTargets = {2, 3};
    wm().workspaces.windows[2] = {{"D", 1, 2}, 10, std::nullopt};
    wm().workspaces.migratedSpans = std::set<std::string>{"span:D+E/1"};

    scene.settings->workspacesEnabled = false;
    wm().applyWorkspaceSettings();
    EXPECT_EQ(savedStrip("D/1"), "a b ");
    EXPECT_TRUE(wm().workspaceHidden.empty());
    EXPECT_TRUE(wm().workspaceHides.empty());
    EXPECT_TRUE(wm().parkedTargets.empty()) << "released windows lose their park bookkeeping";
    EXPECT_TRUE(wm().workspaces.windows.empty());
    EXPECT_FALSE(wm().workspaces.migratedSpans);
    EXPECT_EQ(wm().workspaces.enabled, false);
    EXPECT_FALSE(wm().workspacesEnabled);
}

TEST_F(WorkspaceSettingsTest, OnlyADifferenceFromTheRecordedSettingsActs) {
    wm().saveLayout({{"D/1/3", makeStrip("b*")->snapshot()}});
    struct Case {
        const char* what;
        std::optional<bool> recordedEnabled;
        std::optional<std::int64_t> recordedCount;
        bool enabled;
        std::int64_t count;
    };
    // The first two rows hold equal values on purpose: a setting changed and changed back leaves
    // no trace, since only the final value is compared with the record. With nothing recorded, the
    // settings are written down without folding. Raising 4 to 6 loses no workspace, so strip 3
    // stays.
    for (const auto& c : std::vector<Case>{{"unchanged", true, 4, true, 4},
                                           {"off and on again before it ran", true, 4, true, 4},
                                           {"first start: nothing recorded", std::nullopt, std::nullopt, true, 4},
                                           {"raised", true, 4, true, 6}}) {
        wm().workspaces.enabled = c.recordedEnabled;
        wm().workspaces.configuredCount = c.recordedCount;
        scene.settings->workspacesEnabled = c.enabled;
        scene.settings->workspaceCount = c.count;
        wm().applyWorkspaceSettings();
        EXPECT_EQ(savedStrip("D/1/3"), "b ") << c.what;
        EXPECT_EQ(wm().workspaces.enabled, c.enabled) << c.what;
        EXPECT_EQ(wm().workspaces.configuredCount, c.count) << c.what;
    }
}

TEST_F(WorkspaceSettingsTest, LoweringTheCountWhileOffKeepsTheLiveSpanStrip) {
    scene.settings->managedDisplayIDs = std::vector<std::string>{"D", "E"};
    // A second managed display directly right of the first gives the two a span to share, which
    // the last part of the test needs.
    wm().connectedDisplays.push_back({"E", 0, "E", {1440, 0, 1440, 900}, {1440, 0, 1440, 900}, false});
    auto other = wm().makeDisplayState(wm().connectedDisplays.back());
    other->space = {1, false};
    wm().saveLayout({{"D/1", makeStrip("a*")->snapshot()}, {"E/1", makeStrip("b*")->snapshot()}});
    record(false, 4);

    scene.settings->workspaceCount = 2;
    wm().applyWorkspaceSettings();
    EXPECT_EQ(wm().savedLayout().size(), 2u) << "no span strip rebuilt from older member strips";

    // Starts again from workspaces on with 4, which also resets the count in the settings. Only
    // the on/off switch differs this time, and the span's strip appears as a third entry beside
    // D/1 and E/1.
    record(true, 4);
    scene.settings->workspacesEnabled = false;
    wm().applyWorkspaceSettings();
    const auto layout = wm().savedLayout();
    ASSERT_EQ(layout.size(), 3u);
    // Takes the last key as the span's: one such as "span:D+E/1" sorts after "D/1" and "E/1",
    // because capitals come before small letters.
    EXPECT_EQ(savedStrip(std::prev(layout.end())->first), "a b ") << std::prev(layout.end())->first;
}

}  // namespace
}  // namespace sliverine::test
