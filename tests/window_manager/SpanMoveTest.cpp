// Moving a window between the member displays of a strip that spans them: the column goes where
// the target display shows the strip, and in carousel mode the carousel moves there.

#include <gtest/gtest.h>

#include "platform/sim/InputDevices.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Runs a full manager on a simulated desktop with two displays side by side and one application
// whose windows a to e have IDs 1 to 5. The tests go down the order of preference for where a
// moved column lands.
class SpanMoveTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    platform::sim::Pid pid = 0;
    std::string left, right;

    void SetUp() override {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        pid = scene.openLetters("Alpha", "abcde");
        scene.makeManager();
        // The single layout is chosen before start-up so that the span is already active when the
        // tests begin.
        scene.settings->displayStripLayout = DisplayStripLayout::single;
        scene.startPastStartup();
        left = scene.displayIDs()[0];
        right = scene.displayIDs()[1];
        // span() dereferences this ID, so nothing after this point works without it.
        ASSERT_TRUE(scene.manager->activeSpanID);
    }
    std::shared_ptr<DisplayState> span() { return scene.state(*scene.manager->activeSpanID); }
    StripRef strip(std::string_view notation) {
        auto s = scene.manager->stripFor(span()->currentKey(), *span());
        const auto parsed = makeStrip(notation);
        // Only the columns and the focus are overwritten; the manager keeps its own strip object,
        // so the returned reference shows what later moves do to it.
        s->columns = parsed->columns;
        s->focusedIndex = parsed->focusedIndex;
        scene.manager->revealFocusedColumn(*span(), false, true);
        scene.manager->startAnimatorIfManaged();
        return s;
    }
    void focusA() {
        scene.desktop.focusWindow(a);
        scene.desktop.activate(pid);
        scene.advance(0.2);
        // Set directly, so that the move starts from a whatever the desktop has reported by now.
        scene.manager->actualFocusedWindow = a;
        ASSERT_TRUE(scene.settle());
    }
    // More than 100 points must overlap, so a sliver reaching over the display's edge does not
    // count as showing.
    bool showsOnRight(WindowID w) { return scene.frame(w).intersection({1440, 0, 1440, 900}).width() > 100; }
    std::int64_t column(const Strip& s, WindowID w) { return s.columnIndex(w).value_or(-1); }
};

TEST_F(SpanMoveTest, AfterTheColumnLastFocusedThere) {
    auto s = strip("[a*] [b] [c] [d] [e]");
    s->lastFocusedWindows[right] = d;
    focusA();
    // The remembered window has to be visible on the target for this case to be the one tested.
    ASSERT_TRUE(showsOnRight(d));
    EXPECT_EQ(scene.manager->moveToDisplay(DisplayTarget::next()), (AutomationTransfer{a, right}));
    // Taking a out shifts d from index 3 to 2, so a lands at 3; the check therefore uses d's index
    // after the move.
    EXPECT_EQ(column(*s, a), column(*s, d) + 1);
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(showsOnRight(a));
}

TEST_F(SpanMoveTest, ElseAfterTheFirstColumnShowingThere) {
    auto s = strip("[a*] [b] [c] [d] [e]");
    focusA();
    std::int64_t firstShown = -1;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(s->columns.size()) && firstShown < 0; ++i) {
        // The moving window is skipped, since it cannot serve as its own anchor.
        if (s->columns[i]->windows[0] != a && showsOnRight(s->columns[i]->windows[0])) firstShown = i;
    }
    ASSERT_GE(firstShown, 0);
    // The window is kept instead of the index, which drops by one when a leaves the front.
    const auto before = s->columns[firstShown]->windows[0];
    EXPECT_TRUE(scene.manager->moveToDisplay(DisplayTarget::next()));
    EXPECT_EQ(column(*s, a), column(*s, before) + 1);
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(showsOnRight(a));
}

TEST_F(SpanMoveTest, ElseNearestTheCentreOfThatDisplay) {
    // Only a and b are open: the others would be admitted into the strip beside them.
    for (const WindowID w : {3u, 4u, 5u}) ASSERT_TRUE(scene.desktop.closeWindow(w));
    // The closed windows must have left the strip before its columns are overwritten.
    ASSERT_TRUE(scene.settle());
    auto s = strip("[a*] [b]");
    focusA();
    // With b off the right display there is no column there to anchor to, which leaves the
    // distance to its centre.
    ASSERT_FALSE(showsOnRight(2));
    EXPECT_TRUE(scene.manager->moveToDisplay(DisplayTarget::next()));
    EXPECT_EQ(printStrip(*s), "[b] [a*]");
    ASSERT_TRUE(scene.settle());
    EXPECT_TRUE(showsOnRight(a));
}

TEST_F(SpanMoveTest, InCarouselModeAfterTheFocusedColumnAndTheCarouselMoves) {
    scene.settings->carouselMode = true;
    auto s = strip("[a] [b*] [c]");
    // Puts the focus on a's column, so the anchor is the moving column itself and the order stays
    // as it is; only the carousel changes display.
    s->focusedIndex = 0;
    focusA();
    EXPECT_TRUE(scene.manager->moveToDisplay(DisplayTarget::next()));
    EXPECT_EQ(s->carouselDisplayID, right);
    EXPECT_EQ(column(*s, a), 0) << "after the focused column, which was its own";
}

}  // namespace
}  // namespace sliverine::test
