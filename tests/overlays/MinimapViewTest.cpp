// The minimap's layout and drawing in numbers, and the pointer on it.
#include <gtest/gtest.h>

#include "overlays/MinimapView.hpp"
#include "overlays/OverlayFixture.hpp"
#include "overlays/OverlayPanel.hpp"
#include "platform/appkit/Cursor.hpp"
#include "platform/graphics/RecordingContext.hpp"

namespace sliverine {
namespace {

using platform::Color;
using platform::DrawOp;
using platform::Point;
using platform::Rect;

// The count is taken before the vector is moved into the column, since the parameter can't be
// relied on afterwards. Pinned columns are built with x 0, as their place comes from their side
// and their order rather than from x.
ColumnInfo column(double x, double width, std::vector<WindowLabel> windows, std::optional<EdgeSide> pin = std::nullopt) {
    ColumnInfo c;
    c.x = x;
    c.width = width;
    c.windowCount = static_cast<std::int64_t>(windows.size());
    c.windows = std::move(windows);
    c.pin = pin;
    return c;
}

// With the default pid of 0 a label belongs to no process, and the drawing test relies on such a
// window getting no icon.
WindowLabel win(std::uint32_t id, std::int32_t pid = 0) { return WindowLabel{pid, "Window " + std::to_string(id), "Editor", id}; }

// A 1200 × 240 viewport over columns of 410 points at 0, 410, 820 ...: at scale 0.1 each block is
// 40 × 24.
StripSnapshot strip(int columns, std::int32_t pid = 0) {
    // Column i holds window i + 1, so tests name windows 1, 2, 3 where blocks count from 0. With 0
    // columns the viewport stays valid while the content is empty, which serves as a bare base or
    // as a snapshot that has lost its windows.
    StripSnapshot s;
    for (int i = 0; i < columns; ++i) s.columns.push_back(column(410.0 * i, 410, {win(static_cast<std::uint32_t>(i + 1), pid)}));
    s.viewportWidth = 1200;
    s.viewportHeight = 240;
    s.contentWidth = 410.0 * columns;
    return s;
}

class MinimapViewTest : public testsupport::OverlayDesktop {
protected:
    std::shared_ptr<MinimapView> view = MinimapView::create(Rect(0, 0, 300, 60));

    // The fixture owns the recording and replaces it on each call, so a reference from one draw
    // must not be used after the next.
    platform::RecordingContext& draw(platform::SystemLook look = {}) {
        g = std::make_unique<platform::RecordingContext>(look);
        view->draw(*g, view->bounds());
        return *g;
    }
    std::unique_ptr<platform::RecordingContext> g;
};

TEST_F(MinimapViewTest, TheViewportIsDrawnAtMostOneHundredTwentyPointsWideUntilTheCanvasIsTooWide) {
    struct Case {
        double maxWidth;
        double contentWidth;
        bool pins;
        double scale;
    };
    // The viewport sets the upper limit, 120 / 1200 = 0.1. A canvas of 5000 would need 500 points
    // at that scale, more than the 400 available, so the scale falls to 0.08.
    const Case cases[] = {
        {720, 1200, false, 0.1},
        {720, 4000, false, 0.1},          // 400 points: still fits
        {720, 5000, false, 400.0 / 5000},  // shrunk to 420 − 20
        {300, 4000, false, 280.0 / 4000},  // the owner's width limits it
        {30, 4000, true, 1.0 / (4000 + 200 + 300)},  // no room at all: available taken as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentWidth);
        StripSnapshot s = strip(1);
        s.contentWidth = c.contentWidth;
        if (c.pins) {
            // Pins are not part of contentWidth, so the expected divisor adds their 200 and 300 to
            // the 4000 of the canvas.
            s.columns.push_back(column(0, 200, {win(8)}, EdgeSide::left));
            s.columns.push_back(column(0, 300, {win(9)}, EdgeSide::right));
        }
        view->maxWidth = c.maxWidth;
        view->setSnapshot(s);
        EXPECT_DOUBLE_EQ(view->scale(), c.scale);
    }
    // Without a snapshot, or with a viewport 0 wide, there is nothing to divide by, and the scale
    // falls back to 1.
    view->setSnapshot(std::nullopt);
    EXPECT_EQ(view->scale(), 1);
    StripSnapshot empty = strip(1);
    empty.viewportWidth = 0;
    view->setSnapshot(empty);
    EXPECT_EQ(view->scale(), 1);
}

TEST_F(MinimapViewTest, StacksAreRowsAndPinnedColumnsSitAtTheSides) {
    StripSnapshot s = strip(0);
    s.viewportHeight = 400;  // block height 40
    s.columns = {column(0, 410, {win(1), win(2), win(3)}), column(410, 410, {}), column(820, 20, {win(4)}),
                 column(0, 300, {win(5)}, EdgeSide::left), column(0, 200, {win(6)}, EdgeSide::right),
                 column(0, 100, {win(7)}, EdgeSide::left)};
    // The content ends where the last unpinned column does, 820 + 20. At scale 0.1 that is 84
    // points, less than the viewport's 120, so the viewport's width is what the layout reserves.
    s.contentWidth = 840;
    view->setSnapshot(s);
    ASSERT_EQ(view->scale(), 0.1);
    const auto blocks = view->blocks();
    ASSERT_EQ(blocks.size(), 8u);
    // Content: 120 of canvas + left pins 40 + 6 + right pins 20 + 6 = 192, centred in 300.
    const double leftStart = 54;
    const double origin = leftStart + 46;
    EXPECT_EQ(view->stripOrigin(0.1), origin);
    // Three rows share the block height of 40 with gaps of 2 between them: (40 − 2 × 2) / 3 = 12
    // each, starting 14 apart.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(blocks[r].rect, Rect(origin, 10 + r * 14.0, 40, 12));
    EXPECT_FALSE(blocks[3].label) << "a column without windows gets one empty block";
    // Columns start 41 points apart at this scale, and each block gives up 1 point of its width as
    // the gap to its neighbour.
    EXPECT_EQ(blocks[3].rect, Rect(origin + 41, 10, 40, 40));
    EXPECT_EQ(blocks[4].rect.width(), 3) << "a column narrower than 4 points still shows";
    // Blocks keep the snapshot's column order, not their order on screen: 5 and 7 are the left
    // pins and 6 is the right one between them.
    EXPECT_EQ(blocks[5].rect.minX(), leftStart);
    EXPECT_EQ(blocks[7].rect.minX(), leftStart + 30) << "pins of one side sit edge to edge";
    // The right side takes the last 26 points of the 192, a gap of 6 and then the pin's 20, so the
    // pin starts at 54 + 192 − 26 + 6 = 226.
    EXPECT_EQ(blocks[6].rect.minX(), leftStart + 192 - 26 + 6);
}

TEST_F(MinimapViewTest, BlocksFillWithTheHighlightAndCarryIconsWhereTheyFit) {
    StripSnapshot s = strip(3, editor);
    s.columns[1] = column(410, 410, {win(2, editor), win(3, editor)});  // a stack: rows of 11
    // The second window is the active one, so the two rows of the focused column must be filled
    // differently: the first with the faded highlight, the second with the full one.
    s.columns[1].activeIndex = 1;
    s.columns[2].windows[0].pid = 0;
    s.focusedIndex = 1;
    s.scroll = 100;
    view->highlight = IndicatorColor::palette(IndicatorColor::Palette::green);
    view->setSnapshot(s);
    for (const auto& look : {platform::SystemLook{platform::Appearance::light, std::nullopt, false},
                             platform::SystemLook{platform::Appearance::dark, std::nullopt, false}}) {
        auto& g = draw(look);
        const Color green = look.color(platform::SystemColor::green);
        const auto fills = g.ops(DrawOp::Kind::fill);
        // One fill for the first column, two for the stack and one for the last column.
        ASSERT_EQ(fills.size(), 4u);
        EXPECT_EQ(fills[0].color, Color::white(1, 0.32));
        EXPECT_EQ(fills[1].color, green.withAlpha(0.45));
        EXPECT_EQ(fills[2].color, green) << "the active row of the focused column";
        const auto images = g.ops(DrawOp::Kind::image);
        ASSERT_EQ(images.size(), 1u) << "rows 11 high take no icon; a window without a process none";
        const Rect first = view->blocks()[0].rect;
        EXPECT_EQ(first.size, (platform::Size{40, 24}));
        // The icon of 18 is centred in the 40 × 24 block: (40 − 18) / 2 = 11 across and (24 − 18)
        // / 2 = 3 down.
        EXPECT_EQ(images[0].rect, Rect(first.minX() + 11, first.minY() + 3, 18, 18));
        EXPECT_EQ(images[0].imageDrawing.interpolation, platform::Interpolation::high);
        const auto strokes = g.ops(DrawOp::Kind::stroke);
        ASSERT_EQ(strokes.size(), 1u);
        // The viewport's frame follows the scroll, 100 × 0.1 = 10 points from the strip's origin.
        // It reaches 2 points past the 120 wide viewport on both sides and 3 points past the
        // blocks above and below: from 10 − 3 = 7, with height 24 + 6 = 30.
        EXPECT_EQ(strokes[0].path,
                  platform::Path::roundedRect(Rect(100 * 0.1 + view->stripOrigin(0.1) - 2, 7, 124, 30), 6));
        EXPECT_EQ(strokes[0].color, Color::white(1, 0.95));
    }
    EXPECT_EQ(view->icons().size(), 1u) << "looked up once";
}

class MinimapPointerTest : public MinimapViewTest {
protected:
    // The minimap at global (100, 700), 300 × 60.
    std::shared_ptr<OverlayPanel<MinimapView>> panel = OverlayPanel<MinimapView>::create(view, platform::WindowLevel::status, false, false);
    std::vector<std::string> events;

    MinimapPointerTest() {
        // Panel frames are measured from the bottom of the screen and the pointer from the top, so
        // the panel's lower edge, 760 from the top, becomes kScreenHeight − 760.
        panel->setFrame(Rect(100, kScreenHeight - 760, 300, 60));
        panel->setVisible(true, 0);
        view->onClick = [this](std::uint32_t w) { events.push_back("click " + std::to_string(w)); };
        view->onReorder = [this](std::uint32_t w, MinimapDropTarget t) {
            events.push_back("reorder " + std::to_string(w) + (t.after ? " after " : " before ") + std::to_string(t.window));
        };
        // The callback carries no value, so the state is read from the view at that moment; the
        // view must have changed it before calling.
        view->onDragChange = [this] { events.push_back(view->isDragging() ? "drag on" : "drag off"); };
        StripSnapshot s = strip(3);
        s.columns.push_back(column(0, 200, {win(9)}, EdgeSide::right));
        view->setSnapshot(s);
        world.runUntilIdle();
    }
    // Block rectangles are local to the view with y running down, so adding the panel's corner
    // gives the pointer's position. dx shifts it sideways from the block's middle, to pass the
    // drag threshold or to choose a half of a block.
    Point global(const MinimapView::Block& b, double dx = 0) const { return Point{100 + b.rect.midX() + dx, 700 + b.rect.midY()}; }
    // Each pointer step lets the world settle before the next, so the expectations that follow see
    // its effects.
    void move(Point p) {
        world.input().movePointer(p);
        world.runUntilIdle();
    }
    void press() {
        world.input().mouseDown();
        world.runUntilIdle();
    }
    void release() {
        world.input().mouseUp();
        world.runUntilIdle();
    }
};

TEST_F(MinimapPointerTest, ClicksFocusAndDragsReorderWithTheClosedHand) {
    const auto blocks = view->blocks();
    move(global(blocks[0]));
    EXPECT_TRUE(view->isHovered());
    EXPECT_EQ(view->hoveredWindow(), 1u);
    EXPECT_EQ(view->hoveredLabel()->title, "Window 1");
    // cursorAt counts y from the panel's bottom, hence 60 minus the block's middle. The open hand
    // marks a block that can be dragged, the pointing hand a pinned one that can just be clicked.
    EXPECT_EQ(panel->cursorAt(Point{blocks[0].rect.midX(), 60 - blocks[0].rect.midY()}), platform::Cursor::openHand);
    EXPECT_EQ(panel->cursorAt(Point{blocks[3].rect.midX(), 60 - blocks[3].rect.midY()}), platform::Cursor::pointingHand);

    press();
    move(global(blocks[0], 3));  // 3 points: still a click
    release();
    EXPECT_EQ(events, std::vector<std::string>{"click 1"});

    events.clear();
    press();
    move(global(blocks[0], 10));
    EXPECT_EQ(platform::currentCursor(), platform::Cursor::closedHand);
    // 15 points right of the middle is still inside the 40 point block, but in its right half, so
    // the drop goes after window 3 instead of before it.
    move(global(blocks[2], 15));  // right of every other column
    auto& g = draw();
    const auto marker = g.ops(DrawOp::Kind::fill).back();
    // The marker stands 1 point past the block's right edge and reaches 2 points above and below
    // it: y 10 − 2 = 8, height 24 + 4 = 28.
    EXPECT_EQ(marker.path, platform::Path::roundedRect(Rect(blocks[2].rect.maxX() + 1, 8, 3, 28), 1.5));
    EXPECT_EQ(g.ops(DrawOp::Kind::fill)[0].color.alpha, 0.2) << "the dragged column fades";
    release();
    // The drag is reported as over before the reorder is, so a handler of the reorder finds
    // isDragging already false.
    EXPECT_EQ(events, (std::vector<std::string>{"drag on", "drag off", "reorder 1 after 3"}));
    // The closed hand pushed when the drag began must be popped by the release, or it would stay
    // on after the drag.
    EXPECT_EQ(platform::cursorStackDepth(), 0);

    // Back over the pressed block after the drag started: still a drop, on the left half of 2.
    events.clear();
    move(global(blocks[0]));
    press();
    move(global(blocks[1], -15));
    // The pointer is back where it was pressed, so its distance is zero again. Once a drag has
    // started the release no longer counts as a click, whatever the final distance.
    move(global(blocks[0]));
    release();
    EXPECT_EQ(events, (std::vector<std::string>{"drag on", "drag off", "reorder 1 before 2"}));
}

TEST_F(MinimapPointerTest, PinnedBlocksAreClickedNeverDraggedOrDroppedOn) {
    const auto blocks = view->blocks();
    press();  // nowhere
    release();
    move(global(blocks[3]));
    press();
    // 30 points is well past the distance that starts a drag on an unpinned block, where 10 is
    // enough.
    move(global(blocks[3], -30));
    EXPECT_FALSE(view->isDragging());
    move(global(blocks[3]));
    release();
    EXPECT_EQ(events, std::vector<std::string>{"click 9"});

    events.clear();
    move(global(blocks[0]));
    press();
    move(global(blocks[3]));  // over a pinned block: no target
    release();
    EXPECT_EQ(events, (std::vector<std::string>{"drag on", "drag off"}));
    // The point is in the view's own coordinates, 5 points left of its edge; outside the view
    // there is no target either.
    EXPECT_FALSE(view->dropTarget(1, Point{-5, 20}));
}

TEST_F(MinimapPointerTest, ASnapshotWithoutThePressedWindowEndsTheDrag) {
    const auto blocks = view->blocks();
    move(global(blocks[0]));
    press();
    move(global(blocks[1]));
    ASSERT_TRUE(view->isDragging());
    // The button is still down here. The new snapshot has no window 1, so setSnapshot itself has
    // to end the drag, forget the pressed window and restore the cursor.
    view->setSnapshot(strip(0));
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->pressedWindow());
    EXPECT_EQ(platform::cursorStackDepth(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"drag on", "drag off"}));
    EXPECT_FALSE(view->hoveredWindow()) << "the hover follows silently";
    release();
    // The late release finds nothing pressed, so it adds no click, reorder or second "drag off" to
    // the two events already seen.
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace sliverine
