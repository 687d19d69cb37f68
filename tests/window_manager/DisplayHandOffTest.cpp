// Windows moved or dropped onto another display on a two-display desktop: handed to that
// display's own strip and admitted there, kept by a strip that spans both displays, and kept at their pin.

#include <gtest/gtest.h>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Moves windows across the border between two displays that meet at x 1440, and checks which strip
// holds them once the desktop has settled. With a strip per display, an unpinned window is dropped
// from every strip and the following refresh admits it where it landed. A strip that spans both
// displays, or a pin, keeps the window and puts it back on its target frame. Each test calls build
// first, since that creates the manager and fills the display ids, and its argument chooses
// between the two layouts.
class DisplayHandOffTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::vector<std::string> ids;
    void build(bool perDisplay) {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        scene.openLetters("Alpha", "ab");
        scene.openLetters("Beta", "c");
        // At x 1540 these windows open on the right display, so both displays have windows at
        // startup.
        scene.openLetters("Gamma", "de", {1540, 100, 600, 400});
        scene.makeManager();
        // Set before the manager starts, so that startup already builds the strips for this
        // layout.
        if (perDisplay) scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.startPastStartup();
        ids = scene.displayIDs();
    }
    WindowManager& wm() { return *scene.manager; }
    StripRef left() { return wm().displayStateContaining(a)->currentStrip(); }
    std::size_t stripsHolding(WindowID w) {
        std::size_t n = 0;
        // A strip adds at most one however often it is asked, so a result of 1 means that no
        // second strip still lists the window.
        for (const auto& strip : WindowManager::allStrips(wm().displays)) n += strip->columnIndex(w) ? 1 : 0;
        return n;
    }
};

TEST_F(DisplayHandOffTest, AWindowMovedOrDroppedOntoAnotherDisplaysStripLeavesEveryStrip) {
    build(true);
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "moved by another program");
        // The first pass leaves b on the right, so both strips are written afresh for each pass.
        scene.setStrip("[a] [b*] [c]", ids[0]);
        scene.setStrip("[d*] [e]", ids[1]);
        ASSERT_TRUE(scene.settle());
        // A stale copy in another Space's strip goes too.
        auto other = wm().stripFor(DisplayStripKey{ids[0], 777, std::nullopt}, *scene.state(ids[0]));
        other->columns = makeStrip("[b*]")->columns;
        if (dropped) {
            scene.dragWindow(b, [&] { scene.desktop.moveWindow(b, {1440 + 300, 150}); });
        } else {
            scene.desktop.moveWindow(b, {1440 + 300, 150});
        }
        // Handed off, and admitted there by the refresh that follows.
        ASSERT_TRUE(scene.settle());
        const auto right = scene.state(ids[1])->currentStrip();
        EXPECT_EQ(printStrip(*scene.state(ids[0])->currentStrip()), "[a] [c*]");
        // The window goes in right after the focused column d, and d keeps the focus.
        EXPECT_EQ(printStrip(*right), "[d*] [b] [e]");
        EXPECT_EQ(stripsHolding(b), 1u);
        EXPECT_EQ(wm().windowDisplays.at(b), ids[1]);
        // A window still held for its drag would be left out of later layouts, so the hold must
        // end with the drop.
        EXPECT_FALSE(wm().heldForDrag.contains(b));
        WindowID stray = 0;
        EXPECT_TRUE(scene.holdsStrip(*right, &stray)) << windowName(stray);
        EXPECT_GE(scene.frame(b).minX(), 1440);
        for (const WindowID w : {a, c}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    }
}

TEST_F(DisplayHandOffTest, AStripSpanningBothDisplaysKeepsTheWindow) {
    build(false);
    ASSERT_TRUE(wm().activeSpanID) << "one strip over both displays";
    const auto state = scene.state(*wm().activeSpanID);
    ASSERT_EQ(state->spanMembers.size(), 2u);
    auto strip = scene.setStrip("[a] [b*] [c]", state->info.id);
    ASSERT_TRUE(scene.settle());
    const auto target = wm().layoutFrames.at(a);
    // The layout may have put a on either side, so the move goes to the other one: to x 1740 from
    // a target on the first display, otherwise to x 300.
    const bool onFirst = target.minX() < 1440;
    scene.desktop.moveWindow(a, {onFirst ? 1440 + 300.0 : 300.0, 150});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(printStrip(*strip), "[a] [b*] [c]");
    EXPECT_TRUE(scene.holdsTarget(a)) << "re-asserted";
}

TEST_F(DisplayHandOffTest, APinnedWindowMovedOntoAnotherDisplayIsReassertedNeverHandedOff) {
    build(true);
    const auto state = scene.state(ids[0]);
    // The pin carries the storage key of the strip that is shown now, so it applies to this very
    // display and Space.
    auto strip = scene.setStrip("[a]!L{" + state->currentKey().storageKey() + "} [b*] [c]", ids[0]);
    ASSERT_TRUE(scene.settle());
    // The proportion is compared afterwards, because being moved away must not change the pinned
    // column's width.
    const double proportion = strip->columns[0]->proportion;
    const auto slot = scene.frame(a);
    scene.desktop.moveWindow(a, {1440 + 300, 150});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(strip->allWindows(), (std::vector<WindowID>{a, b, c}));
    EXPECT_EQ(strip->columns[0]->proportion, proportion);
    EXPECT_EQ(scene.frame(a), slot);
}

}  // namespace
}  // namespace sliverine::test
