// Display states and lookups: spans, full-screen members, workspaces, pointer edges, the target
// display of a command, and strips made on first use.

#include <gtest/gtest.h>

#include "platform/foundation/Localization.hpp"
#include "platform/input/Pointer.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Checks how the manager turns a display id, a point, the focused window or a pending focus
// request into a display state, and how a state finds its current strip. The constructor starts a
// manager with two displays side by side and one strip layout each; the tests then edit the live
// states and ask again. A strip is found by a key of display, Space and workspace: stripFor makes
// a missing one, while currentStrip only looks. When a span is active it answers for its member
// displays, whose own states stay in the map.
class DisplayLookupsTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::vector<std::string> ids;
    DisplayLookupsTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080});
        scene.makeManager();
        scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.start();
        scene.advance(0.2);
        ids = scene.displayIDs();
    }
    WindowManager& wm() { return *scene.manager; }
    DisplayState& state(int i) { return *wm().displays.at(ids[static_cast<std::size_t>(i)]); }

    /// Both displays joined in one span state, as the single-strip layout joins them.
    std::shared_ptr<DisplayState> makeSpan() {
        // The span covers both displays: 1440 plus 1920 gives the width of 3360, and the taller
        // display gives the height of 1080. The second rectangle starts 25 lower and is 25
        // shorter.
        DisplayInfo info{"span", 0, "span", {0, 0, 3360, 1080}, {0, 25, 3360, 1055}, false};
        auto span = wm().makeDisplayState(info);
        span->spanMembers = {state(0).info, state(1).info};
        span->isManaged = true;
        // The span gets a Space of its own, so a test can tell whether a member's key uses the
        // member's Space or the span's.
        span->space = {77, false};
        wm().displays["span"] = span;
        wm().activeSpanID = "span";
        // The members stop being managed on their own, which leaves the span as the one state that
        // tiles them.
        state(0).isManaged = false;
        state(1).isManaged = false;
        return span;
    }
};

TEST_F(DisplayLookupsTest, WithoutDisplaysEveryLookupIsEmpty) {
    // The display states themselves stay in the map, so the empty answers show that lookups go by
    // the connected displays.
    wm().connectedDisplays.clear();
    EXPECT_TRUE(wm().activeDisplayStates().empty());
    EXPECT_FALSE(wm().displayStateForDisplayID(ids[0]));
    EXPECT_FALSE(wm().displayStateAt({10, 10}));
    EXPECT_FALSE(wm().targetDisplayState(true));
}

TEST_F(DisplayLookupsTest, AMemberOfTheSpanResolvesToTheSpan) {
    auto span = makeSpan();
    EXPECT_EQ(wm().activeDisplayStates(), (std::vector<std::shared_ptr<DisplayState>>{span}));
    EXPECT_EQ(wm().displayStateForDisplayID(ids[0]), span);
    EXPECT_EQ(wm().displayStateForDisplayID(ids[1]), span);
    EXPECT_EQ(wm().memberStripKeys(*span).size(), 2u);
    EXPECT_EQ(wm().memberStripKeys(*span).at(ids[1]).spaceID, state(1).space.id) << "each member's own Space";

    state(1).space.isFullscreen = true;
    EXPECT_EQ(wm().memberDisplays(*span), (std::vector<DisplayInfo>{state(0).info}));
    // A full-screen member resolves to nothing at all, not even to the span.
    EXPECT_FALSE(wm().displayStateForDisplayID(ids[1]));
    state(0).space.isFullscreen = true;
    EXPECT_EQ(wm().memberDisplays(*span).size(), 2u) << "all full screen: every member again";
}

TEST_F(DisplayLookupsTest, TheStatusCountsEveryMemberOfASpan) {
    auto span = makeSpan();
    auto strip = wm().stripFor(span->currentKey(), *span);
    auto tabs = Column::make({1, 2, 3}, 0.5);
    tabs->presentation = ColumnPresentation::tabbed;
    // Three tabs in one column and a single window in the other make the 4 windows of the text,
    // and the 2 displays are the members of one span state.
    strip->columns = {tabs, Column::make({4}, 0.5)};
    platform::setLanguage("en");
    EXPECT_EQ(wm().statusText(), "Running — 4 windows on 2 displays") << "hidden tabs count too";
}

TEST_F(DisplayLookupsTest, TheCurrentStripFollowsTheWorkspaceAndSpace) {
    auto& s = state(0);
    auto one = wm().stripFor(s.currentKey(), s);
    // The workspace is part of the key, so this selection points to a strip that does not exist
    // yet.
    s.activeWorkspace = 3;
    EXPECT_FALSE(s.currentStrip()) << "not created by looking";
    auto three = wm().stripFor(s.currentKey(), s);
    EXPECT_NE(one, three);
    EXPECT_EQ(s.currentStrip(), three);
    EXPECT_EQ(s.extraStrips.count(DisplayStripKey{ids[0], s.space.id, 3}), 1u);
    // A selection below 1 means workspace 1, never a key without its workspace in `extraStrips`.
    for (std::int64_t selection : {1, 0, -2}) {
        s.activeWorkspace = selection;
        EXPECT_EQ(s.currentStrip(), one) << selection;
        EXPECT_EQ(s.currentKey(), (DisplayStripKey{ids[0], s.space.id, std::nullopt})) << selection;
    }
    s.activeWorkspace = 3;
    s.space.id += 100;
    EXPECT_FALSE(s.currentStrip());
    // The one entry is workspace 3's strip. The strip of workspace 1 is not kept here, and the
    // failed lookup for the new Space added nothing.
    EXPECT_EQ(s.extraStrips.size(), 1u);
}

TEST_F(DisplayLookupsTest, ADisplayFrameOwnsItsLeftAndTopEdgesOnly) {
    EXPECT_EQ(wm().displayStateAt({0, 0}).get(), &state(0));
    // The edges are half-open: x 1439.9 still belongs to the first display and x 1440 already to
    // the second.
    EXPECT_EQ(wm().displayStateAt({1439.9, 899.9}).get(), &state(0));
    EXPECT_EQ(wm().displayStateAt({1440, 10}).get(), &state(1));
    EXPECT_FALSE(wm().displayStateAt({100, 900})) << "the bottom edge is outside, and later displays are not tried";
    state(1).isManaged = false;
    // A point on a display that is not managed gives no state, with no fallback to the other
    // display.
    EXPECT_FALSE(wm().displayStateAt({1500, 10}));
}

TEST_F(DisplayLookupsTest, TheFocusedWindowOnAnUnmanagedDisplayWinsOverThePointer) {
    const auto app = testsupport::launchApp(scene.desktop, "Alpha");
    const auto window = testsupport::openWindow(scene.desktop, app, {1600, 100, 600, 400});
    scene.desktop.activate(app);
    scene.advance(0.2);  // activation is a request the application answers
    // The window is entered by hand with empty accessibility elements, because the lookup needs
    // only its number and its last known frame.
    wm().windows[window] = std::make_shared<ManagedWindow>(window, app, platform::AXElement{}, platform::AXElement{},
                                                           std::nullopt, std::nullopt);
    wm().windows[window]->lastKnownFrame = platform::Rect{1600, 100, 600, 400};
    // Found by its frame alone: no strip holds it.
    for (const auto& strip : WindowManager::allStrips(wm().displays)) strip->removeWindow(window);
    wm().actualFocusedWindow = window;
    // The pointer rests on the first display and the window on the second, so each answer tells
    // which of the two decided.
    platform::warpPointer({100, 100});
    state(1).isManaged = false;
    EXPECT_FALSE(wm().targetDisplayState(false)) << "found by its frame on a display that is not managed";
    state(1).isManaged = true;
    EXPECT_EQ(wm().targetDisplayState(false).get(), &state(1));
    wm().windows[window]->lastKnownFrame.reset();
    EXPECT_EQ(wm().targetDisplayState(false).get(), &state(0)) << "no frame: the pointer decides";

    // A pending focus request decides first, while it lasts.
    auto strip = wm().stripFor(state(1).currentKey(), state(1));
    // The window has no known frame any more, so the pending request can find its display only
    // through a strip that holds it.
    strip->columns = {Column::make({window}, 0.5)};
    wm().pendingFocus = WindowManager::PendingFocus{window, platform::mediaTime() + 0.6};
    wm().actualFocusedWindow.reset();
    // The argument says whether a pending focus request counts: with true the window's display is
    // the answer, with false the pointer's.
    EXPECT_EQ(wm().targetDisplayState(true).get(), &state(1));
    EXPECT_EQ(wm().targetDisplayState(false).get(), &state(0));
    // The request lasts 0.6 seconds, so 0.7 takes the clock past its end.
    scene.advance(0.7);
    EXPECT_EQ(wm().targetDisplayState(true).get(), &state(0)) << "an expired request is ignored";
}

TEST_F(DisplayLookupsTest, ANewStripWaitsForItsPinsOnlyWhenThereAreAny) {
    auto& s = state(0);
    auto& other = state(1);
    s.space.id = 500;  // Spaces no strip was made for yet
    other.space.id = 501;
    wm().scopedPins = std::map<std::string, std::vector<SavedColumn>>{{s.currentKey().storageKey(), {SavedColumn{}}}};
    auto pinned = wm().stripFor(s.currentKey(), s);
    ASSERT_TRUE(pinned->pendingRestore);
    // The pending restore holds no columns: it only marks that the strip still waits for its pins.
    EXPECT_TRUE(pinned->pendingRestore->columns.empty());
    // A key whose list of pins is empty counts as having none, so its new strip does not wait.
    wm().scopedPins = std::map<std::string, std::vector<SavedColumn>>{{other.currentKey().storageKey(), {}}};
    EXPECT_FALSE(wm().stripFor(other.currentKey(), other)->pendingRestore);
    // The pins of this key were replaced just above, yet the existing strip comes back as it was.
    EXPECT_EQ(wm().stripFor(s.currentKey(), s), pinned) << "found, not made again";
}

TEST_F(DisplayLookupsTest, TheDockStaysActiveWhileTilingIsOff) {
    // The setting is read as a copy, so the change takes effect only when the copy is assigned
    // back.
    auto dock = scene.settings->wideloomDock.get();
    dock.enabled = true;
    scene.settings->wideloomDock = dock;
    scene.settings->enabled = false;
    EXPECT_TRUE(wm().isDockActive());
    EXPECT_FALSE(wm().isManaged(state(0)));
    // Practising turns the dock off as well, although switching tiling off did not.
    wm().isPracticing = true;
    EXPECT_FALSE(wm().isDockActive());
}

}  // namespace
}  // namespace sliverine::test
