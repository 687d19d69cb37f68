// The overlay refresh with the real manager: strips in notation on a simulated desktop, the real
// overlays in every display state.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "overlays/IndicatorDrawing.hpp"
#include "overlays/OverlayController.hpp"
#include "overlays/OverlayRefresh.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Cursor.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine {
namespace {

using platform::Rect;
using test::WindowManagerScene;

// Fixture for the refresh tests. It opens windows a to d of one application, which get the ids 1
// to 4 in that order, and lays them out as three columns: a alone, b and c as tabs with c shown,
// and d alone. In the notation * marks the focused window and ^ the shown tab of a column without
// the focus. The tests then write to the strip, the settings or the manager directly and read what
// the controller holds after a refresh.
class OverlayRefreshTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    // Null when the scene's overlays are not an OverlayController, since it comes from a dynamic
    // cast; the snapshot tests assert it first so that they fail with a message instead of
    // dereferencing null.
    std::shared_ptr<OverlayController> controller;
    // The strip of the first display, held by pointer: what a test writes here is what the manager
    // lays out. A test that calls scene.setStrip again has to assign the result to this member.
    StripRef strip;

    // With `displays` 2, a second display to the right with a strip of its own holding window e
    // of another application.
    explicit OverlayRefreshTest(int displays = 1) {
        ::testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        if (displays > 1) ::testsupport::addDisplay(scene.desktop, {1440, 0, 1440, 900});
        scene.openLetters("Alpha", "abcd", {100, 100, 600, 400});
        if (displays > 1) scene.openLetters("Beta", "e", {1640, 100, 600, 400});
        scene.makeManager();
        if (displays > 1) scene.settings->displayStripLayout = DisplayStripLayout::perDisplay;
        scene.useRealOverlays();
        scene.startPastStartup();
        if (displays > 1) scene.setStrip("[e*]", scene.displayIDs()[1]);
        strip = scene.setStrip("[a*] <b|c^> [d]");
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and gtest
        // does not allow that in a constructor.
        EXPECT_TRUE(scene.settle());
        controller = std::dynamic_pointer_cast<OverlayController>(scene.state()->overlays);
    }
    WindowManager& wm() { return *scene.manager; }
    // Refreshes first and then hands out a reference to what the controller holds, so a later
    // refresh may write over it. Copy the value to compare it across refreshes, and do not call
    // this for an empty strip, which leaves no snapshot to dereference.
    const StripSnapshot& snapshot() {
        wm().refreshOverlays(*scene.state());
        return *controller->snapshot();
    }
};

// Reads a plain refresh of the starting strip first, then bends the strip's own data to reach the
// fallbacks: a tab index past the end and a window id the manager has never seen.
TEST_F(OverlayRefreshTest, TheSnapshotLabelsEachColumnsShownWindows) {
    ASSERT_TRUE(controller) << "the real overlays";
    const StripSnapshot& s = snapshot();
    ASSERT_EQ(s.columns.size(), 3u);
    const auto alpha = scene.pid("Alpha");
    ASSERT_EQ(s.columns[0].windows.size(), 1u);
    EXPECT_EQ(s.columns[0].windows[0].pid, alpha);
    EXPECT_EQ(s.columns[0].windows[0].id, 1u);
    EXPECT_EQ(s.columns[0].windows[0].appName, "Alpha");
    EXPECT_EQ(s.columns[1].windowCount, 1) << "a tabbed column shows its shown tab";
    EXPECT_EQ(s.columns[1].windows[0].id, 3u);
    // The index counts within the snapshot's windows, not the strip's. In the strip c is at index
    // 1 of two tabs, but the snapshot holds c alone, so its index is 0.
    EXPECT_EQ(s.columns[1].activeIndex, 0);
    EXPECT_EQ(s.focusedIndex, 0);
    EXPECT_EQ(s.viewportWidth, strip->columns.empty() ? 0 : wm().stripGeometry(*scene.state()).metrics.area.width());
    EXPECT_FALSE(s.isMoving);

    // Out of range: the first tab; no windows: nothing.
    strip->columns[1]->activeIndex = 7;
    // The column holds b and c, so index 7 falls back to index 0, which is b with id 2.
    EXPECT_EQ(snapshot().columns[1].windows[0].id, 2u);
    // A window the manager does not track: the empty label.
    strip->columns[2]->windows = {99};
    const WindowLabel untracked = snapshot().columns[2].windows[0];
    EXPECT_EQ(untracked, WindowLabel{});
}

// A layout pass hands its refresh the windows and columns it has just laid out; the snapshot is
// the one a refresh of its own makes, whatever the pass passed over.
TEST_F(OverlayRefreshTest, APassRefreshesTheSameSnapshotARefreshOfItsOwnMakes) {
    ASSERT_TRUE(controller) << "the real overlays";
    // The changes pile up, as none is undone: by the last one the window is renamed, its column
    // shifted by 37.5, tab b shown and window 1 held, all at once. A new entry has to work on top
    // of those before it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"as it is", [] {}},
        {"a title changed", [&] { wm().windows.at(1)->title = "Renamed"; }},
        {"a column moved", [&] { strip->columns[0]->offset.value = 37.5; }},
        {"the shown tab changed", [&] { strip->columns[1]->activeIndex = 0; }},
        {"a held window", [&] { wm().heldForDrag.insert(1); }},
        {"an untracked window", [&] { strip->columns[0]->windows = {99, 1}; }},
    };
    for (const auto& [name, change] : changes) {
        change();
        wm().layoutDisplay(scene.state());
        // A copy, because the snapshot() call in the next line refreshes again and could overwrite
        // the very value it is compared with.
        const StripSnapshot fromPass = *controller->snapshot();
        EXPECT_EQ(fromPass, snapshot()) << name;
    }
    // The last change made the first column {99, 1}, so window 1 is now at index 1, behind the
    // untracked one, and still has to carry the title given in the second change.
    EXPECT_EQ(snapshot().columns[0].windows[1].title, "Renamed");
}

TEST_F(OverlayRefreshTest, AWindowRenamedByItsApplicationIsLabelledAnewOnEveryFrameAfter) {
    ASSERT_TRUE(controller) << "the real overlays";
    // With the minimap hidden nothing keeps a snapshot, so each refresh writes over the storage
    // of the one two refreshes before, labels and all.
    scene.settings->showMinimap = false;
    // Three refreshes, so that the storage being reused already holds labels with the old title
    // before the rename; with fewer, the rename could land in fresh storage and prove nothing.
    for (int i = 0; i < 3; ++i) snapshot();
    scene.desktop.setTitle(1, std::string("Renamed"));
    // The title changes at the simulated desktop, not in the manager, so some time has to pass for
    // the manager to take it up.
    scene.advance(0.05);
    // More than one frame is needed: with storage taken in turns, an old label could be right on
    // one frame and come back on the next.
    for (int frame = 0; frame < 3; ++frame) {
        const StripSnapshot& s = snapshot();
        ASSERT_EQ(s.columns[0].windows.size(), 1u);
        EXPECT_EQ(s.columns[0].windows[0].title, "Renamed") << "frame " << frame;
        EXPECT_EQ(s.columns[2].windows[0].id, 4u) << "the other labels stay";
    }
    // A window laid out in another column's place gets that column's label.
    std::swap(strip->columns[0]->windows, strip->columns[2]->windows);
    // These frames go through a layout pass instead of snapshot(), so the labels come from the
    // windows the pass has just laid out.
    for (int frame = 0; frame < 2; ++frame) {
        wm().layoutDisplay(scene.state());
        const StripSnapshot& s = *controller->snapshot();
        EXPECT_EQ(s.columns[0].windows[0].id, 4u);
        EXPECT_EQ(s.columns[2].windows[0].title, "Renamed");
    }
    // A column that gains a window moves every label after it along.
    strip->columns[0]->windows = {4, 1};
    // The labels in order were 4, 3, 1 and become 4 and 1, then 3, then 2. Window 3 slides from
    // the second place to the third although its own column stays where it was.
    strip->columns[1]->windows = {3};
    // The column now holds one window, and its old index 1 would lie past the end.
    strip->columns[1]->activeIndex = 0;
    strip->columns[2]->windows = {2};
    for (int frame = 0; frame < 2; ++frame) {
        wm().layoutDisplay(scene.state());
        const StripSnapshot& s = *controller->snapshot();
        ASSERT_EQ(s.columns[0].windows.size(), 2u);
        EXPECT_EQ(s.columns[0].windows[1].title, "Renamed");
        EXPECT_EQ(s.columns[1].windows[0].id, 3u);
        EXPECT_EQ(s.columns[2].windows[0].id, 2u);
    }
}

// Both limits are exclusive and both have to be met: 0.4 points at 9 points a second is at rest,
// while exactly 0.5 points, or exactly 10 points a second, still counts as moving.
TEST_F(OverlayRefreshTest, AStripIsAtRestWithinHalfAPointOfItsTargetBelowTenPointsASecond) {
    struct Case {
        double distance;
        double velocity;
        bool moving;
    };
    const Case cases[] = {{0.4, 9, false}, {0.5, 9, true}, {0.4, 10, true}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " pt, " << c.velocity << " pt/s");
        // The spring is set by hand and the refresh follows with no time passing in between, so
        // the animation cannot move the values away from the limits under test.
        strip->scroll.value = strip->scroll.target + c.distance;
        strip->scroll.velocity = c.velocity;
        EXPECT_EQ(snapshot().isMoving, c.moving);
    }
}

TEST_F(OverlayRefreshTest, ATabbedColumnGetsItsBarDirectlyAboveItsShownTab) {
    wm().refreshOverlays(*scene.state());
    ASSERT_EQ(controller->tabBars().size(), 1u);
    // The bars are keyed by column, so the key tells which column a bar belongs to; the assertion
    // before guarantees the one entry that begin() needs.
    const auto& [column, panel] = *controller->tabBars().begin();
    EXPECT_EQ(column, strip->columns[1]);
    const Rect window = wm().layoutFrames.at(3);
    const Rect bar = panel->globalFrame();
    // Global y grows downwards, so the bar's largest y meeting the window's smallest y means the
    // bar stands on top of the window without a gap.
    EXPECT_EQ(bar.maxY(), window.minY()) << "directly above the window";
    EXPECT_EQ(bar.minX(), window.minX());
    EXPECT_EQ(bar.width(), window.width());
    EXPECT_EQ(panel->content()->selectedWindow(), 3u);
    // The bar labels both tabs, b and c, whereas the snapshot lists only the shown one.
    EXPECT_EQ(panel->content()->labels().size(), 2u);
}

// Only the tabbed column has a bar, whichever columns are pinned: the refresh finds it among the
// strip's columns, or among the scrolling and the pinned ones apart.
TEST_F(OverlayRefreshTest, TheTabbedColumnHasTheOnlyBarWhateverIsPinned) {
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"nothing pinned", std::nullopt}, {"another column pinned", 0}, {"the tabbed column pinned", 1}};
    for (const auto& [name, pinned] : cases) {
        // Pins outlast a round of the loop, so all are taken off before the next case sets its
        // own.
        for (const auto& column : strip->columns) column->pin.reset();
        if (pinned) strip->columns[*pinned]->pin = ColumnPin{EdgeSide::right, scene.state()->currentKey()};
        EXPECT_TRUE(scene.settle()) << name;
        // The pass is run once more by hand so that the bars checked below come from a layout
        // pass, whose refresh is handed the columns, and not from a refresh of its own.
        wm().layoutDisplay(scene.state());
        ASSERT_EQ(controller->tabBars().size(), 1u) << name;
        EXPECT_EQ(controller->tabBars().begin()->first, strip->columns[1]) << name;
        EXPECT_EQ(controller->tabBars().begin()->second->content()->selectedWindow(), 3u) << name;
    }
}

// The bar fills the 28-point band above the window as far as that lies in the visible frame, and
// shows only when taller than 1 point and at least 64 points wide there.
TEST_F(OverlayRefreshTest, ATabBarNeedsMoreThanOnePointOfHeightAndSixtyFourOfWidth) {
    // Refreshes and gives the frame of the one bar, or nothing when no bar is shown. The strip has
    // a single tabbed column, so the first entry is the only one there can be.
    const auto bar = [&]() -> std::optional<Rect> {
        wm().refreshOverlays(*scene.state());
        if (controller->tabBars().empty()) return std::nullopt;
        return controller->tabBars().begin()->second->globalFrame();
    };
    // An outer gap below zero lifts the window towards the top of the visible frame, which clips
    // the bar above it: to 28 + gap points.
    struct Case {
        double gap;
        std::optional<double> barHeight;
    };
    // A gap of -27 leaves 28 - 27 = 1 point, which is not more than 1, so there is no bar; -26
    // leaves 2 points and the bar shows. From 0 upwards the whole band fits, and a gap of 8 does
    // not make it taller than 28.
    const Case gaps[] = {{-27, std::nullopt}, {-26, 2}, {-1, 27}, {0, 28}, {8, 28}};
    for (const auto& c : gaps) {
        SCOPED_TRACE(testing::Message() << "outer gap " << c.gap);
        scene.settings->outerGap.set(c.gap);
        ASSERT_TRUE(scene.settle());
        const auto shown = bar();
        ASSERT_EQ(shown.has_value(), c.barHeight.has_value());
        // Where no bar is expected there is no frame to measure, and reading the empty optional
        // would be undefined.
        if (!shown) continue;
        EXPECT_EQ(shown->height(), *c.barHeight);
        EXPECT_EQ(shown->maxY(), wm().layoutFrames.at(3).minY());
    }

    // Scrolled past the display's left edge, the bar is what remains on the display.
    const Rect visible = wm().memberVisibleFrames(*scene.state()).begin()->second;
    // 64 points is the smallest width that still gets a bar, and 63 the first that does not. The
    // outer gap is still 8 from the loop above, so height is no reason for a bar to be missing
    // here.
    for (const double left : {64.0, 63.0}) {
        SCOPED_TRACE(testing::Message() << left << " pt left on the display");
        const Rect window = wm().layoutFrames.at(3);
        // How far the strip has to scroll for the window's right edge to end up `left` points
        // inside the display. With the edge at 700, the display starting at 0 and 64 points to
        // remain, that is 636.
        const double by = window.maxX() - (visible.minX() + left);
        // Value and target move together and the velocity is zero, so the spring rests at the new
        // place; moving the value alone would let it run back to the old target.
        strip->scroll = Spring{strip->scroll.value + by, strip->scroll.target + by, 0};
        // Writing the spring directly tells the manager nothing, so the animator is started by
        // hand to have the new scroll laid out.
        wm().startAnimatorIfManaged();
        ASSERT_TRUE(scene.settle());
        // Checks the set-up before the result: unless exactly `left` points of the window remain
        // on the display, the width of the bar would say nothing about the limit.
        ASSERT_EQ(wm().layoutFrames.at(3).maxX(), visible.minX() + left) << "the window straddles the edge";
        const auto shown = bar();
        ASSERT_EQ(shown.has_value(), left >= 64);
        if (shown) {
            EXPECT_EQ(shown->width(), left);
        }
    }
}

// Compares the areas without a dock, with a floating one and with a reserved one. Only the
// floating placement makes them smaller.
TEST_F(OverlayRefreshTest, AFloatingDockTakesItsBandFromTheMinimapAreas) {
    auto dock = scene.settings->wideloomDock.get();
    const auto before = minimapAreas(wm(), *scene.state());
    ASSERT_EQ(before.size(), 1u);
    dock.enabled = true;
    dock.placement = WideloomDockSettings::Placement::floating;
    scene.settings->wideloomDock.set(dock);
    scene.advance(0.2);
    const auto after = minimapAreas(wm(), *scene.state());
    ASSERT_EQ(after.size(), 1u);
    ASSERT_TRUE(wm().isDockActive());
    EXPECT_EQ(after.begin()->second.height(), before.begin()->second.height() - 66);
    // The origin stays while the height shrinks, so the band is taken from the bottom of the area.
    EXPECT_EQ(after.begin()->second.origin, before.begin()->second.origin);
    // The dock stays enabled and only its placement changes, which shows that the placement
    // decides and not the mere presence of a dock.
    dock.placement = WideloomDockSettings::Placement::reserved;
    scene.settings->wideloomDock.set(dock);
    EXPECT_EQ(minimapAreas(wm(), *scene.state()), before);
}

// Brings the minimap up first so that there is something to hide, then empties the strip behind
// the manager's back and refreshes.
TEST_F(OverlayRefreshTest, AnEmptyStripHidesEverything) {
    scene.press(Action::showMinimap);
    scene.advance(0.3);
    ASSERT_FALSE(controller->minimaps().empty());
    EXPECT_TRUE(controller->minimaps().begin()->second.minimap->isVisible()) << "the command shows it";
    strip->columns.clear();
    wm().refreshOverlays(*scene.state());
    scene.advance(0.3);
    // Asked of the controller directly, because the fixture's snapshot() dereferences the result
    // and here there is none.
    EXPECT_FALSE(controller->snapshot());
    // The minimap's entry stays in the map and its panel is only hidden, whereas the tab bars are
    // removed altogether.
    EXPECT_FALSE(controller->minimaps().begin()->second.minimap->isVisible());
    EXPECT_TRUE(controller->tabBars().empty());
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

TEST_F(OverlayRefreshTest, ADegenerateCanvasStillGivesAFiniteBar) {
    // A copy, so that the impossible sizes below reach only the direct calls to columnTabBarAt and
    // not the manager's own layout.
    StripGeometry geometry = wm().stripGeometry(*scene.state());
    geometry.canvas.unit.height = 0;  // a display that reports no height
    const auto bar = columnTabBarAt(wm(), 1, strip->columns[1], geometry, strip);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->frame.isFinite());
    // The height comes from the metrics, which are still intact, so the zero in the canvas must
    // not show in it.
    EXPECT_EQ(bar->frame.height(), tabBarHeight(geometry.metrics));
    geometry.metrics.area.size.height = 0;  // and no room at all: no bar
    EXPECT_FALSE(columnTabBarAt(wm(), 1, strip->columns[1], geometry, strip));
}

// Focuses the shown tab c with the border and the dimming both on, then reads the stacking from
// the simulated desktop's window list and not from anything the controller says about itself.
TEST_F(OverlayRefreshTest, TheBorderSitsDirectlyAboveAndTheShadesDirectlyBelowTheFocusedWindow) {
    scene.settings->showFocusBorder.set(true);
    scene.settings->dimInactive.set(true);
    scene.press(Action::focusRight);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(wm().actualFocusedWindow, 3u);
    wm().refreshOverlays(*scene.state());
    scene.advance(0.3);
    platform::sim::WindowListQuery q;
    q.onScreenOnly = true;
    q.excludeDesktopElements = true;
    std::vector<std::uint32_t> order;
    for (const auto& r : scene.desktop.windowList(q)) order.push_back(r.number);
    // The place of a window in the list, where a smaller number is nearer the front. A window that
    // is not listed gets the length of the list, and the comparisons below then fail instead of
    // matching by accident.
    const auto pos = [&](std::uint32_t n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    ASSERT_TRUE(controller->border());
    EXPECT_TRUE(controller->border()->isVisible());
    EXPECT_EQ(pos(controller->border()->windowNumber()) + 1, pos(3)) << "directly above";
    ASSERT_FALSE(controller->dims().empty());
    EXPECT_EQ(pos(controller->dims()[0]->windowNumber()), pos(3) + 1) << "directly below";
    const double m = FocusBorderView::margin(FocusIndicatorStyle::outline, scene.settings->focusBorderWidth.get());
    // A negative inset grows the rectangle: with a margin of 5 the border reaches 5 points beyond
    // the window on each side and is 10 points wider and higher.
    const Rect expected = wm().layoutFrames.at(3).insetBy(-m, -m);
    EXPECT_EQ(controller->border()->globalFrame(), expected);
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

struct Pixel {
    double r, g, b;
};

// Every display side by side, in the given look.
std::unique_ptr<platform::BitmapContext> pictureOfDisplays(WindowManagerScene& scene, const platform::SystemLook& look) {
    const auto displays = scene.desktop.displays();
    auto picture = std::make_unique<platform::BitmapContext>(platform::Size{1440.0 * static_cast<double>(displays.size()), 900}, 1, look);
    auto& g = *picture;
    for (const auto& d : displays) {
        // Saved and restored around each display; otherwise the second translation would add to
        // the first.
        g.save();
        g.translate(d.frame.minX(), d.frame.minY());
        EXPECT_TRUE(platform::sim::ScreenImages::drawDisplay(scene.world, d.id, g));
        g.restore();
    }
    return picture;
}

// A pixel of a picture, unpremultiplied, 0 to 1.
Pixel pixelAt(const platform::BitmapContext& g, platform::Point p) {
    const std::uint32_t v = g.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    const double a = ((v >> 24) & 255) / 255.0;
    // A fully transparent pixel gives 0 in each channel, which avoids dividing by a zero alpha.
    const auto channel = [&](int shift) { return a > 0 ? ((v >> shift) & 255) / 255.0 / a : 0; };
    return {channel(16), channel(8), channel(0)};
}

void expectNear(const Pixel& seen, const Pixel& expected, double tolerance, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(seen.r, expected.r, tolerance);
    EXPECT_NEAR(seen.g, expected.g, tolerance);
    EXPECT_NEAR(seen.b, expected.b, tolerance);
}

// The same fixture with the second display and window e of another application. It exists because
// a TEST_F fixture is built without arguments.
class OverlayScreenTest : public OverlayRefreshTest {
protected:
    OverlayScreenTest() : OverlayRefreshTest(2) {}
};

// Two displays, the focus on a tabbed column, the minimap and the width indicator up: everything
// but the focused window is dimmed, the indicator surrounds it; pictured in both appearances.
TEST_F(OverlayScreenTest, TheScreenShowsOtherWindowsDimmedAndTheFocusedOneOutlined) {
    scene.press(Action::focusRight);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(wm().actualFocusedWindow, 3u);
    // Points in the content of a window, below its title bar, where it is of one colour.
    const auto inOther = [&] {
        // The other window may be scrolled partly past the left edge of the display, so the point
        // is taken 30 points in from whichever lies further right, the window's edge or the
        // display's.
        const Rect other = wm().layoutFrames.at(1);
        return platform::Point{std::max(other.minX(), 0.0) + 30, other.midY()};
    };
    // A function and not a fixed point, because cycling the width below moves and resizes the
    // windows; the frames have to be read anew for each picture.
    const auto inFocused = [&] { return platform::Point{wm().layoutFrames.at(3).midX(), wm().layoutFrames.at(3).midY()}; };
    const auto look = platform::Application::shared().look();
    // Taken before the border and the dimming are turned on: this picture supplies the undimmed
    // colours the later ones are measured against.
    const auto before = pictureOfDisplays(scene, look);
    const Pixel otherBefore = pixelAt(*before, inOther());
    const Pixel focusedBefore = pixelAt(*before, inFocused());

    const auto dir = std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "overlays";
    std::filesystem::create_directories(dir);
    scene.settings->showFocusBorder.set(true);
    scene.settings->dimInactive.set(true);
    scene.press(Action::showMinimap);
    for (auto style : {FocusIndicatorStyle::outline, FocusIndicatorStyle::halo}) {
        const std::string name = style == FocusIndicatorStyle::outline ? "outline" : "halo";
        SCOPED_TRACE(name);
        scene.settings->focusIndicatorStyle.set(style);
        scene.press(Action::cycleWidth);
        ASSERT_TRUE(scene.settle());
        ASSERT_TRUE(controller->widthHUD() && controller->widthHUD()->isVisible()) << "the width indicator is up";
        ASSERT_FALSE(controller->minimaps().empty());
        EXPECT_TRUE(controller->minimaps().begin()->second.minimap->isVisible());
        EXPECT_EQ(controller->tabBars().size(), 1u);
        // Guards the sampling point: if the window were scrolled too far out, the point would fall
        // beside it and the dimming check would read something else.
        ASSERT_LT(inOther().x, wm().layoutFrames.at(1).maxX()) << "the other window is on the display";

        const auto screen = pictureOfDisplays(scene, look);
        // Dimming acts like a black shade whose opacity is the dim amount, so each channel is
        // scaled by what is left. With an amount of 0.25 a channel of 0.8 should read 0.6.
        const double keep = 1 - scene.settings->dimAmount.get();
        expectNear(pixelAt(*screen, inOther()), {otherBefore.r * keep, otherBefore.g * keep, otherBefore.b * keep}, 0.01, "dimmed");
        expectNear(pixelAt(*screen, inFocused()), focusedBefore, 0.01, "the focused window as it was");
        if (style == FocusIndicatorStyle::outline) {
            // The band: 1 point outside the window, lineWidth wide.
            const Rect focused = wm().layoutFrames.at(3);
            const double w = scene.settings->focusBorderWidth.get();
            const platform::Color c = indicatorDrawingColor(scene.settings->indicatorColor.get(), look);
            // Samples the middle of the band: 1 point of gap and half the line width past the
            // window's right edge, so 3 points out for a width of 4.
            expectNear(pixelAt(*screen, {focused.maxX() + 1 + w / 2, focused.midY()}), {c.red, c.green, c.blue}, 0.02, "the band");
        }

        // These pictures are written for people to look at, one for each indicator style and
        // appearance; the test checks only that drawing and writing them succeeds.
        for (auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
            const auto g = pictureOfDisplays(scene, platform::SystemLook{appearance, std::nullopt, false});
            const auto path = dir / ("screen-" + name + (appearance == platform::Appearance::light ? "-light.png" : "-dark.png"));
            EXPECT_TRUE(g->writePng(path)) << path;
        }
    }
}

// With dimming on, the bar of the focused tabbed column is drawn as it is, not shaded like the
// windows behind: when the focus arrives, after a click on one of its tabs, and when the focus
// leaves and comes back.
TEST_F(OverlayRefreshTest, TheFocusedColumnsTabBarIsNeverDimmed) {
    scene.settings->showFocusBorder.set(true);
    scene.settings->dimInactive.set(true);
    const auto look = platform::Application::shared().look();
    // Draws the bar by itself and compares one of its pixels with the same spot on the composed
    // screen, so a shade lying over the bar would show as a difference. A failed ASSERT in here
    // leaves only this lambda, and the test goes on.
    const auto expectBarUndimmed = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(controller->tabBars().size(), 1u);
        const auto& panel = controller->tabBars().begin()->second;
        ASSERT_TRUE(panel->isVisible());
        const Rect bar = panel->globalFrame();
        // Beside the first tab's leading edge, inside the bar.
        const platform::Point inBar{bar.minX() + 4, bar.midY()};
        platform::BitmapContext alone(bar.size, 1, look);
        // The panel is drawn outside the usual frame, so its layout has to be brought up to date
        // by hand first.
        panel->layoutIfNeeded();
        panel->render(alone, Rect(0, 0, bar.width(), bar.height()));
        // The lone bitmap starts at the bar's corner, so the global point is shifted by the bar's
        // origin before it is looked up.
        const Pixel drawn = pixelAt(alone, {inBar.x - bar.minX(), inBar.y - bar.minY()});
        const auto screen = pictureOfDisplays(scene, look);
        expectNear(pixelAt(*screen, inBar), drawn, 0.02, "the bar as it draws itself");
    };

    scene.press(Action::focusRight);
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(wm().actualFocusedWindow, 3u);
    expectBarUndimmed("the focus arrived");

    const auto& panel = controller->tabBars().begin()->second;
    const auto& button = panel->content()->buttons()[0];  // b
    panel->layoutIfNeeded();
    const Rect inWindow = button->convertRectToWindow(button->bounds());
    const Rect g = panel->globalFrame();
    // In window coordinates y grows upwards from the bottom of the panel, while global y grows
    // downwards, hence the subtraction from maxY. A button centred 10 points above the bottom of a
    // bar that ends at y = 100 is clicked at y = 90.
    scene.world.input().click({g.minX() + inWindow.midX(), g.maxY() - inWindow.midY()});
    ASSERT_TRUE(scene.settle());
    ASSERT_EQ(test::printStrip(*strip), "[a] <b*|c> [d]");
    expectBarUndimmed("after a tab click");

    scene.press(Action::focusLeft);
    ASSERT_TRUE(scene.settle());
    scene.press(Action::focusRight);
    ASSERT_TRUE(scene.settle());
    // Window 2 and not 3: the click made b the shown tab, and the column keeps it while the focus
    // is away.
    ASSERT_EQ(wm().actualFocusedWindow, 2u);
    expectBarUndimmed("the focus left and came back");
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

// The strip's focused index and the snapshot's differ once a column is pinned. The snapshot lists
// the tabbed column and d first and the pinned a last, so index 0 in the strip becomes index 2.
TEST_F(OverlayRefreshTest, AFocusedPinnedColumnIsIndexedPastTheScrollingColumns) {
    strip->columns[0]->pin = ColumnPin{EdgeSide::left, scene.state()->currentKey()};
    strip->focusedIndex = 0;
    ASSERT_TRUE(scene.settle());
    const StripSnapshot& s = snapshot();
    ASSERT_EQ(s.columns.size(), 3u);
    EXPECT_EQ(s.columns[2].pin, EdgeSide::left) << "pinned columns follow the scrolling ones";
    EXPECT_EQ(s.columns[2].x, 0);
    EXPECT_EQ(s.columns[2].windows[0].id, 1u);
    EXPECT_EQ(s.focusedIndex, 2);
}

// Carousel mode derives the scroll from the focused column and ignores the spring, which is set to
// a far-off value to prove it.
TEST_F(OverlayRefreshTest, InCarouselModeTheFocusedColumnSitsOnTheFirstSegmentCentre) {
    scene.settings->carouselMode = true;
    ASSERT_TRUE(scene.settle());
    strip->scroll.value = 12345;  // whatever the spring says
    const StripSnapshot& s = snapshot();
    EXPECT_FALSE(s.targetScroll);
    const StripGeometry g = wm().stripGeometry(*scene.state());
    const auto& f = s.columns[static_cast<std::size_t>(s.focusedIndex)];
    // The scroll is the column's centre less the first segment's centre. A column at x = 600 with
    // a width of 400 and a segment centred at 500 give 600 + 200 - 500 = 300.
    EXPECT_NEAR(s.scroll, f.x + 0.5 * f.width - g.metrics.segmentCenters().front(), 1e-9);
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

// Adds what is needed to work the minimap with the simulated pointer. Both helpers read the first
// minimap, which is the only one to expect on the fixture's single display.
class OverlayPointerTest : public OverlayRefreshTest {
protected:
    // The global centre of a block, counted in strip order from 0. The minimap has to be up
    // already. The block's y is added and not subtracted, as the content's rectangles run
    // downwards like global coordinates, unlike the window coordinates used for the tab buttons.
    platform::Point blockCentre(std::size_t index) {
        const auto& panel = controller->minimaps().begin()->second.minimap;
        const Rect block = panel->content()->blocks()[index].rect;
        const Rect g = panel->globalFrame();
        return {g.minX() + block.midX(), g.minY() + block.midY()};
    }
    void showMinimap() {
        scene.press(Action::showMinimap);
        scene.advance(0.2);
        ASSERT_FALSE(controller->minimaps().empty());
        ASSERT_TRUE(controller->minimaps().begin()->second.minimap->isVisible());
    }
};

// A press and release on a block moves the focus, while a press followed by movement moves the
// column. Both are judged by the strip's notation afterwards.
TEST_F(OverlayPointerTest, ABlockClickFocusesItsWindowAndADragReordersTheStrip) {
    showMinimap();
    scene.world.input().click(blockCentre(2));  // d
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(test::printStrip(*strip), "[a] <b|c^> [d*]");

    showMinimap();
    auto& input = scene.world.input();
    input.movePointer(blockCentre(0));
    scene.advance(0.05);
    input.mouseDown();
    scene.advance(0.05);
    // Read before the drag moves anything, so the goal stays put even if the blocks shift under
    // the pointer.
    const platform::Point end = blockCentre(2);
    // The pointer stops first just short of the centre of d and then goes 12 points past it. The
    // crossing is what should put a behind d, and the time between the steps lets each one be
    // handled by itself.
    input.movePointer({end.x - 5, end.y});
    scene.advance(0.05);
    input.movePointer({end.x + 12, end.y});
    scene.advance(0.05);
    EXPECT_EQ(platform::currentCursor(), platform::Cursor::closedHand);
    input.mouseUp();
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(test::printStrip(*strip), "<b|c^> [d] [a*]");
}

// The focus starts on a, in another column, so a single click on the tab of b has to change the
// shown tab and move the focus as well.
TEST_F(OverlayPointerTest, ATabClickShowsThatTab) {
    wm().refreshOverlays(*scene.state());
    ASSERT_EQ(controller->tabBars().size(), 1u);
    const auto& panel = controller->tabBars().begin()->second;
    const auto& button = panel->content()->buttons()[0];  // b
    panel->layoutIfNeeded();
    const Rect inWindow = button->convertRectToWindow(button->bounds());
    const Rect g = panel->globalFrame();
    scene.world.input().click({g.minX() + inWindow.midX(), g.maxY() - inWindow.midY()});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(test::printStrip(*strip), "[a] <b*|c> [d]");
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

// The border, the shades and the width indicator lie over other windows but must let clicks
// through; the tab bar and the minimap take theirs. Each click is judged by where the simulated
// input devices say it was delivered.
TEST_F(OverlayPointerTest, ClicksOnTheProgramsControlsStayWithItAndTheRestReachTheApplication) {
    scene.settings->showFocusBorder.set(true);
    scene.settings->dimInactive.set(true);
    scene.press(Action::focusRight);
    ASSERT_TRUE(scene.settle());
    scene.press(Action::cycleWidth);  // the width indicator
    showMinimap();
    wm().refreshOverlays(*scene.state());
    scene.advance(0.2);
    const Rect focused = wm().layoutFrames.at(3);
    const Rect other = wm().layoutFrames.at(1);
    const Rect hud = controller->widthHUD()->globalFrame();
    const Rect bar = controller->tabBars().begin()->second->globalFrame();
    const double w = scene.settings->focusBorderWidth.get();
    struct Case {
        const char* name;
        platform::Point at;
        platform::sim::InputDevices::Delivery::To to;
    };
    using To = platform::sim::InputDevices::Delivery::To;
    const Case cases[] = {
        {"border band", {focused.maxX() + 1 + w / 2, focused.midY()}, To::application},
        {"dimmed window", {std::max(other.minX(), 0.0) + 30, other.midY()}, To::application},
        {"width indicator", {hud.midX(), hud.midY()}, To::application},
        {"tab bar", {bar.midX(), bar.midY()}, To::ownPanel},
        {"minimap", blockCentre(0), To::ownPanel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& input = scene.world.input();
        // Forgets the deliveries of the case before, so that the first press found below belongs
        // to this click.
        input.clearDeliveries();
        input.click(c.at);
        scene.world.runUntilIdle();
        const auto deliveries = input.deliveries();
        const auto down = std::find_if(deliveries.begin(), deliveries.end(),
                                       [](const auto& d) { return d.event.type() == platform::EventType::leftMouseDown; });
        // Has to be fatal, since the next line dereferences the iterator.
        ASSERT_NE(down, deliveries.end());
        EXPECT_EQ(down->to, c.to);
    }
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

TEST_F(OverlayPointerTest, AnArrowClickStepsTheFocusTowardsItsSide) {
    strip = scene.setStrip("[a] <b|c^> [d*]");
    ASSERT_TRUE(scene.settle());
    wm().refreshOverlays(*scene.state());
    // The hover is set on the controller directly, so the test does not depend on how the pointer
    // is noticed at the edge of the display.
    controller->setEdgeHover(EdgeSide::left);
    scene.advance(0.2);
    ASSERT_TRUE(controller->arrows().contains(EdgeSide::left));
    const Rect arrow = controller->arrows().at(EdgeSide::left)->globalFrame();
    scene.world.input().click({arrow.midX(), arrow.midY()});
    ASSERT_TRUE(scene.settle());
    // From d one step to the left reaches the tabbed column, where the focus goes to its shown tab
    // c and not to its first tab.
    EXPECT_EQ(test::printStrip(*strip), "[a] <b|c*> [d]");
}

// While the strip moves, a refresh asked for by a focus change is left to the next frame, which
// lays the strip out and refreshes the overlays on the way: the indicator reaches the newly
// focused window by that frame, never later.
TEST_F(OverlayRefreshTest, AFocusChangeDuringAMoveIsShownByTheNextFrame) {
    scene.settings->showFocusBorder.set(true);
    // From a the focus goes to c, on to d and back to c, so both directions are covered.
    for (const Action action : {Action::focusRight, Action::focusRight, Action::focusLeft}) {
        const auto before = wm().actualFocusedWindow;
        scene.press(action);
        bool moved = false;
        std::optional<WindowID> seen;
        int framesSeen = 0;
        // At 60 frames a second this allows two seconds, which bounds the loop if the focus never
        // changes.
        for (int frame = 0; frame < 120; ++frame) {
            moved = moved || wm().animator->link;
            if (!seen && wm().actualFocusedWindow != before) seen = wm().actualFocusedWindow;
            if (seen && controller->borderWindow() == seen) break;
            // Allows exactly one frame of delay. The counter is 0 on the round that first sees the
            // new focus, which passes and lets a frame run; on the next round it is 1, and an
            // indicator still elsewhere is a failure.
            if (seen && framesSeen++ == 1) {
                ADD_FAILURE() << "the indicator is not on window " << *seen << " a frame after its focus";
                break;
            }
            scene.advance(1.0 / 60);
        }
        // Without movement the refresh would not have been left to the next frame, and the test
        // would pass without having tried that path.
        EXPECT_TRUE(moved) << "the focus change moved the strip";
        ASSERT_TRUE(seen) << "the focus changed";
        EXPECT_EQ(controller->borderWindow(), seen);
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(controller->borderWindow(), wm().actualFocusedWindow);
    }
}

// Starts from a state in which the indicator shows and breaks one condition at a time, so each is
// shown to be enough on its own to take the indicator away.
TEST_F(OverlayRefreshTest, TheFocusIndicatorNeedsTheWindowFocusedWherePlacedAndItsApplicationInFront) {
    scene.settings->showFocusBorder.set(true);
    scene.press(Action::focusRight);
    ASSERT_TRUE(scene.settle());
    // Refreshes before it answers, because the changes below are written straight into the manager
    // and nothing else would bring the overlays up to date.
    const auto focused = [&] {
        wm().refreshOverlays(*scene.state());
        return controller->borderWindow().has_value();
    };
    ASSERT_TRUE(focused());
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"held for a drag", [&] { wm().heldForDrag.insert(3); }, [&] { wm().heldForDrag.erase(3); }},
        {"pressed and dragged",
         [&] {
             wm().mouseDragging = true;
             wm().pressWindow = 3;
         },
         [&] {
             wm().mouseDragging = false;
             wm().pressWindow.reset();
         }},
        {"parked", [&] { wm().parkedTargets.insert(3); }, [&] { wm().parkedTargets.erase(3); }},
        {"not focused", [&] { wm().actualFocusedWindow = 1; }, [&] { wm().actualFocusedWindow = 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_FALSE(focused());
        c.undo();
        // Checking after the undo proves that the indicator comes back, so the next case cannot
        // pass merely because something was left over from this one.
        EXPECT_TRUE(focused());
    }
    // No layout frame yet.
    const Rect frame = wm().layoutFrames.at(3);
    wm().layoutFrames.erase(3);
    EXPECT_FALSE(focused());
    wm().layoutFrames[3] = frame;
    // Another application in front.
    const auto other = scene.openLetters("Beta", "e", {100, 100, 600, 400});
    scene.desktop.activate(other);
    // Activation comes from the simulated desktop, so the manager needs time to learn which
    // application is in front.
    scene.advance(0.5);
    EXPECT_FALSE(focused());
}

}  // namespace
}  // namespace sliverine

namespace sliverine {
namespace {

TEST_F(OverlayRefreshTest, EachSnapshotIsWhatAFirstRefreshWouldGiveWhateverTheOneBeforeHeld) {
    // A refresh writes over the storage of the snapshot before it: nothing of a longer, pinned or
    // differently scrolled strip may stay behind in a shorter one, nor the other way round.
    const auto firstRefresh = [&] {
        // A controller made anew for each comparison has no earlier snapshot, so nothing old can
        // get into its result.
        const auto other = OverlayController::create(*scene.settings);
        refreshOverlays(*other, wm(), *scene.state(), nullptr);
        return *other->snapshot();
    };
    struct Step {
        const char* notation;
        bool pinFirst;
        bool carousel;
    };
    // The strip goes from three columns with one pinned to a single column in carousel mode, then
    // up to four and down to two, so the reused storage has to shrink as well as grow and drop
    // both the pin and the carousel scroll.
    const Step steps[] = {{"[a*] <b|c^> [d]", true, false}, {"[a b*]", false, true}, {"[a] [b] [c*] [d]", false, false},
                          {"<c^|d> [a b*]", false, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.notation);
        scene.settings->carouselMode = step.carousel;
        strip = scene.setStrip(step.notation);
        if (step.pinFirst) strip->columns[0]->pin = ColumnPin{EdgeSide::left, scene.state()->currentKey()};
        ASSERT_TRUE(scene.settle());
        const StripSnapshot& s = snapshot();
        EXPECT_EQ(s, firstRefresh());
        // The signature the controller keeps has to belong to the snapshot just made and not to
        // the one before it.
        EXPECT_EQ(controller->lastSignature(), s.signature());
    }
}

}  // namespace
}  // namespace sliverine
