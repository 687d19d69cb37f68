// Windows the user dragged with the pointer and let go of on the simulated desktop: reordered to
// the slot under their centre, gliding from the drop point, widened by an edge, given a height,
// put back into their slot, returned to their pin, and left in place by a carousel.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/OneDisplayStripTest.hpp"
#include "support/WindowLetters.hpp"

namespace sliverine::test {
namespace {

// Each test lays out a strip, drags a window on the simulated desktop and looks at the outcome in
// two stages. When drag() returns, the strip already has its new order or width but the windows
// may still be gliding, so the strip is checked first; settle() then lets the motion end before
// real frames are compared. Tests about saving put a placeholder text in the store and see whether
// it is replaced. The windows belong to two applications, so one can hang while the other still
// answers.
class DropSettlingTest : public OneDisplayStripTest {
protected:
    DropSettlingTest() : OneDisplayStripTest({{"Alpha", "ab"}, {"Beta", "cd"}}) {}
    void layOut(std::string_view notation) {
        OneDisplayStripTest::layOut(notation);
        // A fatal assertion leaves only the function it fails in, so without this check the set-up
        // would carry on with a strip that was never laid out.
        if (HasFatalFailure()) return;
        // Saves that the set-up scheduled are written.
        scene.advance(1.1);
    }
    /// Drags and drops the window, then runs until the dropped frame has been read and placed.
    void drag(WindowID w, const std::function<void()>& user) {
        scene.dragWindow(w, user);
        scene.world.runUntilIdle();
    }
    // Changes the origin and leaves the size alone, so the drop can only count as a move.
    void dragTo(WindowID w, platform::Point origin) {
        drag(w, [&] { scene.desktop.moveWindow(w, origin); });
    }
    /// The window's frame on the strip canvas with the columns' offsets: where the next tick
    /// starts it.
    platform::Rect shownFrame(WindowID w) {
        // The geometry is computed anew on each call, with the scroll position of that moment.
        // Only the scrolling part of the projection is searched; a window not found there adds a
        // failure and yields an empty frame, so the test goes on.
        const auto geometry = wm().stripGeometry(*state);
        for (const auto& f : geometry.projection.scrolling->windowFrames(geometry.metrics, true, strip->scroll.value)) {
            if (f.window == w) return f.frame;
        }
        ADD_FAILURE() << "no frame for " << windowName(w);
        return {};
    }
    std::optional<std::string> savedLayout() {
        // Flushing first makes sure that a write still on its way to the store is seen by the
        // read.
        scene.db->flush();
        return scene.storedText("layout.v1");
    }
};

TEST_F(DropSettlingTest, ADropMovesTheColumnToTheSlotUnderItsCentreAndGlidesFromThere) {
    struct Case {
        const char* name;
        WindowID window;
        /// Where the window's centre is let go: over this window's frame, at this share of its width.
        WindowID over;
        double share;
        std::string expected;
    };
    // A share below 0 or above 1 puts the centre outside the named window: 1.4 lies past the right
    // edge of the last column, -0.3 before the first. In the last case the focus also passes from
    // a to the dropped d.
    const Case cases[] = {
        {"right half of the third column", a, c, 0.75, "[b]@0.2 [c]@0.2 [a*]@0.2 [d]@0.2"},
        {"beyond the last column", a, d, 1.4, "[b]@0.2 [c]@0.2 [d]@0.2 [a*]@0.2"},
        {"left of the first column", d, a, -0.3, "[d*]@0.2 [a]@0.2 [b]@0.2 [c]@0.2"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        layOut("[a*]@0.2 [b]@0.2 [c]@0.2 [d]@0.2");
        const auto held = scene.frame(t.window);
        // Both frames are read before the drag, because the neighbours change places once the
        // window is dropped.
        const auto over = scene.frame(t.over);
        // For a window c at x 600 and 300 wide, a share of 0.75 puts the centre at 825, so a
        // dragged window of the same width gets its origin at 675. The 30 points downward must not
        // affect the slot.
        const double centre = over.minX() + over.width() * t.share;
        const platform::Point dropped{std::round(centre - held.width() / 2), held.minY() + 30};
        dragTo(t.window, dropped);
        EXPECT_EQ(printStrip(*strip), t.expected);
        EXPECT_FALSE(wm().heldForDrag.contains(t.window));
        EXPECT_NEAR(shownFrame(t.window).minX(), dropped.x, 1) << "starts where it was let go";
        ASSERT_TRUE(scene.settle());
        for (const WindowID w : {a, b, c, d}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
    }
}

TEST_F(DropSettlingTest, WithAnimationsOffTheColumnJumpsIntoItsSlot) {
    scene.settings->animations = false;
    layOut("[a*]@0.2 [b]@0.2 [c]@0.2 [d]@0.2");
    const auto over = scene.frame(c);
    dragTo(a, {over.minX() + over.width() * 0.75 - scene.frame(a).width() / 2, scene.frame(a).minY()});
    EXPECT_EQ(printStrip(*strip), "[b]@0.2 [c]@0.2 [a*]@0.2 [d]@0.2");
    // An offset is what makes a column glide from its drop point, so with animations off each one
    // must be 0 straight after the drop.
    for (const auto& column : strip->columns) EXPECT_EQ(column->offset.value, 0);
    scene.advance(0.05);
    EXPECT_TRUE(scene.holdsTarget(a)) << "in its new slot at the next tick";
}

TEST_F(DropSettlingTest, ASmallDragPutsTheWindowBackAndSaves) {
    layOut("[a]@0.2 [b*]@0.2 [c]@0.2 [d]@0.2");
    const auto slot = scene.frame(a);
    // Stored after the set-up's own saves are done, so any other text found later comes from a
    // save caused by the drop.
    scene.storeText("layout.v1", "{}");
    // Two points each way is within the 3-point tolerance, so the drop counts as no change at all.
    dragTo(a, {slot.minX() + 2, slot.minY() + 2});
    EXPECT_EQ(printStrip(*strip), "[a]@0.2 [b*]@0.2 [c]@0.2 [d]@0.2") << "the focus stays";
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.frame(a), slot);
    scene.advance(1.1);
    EXPECT_NE(savedLayout(), "{}");
}

TEST_F(DropSettlingTest, AnEdgeResizeTakesTheWidthWithoutReordering) {
    layOut("[a*]@0.2 [b]@0.2 [c]@0.2 [d]@0.2");
    const auto metrics = wm().stripGeometry(*state).metrics;
    const auto before = scene.frame(b);
    // Dragged by the left edge: the left edge moves too, far enough to pass a's centre.
    drag(b, [&] {
        // The origin goes 150 points left and the width grows by 150, so the right edge stays
        // where it was, as when a user pulls the left edge.
        scene.desktop.moveWindow(b, {before.minX() - 150, before.minY()});
        scene.desktop.resizeWindow(b, {before.width() + 150, before.height()});
    });
    // A column's width is proportion * (segment + gap) - gap, and this is the inverse. With a
    // segment of 1000 and a gap of 10, a width of 495 gives 505 / 1010 = 0.5.
    EXPECT_NEAR(strip->columns[1]->proportion,
                (before.width() + 150 + metrics.innerGap) / (metrics.segmentWidth() + metrics.innerGap), 1e-9);
    EXPECT_EQ(strip->focusedIndex, 1);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(strip->allWindows(), (std::vector<WindowID>{a, b, c, d}));
    EXPECT_EQ(scene.frame(b).width(), before.width() + 150);
    for (const WindowID w : {a, b, c, d}) EXPECT_TRUE(scene.holdsTarget(w)) << windowName(w);
}

TEST_F(DropSettlingTest, OnlyALoneWindowKeepsTheHeightItWasDroppedWith) {
    for (const std::string_view notation : {"[a*] [b] [c] [d]", "[a*|b] [c] [d]", "<a*|b> [c] [d]"}) {
        SCOPED_TRACE(notation);
        layOut(notation);
        // Heights left from an earlier pass are removed, so an entry for a can only come from this
        // drop.
        strip->preferredHeights.clear();
        const auto before = scene.frame(a);
        drag(a, [&] { scene.desktop.resizeWindow(a, {before.width(), before.height() - 300}); });
        const bool alone = notation == "[a*] [b] [c] [d]";
        EXPECT_EQ(strip->preferredHeights.contains(a), alone);
        if (alone) {
            EXPECT_EQ(strip->preferredHeights.at(a), before.height() - 300);
        }
        ASSERT_TRUE(scene.settle());
        EXPECT_TRUE(scene.holdsTarget(a));
        EXPECT_EQ(scene.frame(a).height(), alone ? before.height() - 300 : before.height());
    }
}

TEST_F(DropSettlingTest, APinnedColumnReturnsToItsPinAndNothingIsSaved) {
    // The pin notation needs the storage key of the strip's own display and Space, which is known
    // only at run time.
    const std::string pin = "!L{" + state->currentKey().storageKey() + "}";
    layOut("[a]@0.2" + pin + " [b*]@0.2 [c]@0.2 [d]@0.2");
    // Makes sure the column really is shown as pinned; otherwise the rest would be testing an
    // ordinary scrolling column.
    ASSERT_FALSE(wm().stripGeometry(*state).projection.pinned.empty());
    const auto slot = scene.frame(a);
    scene.storeText("layout.v1", "{}");
    dragTo(a, {slot.minX() + 600, slot.minY() + 40});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.frame(a), slot);
    EXPECT_EQ(strip->allWindows(), (std::vector<WindowID>{a, b, c, d}));
    // As long a wait as in the small-drag test, where the save does arrive, so the untouched
    // placeholder means that none was scheduled.
    scene.advance(1.1);
    EXPECT_EQ(savedLayout(), "{}");
}

TEST_F(DropSettlingTest, ACarouselPutsEveryDropBack) {
    scene.settings->carouselMode = true;
    layOut("[a] [b*] [c] [d]");
    const auto slot = scene.frame(a);
    // A move of 500 points is far beyond the tolerance, yet in a carousel it changes neither the
    // order nor the focus, which stays on b.
    dragTo(a, {slot.minX() + 500, slot.minY()});
    EXPECT_EQ(printStrip(*strip), "[a] [b*] [c] [d]");
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(scene.holdsTarget(a));
}

TEST_F(DropSettlingTest, AnUnreadableOrUnknownDropOnlyReleasesTheWindow) {
    layOut("[a*] [b] [c] [d]");
    scene.desktop.updateApplicationBehaviour(scene.pid("Alpha"), [](auto& behaviour) { behaviour.hangs = true; });
    const auto slot = wm().layoutFrames.at(a);
    // The held set is filled by hand and the settling called directly, which allows an ID that
    // belongs to no window. Window 99 has nothing to read and is released at once, while a stays
    // held until its read ends.
    wm().heldForDrag = {a, 99};
    wm().settleDraggedWindows({a, 99});
    EXPECT_FALSE(wm().heldForDrag.contains(99)) << "unknown: released at once";
    EXPECT_TRUE(wm().heldForDrag.contains(a));
    // Waits past the messaging timeout, so that the read from the hung application fails and a is
    // let go with its column and layout frame unchanged.
    scene.advance(scene.desktop.defaultMessagingTimeout() + 1);
    EXPECT_TRUE(wm().heldForDrag.empty());
    EXPECT_EQ(printStrip(*strip), "[a*] [b] [c] [d]");
    EXPECT_EQ(wm().layoutFrames.at(a), slot);

    // A frame that is not finite counts as unreadable.
    const auto held = scene.frame(c);
    scene.desktop.updateWindowBehaviour(c, [](auto& behaviour) {
        behaviour.valueOverrides["AXSize"] = platform::Value(platform::Size{std::numeric_limits<double>::infinity(), 400});
    });
    // This move and resize would normally widen the column. The infinite width reported for c must
    // stop that, so its proportion keeps the default of 0.5.
    drag(c, [&] {
        scene.desktop.moveWindow(c, {held.minX() - 400, held.minY()});
        scene.desktop.resizeWindow(c, {held.width() + 100, held.height()});
    });
    EXPECT_FALSE(wm().heldForDrag.contains(c));
    EXPECT_EQ(printStrip(*strip), "[a*] [b] [c] [d]");
    EXPECT_EQ(strip->columns[2]->proportion, 0.5);
}

}  // namespace
}  // namespace sliverine::test
