// A spanning strip and its member displays' saved strips: rebuilt side by side when workspaces
// are turned off, split over the members once when they are turned on.

#include <gtest/gtest.h>

#include "platform/foundation/Json.hpp"
#include "strip/DisplayOrder.hpp"
#include "support/StripFixtures.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// Two managed displays, A and B, share a manager that is driven by direct calls. The outer gap is
// zero so that a full column is as tall as its display, which keeps the expected heights round.
class SpanLayoutTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    SpanLayoutTest() {
        scene.makeManager();
        scene.settings->managedDisplayIDs = std::vector<std::string>{"A", "B"};
        scene.settings->outerGap = 0.0;
    }
    WindowManager& wm() { return *scene.manager; }
    /// Connects displays with states on the given Spaces.
    void connect(const std::vector<DisplayInfo>& list, std::int64_t space = 1) {
        wm().connectedDisplays = list;
        for (const auto& d : list) {
            // A display that already has a state keeps it, strips included, and only its Space
            // changes.
            auto state = wm().displays.contains(d.id) ? wm().displays.at(d.id) : wm().makeDisplayState(d);
            state->space = {space, false};
        }
    }
    // Windows of one column are run together without a separator, and pins are not printed, so a
    // test that cares about a pin has to check it separately.
    static std::string columns(const SavedStrip& strip) {
        std::string out;
        for (std::size_t i = 0; i < strip.columns.size(); ++i) {
            if (i) out += ' ';
            for (auto w : strip.columns[i].windows) out += windowName(w);
            if (static_cast<std::int64_t>(i) == strip.focusedIndex) out += '*';
        }
        return out;
    }
    // The ID is worked out from the displays connected at the time of the call, so connect must
    // run first.
    std::string spanID() { return spanDisplay(sortedByDisplayOrder(wm().connectedDisplays)).id; }
};

TEST_F(SpanLayoutTest, MemberStripsJoinInDisplayOrderWithoutRepeatsAndCarryTheirHeights) {
    // B is listed first but lies to the right of A, so an a b c result shows that position decides
    // the order, not the list.
    connect({display("B", {1440, 0, 1440, 1400}, true), display("A", {0, 0, 1440, 1000})});
    auto a = makeStrip("a b*")->snapshot();
    a.preferredHeights = std::map<WindowID, double>{{1, 1000}, {2, 500}};
    std::map<std::string, SavedStrip> layout = {{"A/1", a}, {"B/1", makeStrip("[b] c*")->snapshot()}};
    wm().restoreSpanStrip(layout);
    const auto& span = layout.at(spanID() + "/1");
    EXPECT_EQ(columns(span), "a b c*") << "the primary display's focused window, the repeated b only once";
    EXPECT_EQ(span.preferredHeights->at(1), 1400) << "a full column stays full";
    // Heights are scaled from A's 1000 points to the span's 1400: 500 is half of the one and
    // becomes 700, half of the other.
    EXPECT_EQ(span.preferredHeights->at(2), 700);
    EXPECT_EQ(layout.size(), 3u) << "the members' strips stay";

    // A window that really has the focus outranks the focus saved for the primary display. The
    // span entry from the first call is rebuilt from the members, not added to.
    wm().actualFocusedWindow = windowId("a");
    wm().restoreSpanStrip(layout);
    EXPECT_EQ(columns(layout.at(spanID() + "/1")), "a* b c");
}

TEST_F(SpanLayoutTest, DisplaysStackedVerticallyPutTheUpperOneFirstAndReplaceALiveSpanStrip) {
    connect({display("B", {0, 900, 1440, 900}), display("A", {0, 0, 1440, 900})});
    auto spanState = wm().makeDisplayState(spanDisplay(sortedByDisplayOrder(wm().connectedDisplays)));
    // A live strip holding a window that neither member has; z must not turn up in the rebuilt
    // strip.
    spanState->strips[1] = makeStrip("z*");
    std::map<std::string, SavedStrip> layout = {{"A/1", makeStrip("a*")->snapshot()}, {"B/1", makeStrip("b*")->snapshot()}};
    wm().restoreSpanStrip(layout);
    EXPECT_EQ(columns(layout.at(spanID() + "/1")), "a* b") << "nothing focused: the first column";
    // The live strip is emptied and marked as waiting for a restore, so its old columns cannot
    // outlive the rebuilt ones.
    ASSERT_TRUE(spanState->strips.at(1)->pendingRestore);
    EXPECT_TRUE(spanState->strips.at(1)->columns.empty());

    EXPECT_FALSE(layout.at(spanID() + "/1").preferredHeights) << "no heights were collected";
    EXPECT_FALSE(layout.at(spanID() + "/1").lastFocusedWindows) << "no last-focused windows were collected";
    // A missing map must leave its key out of the stored JSON altogether, not write an empty or
    // null value.
    const auto stored = platform::toJson(layout.at(spanID() + "/1"));
    EXPECT_FALSE(stored.contains("preferredHeights"));
    EXPECT_FALSE(stored.contains("lastFocusedWindows"));

    scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
    auto before = layout;
    wm().restoreSpanStrip(layout);
    EXPECT_EQ(layout, before) << "per-display layout changes nothing";
}

TEST_F(SpanLayoutTest, TheSpanIsSplitByPinFrameAndPrimaryOnce) {
    connect({display("A", {0, 0, 1440, 900}, true), display("B", {1440, 0, 1440, 900})});
    wm().workspacesEnabled = true;
    const std::string span = spanID();
    // a: pinned on B; b: shows on B; c: no known frame, so the primary display A.
    wm().saveLayout({{span + "/1", makeStrip("a!L{B/1} b c*")->snapshot()}, {"A/1", makeStrip("d*")->snapshot()}});
    // The frame runs from x 1600 to 2100, wholly inside B, which starts at 1440.
    wm().layoutFrames[windowId("b")] = {1600, 100, 500, 500};
    const std::map<std::string, SpaceInfo> spaces = {{"A", {1, false}}, {"B", {1, false}}};
    wm().assignWindowsFromSavedLayout(wm().connectedDisplays, spaces);

    auto layout = wm().savedLayout();
    // The column from the span goes in front of the stored d and brings its focus along.
    EXPECT_EQ(columns(layout.at("A/1")), "c* d");
    // The span's focused index was 2, but B receives only two columns, so it becomes 1.
    EXPECT_EQ(columns(layout.at("B/1")), "a b*") << "the focused index clamped";
    EXPECT_EQ(layout.at("B/1").columns.front().pin->scope, (DisplayStripKey{"B", 1, std::nullopt}));
    EXPECT_TRUE(layout.contains(span + "/1")) << "the span's own entry stays";
    ASSERT_TRUE(wm().displays.at("A")->strips.at(1)->pendingRestore);
    // This record is what keeps the second call below from splitting the same span again.
    EXPECT_TRUE(wm().workspaces.migratedSpans->contains(span + "/1"));

    // Saving replaces the whole layout, so the A/1 entry from the first split is gone. A second
    // split would send e, which has no known frame, to the primary A and bring that entry back.
    wm().saveLayout({{span + "/1", makeStrip("e*")->snapshot()}});
    wm().assignWindowsFromSavedLayout(wm().connectedDisplays, spaces);
    EXPECT_FALSE(wm().savedLayout().contains("A/1")) << "split once per span and Space";
}

}  // namespace
}  // namespace sliverine::test
