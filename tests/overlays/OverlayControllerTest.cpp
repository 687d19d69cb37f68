// The overlay controller without a manager: hand-made snapshots and areas on a one-display
// desktop, the settings over a defaults database of the test's own, virtual time.
#include <gtest/gtest.h>

#include "overlays/OverlayController.hpp"
#include "overlays/OverlayFixture.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"

namespace sliverine {
namespace {

using platform::Rect;

// The display's visible frame below the 24-point menu bar (global top-left origin).
const Rect kVisible(0, 24, 1440, 876);
// The whole display including the menu bar. show() passes it next to kVisible, so a mix-up of the
// two frames shifts the expected positions by the 24 points between them.
const Rect kScreen(0, 0, 1440, 900);

// Builds a strip at rest, since scroll and targetScroll agree. The columns are 700 wide and lie
// edge to edge, with window ids counted from 1. Two columns span 1400 points and fit the
// 1440-point viewport; three span 2100 and overflow it by 660, which is what the pulse and arrow
// tests rely on.
StripSnapshot stripOf(int columns, double scroll = 0) {
    StripSnapshot s;
    for (int i = 0; i < columns; ++i) {
        const auto id = static_cast<std::uint32_t>(i + 1);
        s.columns.push_back(ColumnInfo{700.0 * i, 700, 1, 0, {WindowLabel{0, "Window " + std::to_string(id), "Editor", id}}, std::nullopt});
    }
    s.scroll = scroll;
    s.targetScroll = scroll;
    s.viewportWidth = 1440;
    s.viewportHeight = 876;
    s.contentWidth = 700.0 * columns;
    return s;
}

class OverlayControllerTest : public testsupport::OverlayDesktop {
protected:
    // The order of these members matters: the settings are built over db and the controller over
    // the settings. The database lives in the simulated home folder, so one test's settings do not
    // reach another.
    std::shared_ptr<platform::Defaults> db = std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
    AppSettings settings{db, std::nullopt};
    std::shared_ptr<OverlayController> controller = OverlayController::create(settings);
    // The callbacks append a line of text here for each click, so one comparison checks which
    // callback ran, with what argument and how often.
    std::vector<std::string> events;

    OverlayControllerTest() {
        settings.showMinimap.set(true);
        settings.showEdgeArrows.set(true);
        controller->onMinimapClick = [this](std::uint32_t w) { events.push_back("minimap " + std::to_string(w)); };
        controller->onArrowClick = [this](EdgeSide s) { events.push_back(s == EdgeSide::left ? "arrow left" : "arrow right"); };
        controller->onTabClick = [this](std::uint32_t w) { events.push_back("tab " + std::to_string(w)); };
    }

    // Feeds one state to the controller with both frames fixed. Arguments left out arrive as
    // nullopt, so a later call without a focus, dim window or area map withdraws what an earlier
    // call gave.
    void show(std::optional<StripSnapshot> s, std::optional<OverlayController::FocusTarget> focus = std::nullopt,
              std::optional<std::uint32_t> dim = std::nullopt, std::optional<std::vector<Rect>> shades = std::nullopt,
              std::optional<std::map<std::string, Rect>> areas = std::nullopt) {
        controller->update(std::move(s), focus, dim, std::nullopt, std::nullopt, std::move(shades), kVisible, kScreen, std::move(areas));
    }
    // Null stands both for a key without an entry and for an entry whose panel has not been
    // created.
    std::shared_ptr<OverlayPanel<MinimapView>> minimap(const std::string& key = OverlayController::kDefaultDisplayKey) {
        auto it = controller->minimaps().find(key);
        return it == controller->minimaps().end() ? nullptr : it->second.minimap;
    }
    // A panel stays on screen while it fades out, so isVisible alone would still count one that is
    // leaving. targetVisible tells which way it is heading.
    bool minimapShown() {
        auto m = minimap();
        return m && m->isVisible() && m->targetVisible();
    }
    bool arrowShown(EdgeSide side) {
        auto it = controller->arrows().find(side);
        return it != controller->arrows().end() && it->second->isVisible() && it->second->targetVisible();
    }
    // Running until idle delivers the pointer event and the hover changes it causes before the
    // test goes on.
    void move(platform::Point global) {
        world.input().movePointer(global);
        world.runUntilIdle();
    }
    // The global top-left-origin centre of a panel.
    static platform::Point centreOf(const platform::Window& panel) {
        const Rect g = panel.globalFrame();
        return {g.midX(), g.midY()};
    }
    // Program and application windows on screen, front first.
    std::vector<std::uint32_t> order() {
        // Windows of the system process are dropped below, because they would otherwise turn up
        // between or beside the windows whose order is compared.
        platform::sim::WindowListQuery q;
        q.onScreenOnly = true;
        q.excludeDesktopElements = true;
        std::vector<std::uint32_t> out;
        for (const auto& r : desktop.windowList(q)) {
            if (r.pid != desktop.systemProcess()) out.push_back(r.number);
        }
        return out;
    }
    // The list runs front to back, so the lower window has to be the very next entry. The result
    // is false when the upper window is off screen or is the last one.
    bool directlyAbove(std::uint32_t upper, std::uint32_t lower) {
        const auto o = order();
        const auto it = std::find(o.begin(), o.end(), upper);
        return it != o.end() && it + 1 != o.end() && *(it + 1) == lower;
    }
};

// ---- minimap -----------------------------------------------------------------------------------

TEST_F(OverlayControllerTest, APulseShowsTheMinimapForNineTenthsOfASecondOnlyWithTwoColumns) {
    // A single column gives a pulse nothing to navigate, so the panel is not even created; the
    // check is for a null pointer, not for a hidden panel.
    show(stripOf(1));
    controller->pulseMinimap();
    controller->refreshMinimap();
    EXPECT_FALSE(minimap()) << "one column: no minimap for a pulse";

    show(stripOf(3));
    controller->pulseMinimap();
    controller->refreshMinimap();
    ASSERT_TRUE(minimapShown());
    const Rect frame = minimap()->frame();
    // Three 700-point columns at scale 120/1440 over a 2100-point canvas: 175 × 40 content.
    EXPECT_EQ(frame.size, (platform::Size{195, 60}));
    // Centred on the display: 720 less half of 195 is 622.5, rounded to the whole point 623. Panel
    // frames count y from the bottom of the screen, where the visible frame ends at 0.
    EXPECT_EQ(frame.minX(), std::round(720 - 97.5));
    EXPECT_EQ(frame.minY(), 0 + 40) << "40 points above the visible frame's bottom";
    // 0.85 s is just short of the 0.9 s pulse. The next step brings the total to 1.15 s, which
    // leaves 0.25 s for the fade after the expiry.
    world.advance(0.85);
    EXPECT_TRUE(minimapShown());
    world.advance(0.3);
    EXPECT_FALSE(minimap()->isVisible()) << "faded out and ordered out";
    EXPECT_FALSE(controller->pulseVisible());
}

// With the setting off a pulse has no effect, while an explicit request still brings up the
// minimap.
TEST_F(OverlayControllerTest, TheOwnDockOrTheSettingLeaveTheMinimapToRequests) {
    show(stripOf(3));
    settings.showMinimap.set(false);
    controller->pulseMinimap();
    controller->refreshMinimap();
    EXPECT_FALSE(minimapShown());
    // Without modifiers there is no key to wait for, so the deadline alone keeps this request
    // alive.
    controller->request = MinimapRequest{0, platform::mediaTime() + 1.5};
    controller->refreshMinimap();
    EXPECT_TRUE(minimapShown());
}

// A request ends at the later of two moments, its deadline and the release of its modifiers.
// Option held for 2 s outlasts the 0.5 s deadline and ends at 2.0; option released at once still
// runs to 0.5; the menu case has no keys and runs to 1.5.
TEST_F(OverlayControllerTest, ARequestLastsWhileItsModifiersAreHeldAndAtLeastUntilItsDeadline) {
    struct Case {
        const char* name;
        std::uint64_t modifiers;
        double releaseAt;  // seconds after the request; <0 never held
        double shownUntil;
    };
    const Case cases[] = {
        {"from the menu", 0, -1, 1.5},
        {"option held for 2 s", platform::ModifierFlag::option, 2.0, 2.0},
        {"option released at once", platform::ModifierFlag::option, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(stripOf(1));  // a single column still shows on request
        // The keys go down before the request is made, so the first tick already finds them held.
        if (c.releaseAt >= 0) world.input().holdModifiers(c.modifiers);
        const double start = platform::mediaTime();
        controller->request = MinimapRequest{c.modifiers, start + (c.modifiers ? 0.5 : 1.5)};
        std::weak_ptr<OverlayController> weak = controller;
        // The tick is what notices that a request is over, so without this timer the minimap would
        // stay up. The controller owns the timer, and a strong capture here would form a cycle
        // that keeps both alive.
        controller->requestTimer = platform::RepeatingTimer::schedule(0.05, platform::mainQueue(), [weak] {
            if (auto self = weak.lock()) self->tickMinimapRequest();
        });
        controller->refreshMinimap();
        if (c.releaseAt == 0) world.input().releaseModifiers(c.modifiers);
        // The checks bracket the expected end by 0.1 s on either side, which leaves room for the
        // 0.05 s steps of the timer.
        world.advance(c.shownUntil - 0.1);
        EXPECT_TRUE(minimapShown());
        // For the held case the clock now stands at 1.9 s, long past the 0.5 s deadline, so
        // letting go is what ends the request at one of the next ticks.
        if (c.releaseAt > 0) world.input().releaseModifiers(c.modifiers);
        world.advance(0.2);
        EXPECT_FALSE(controller->request);
        EXPECT_FALSE(controller->requestTimer);
        // The request is cleared before the panel is gone. The fade takes a little longer and
        // orders the panel out at its end.
        world.advance(0.2);
        EXPECT_FALSE(minimap()->isVisible());
    }
}

// Covers the case where no expiry is pending any more when the pointer leaves: the first was
// cancelled by the hover and the second has already fired. Leaving has to start a new countdown
// itself, or the minimap would stay up for good.
TEST_F(OverlayControllerTest, LeavingTheMinimapAfterAPulseExpiredOverItStillHidesIt) {
    show(stripOf(3));
    controller->pulseMinimap();
    controller->refreshMinimap();
    world.advance(0.2);  // faded in: the pointer meets it
    move(centreOf(*minimap()));
    EXPECT_TRUE(minimap()->content()->isHovered());
    EXPECT_FALSE(controller->hasPendingPulseEnd()) << "hovering cancels the expiry";
    // A click on a block pulses again while the pointer rests on the minimap; that pulse
    // expires there.
    controller->pulseMinimap();
    controller->refreshMinimap();
    // Longer than the 0.9 s pulse, so the expiry has fired. That is why nothing is pending
    // afterwards although the panel is still shown.
    world.advance(1.5);
    EXPECT_TRUE(minimapShown()) << "an expiry over the minimap leaves it up";
    EXPECT_FALSE(controller->hasPendingPulseEnd());
    move({700, 300});
    // 0.8 s after leaving is within the new 0.9 s. The further 0.4 s reaches 1.2 s and covers the
    // expiry and the fade.
    world.advance(0.8);
    EXPECT_TRUE(minimapShown()) << "leaving starts a full 0.9 s";
    world.advance(0.4);
    EXPECT_FALSE(minimap()->isVisible());
    // The pulse also brings up the right arrow, as the third column reaches past the screen, and
    // it must leave together with the minimap.
    EXPECT_FALSE(arrowShown(EdgeSide::right));
}

// Sends a real click through the simulated pointer rather than calling the callback, so the
// panel's mouse handling and the block's hit area are covered as well.
TEST_F(OverlayControllerTest, ABlockClickReachesTheManagersCallback) {
    show(stripOf(3));
    controller->pulseMinimap();
    controller->refreshMinimap();
    world.advance(0.2);
    const auto& view = minimap()->content();
    const Rect block = view->blocks()[1].rect;  // flipped view coordinates
    const Rect g = minimap()->globalFrame();
    // The global origin is at the top left and the view is flipped, so both count y downwards and
    // the block's offset can be added to the panel's corner as it is. Block 1 belongs to window 2,
    // because ids start at 1.
    world.input().click({g.minX() + block.midX(), g.minY() + block.midY()});
    world.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"minimap 2"});
}

// The desktop has one display; the second exists just as an entry in the area map, which is enough
// for the controller to build a minimap for it.
TEST_F(OverlayControllerTest, ADisplayKeyThatGoesAwayTakesItsMinimapOffTheScreenAtOnce) {
    const Rect second(1440, 24, 1280, 776);
    show(stripOf(3), std::nullopt, std::nullopt, std::nullopt, std::map<std::string, Rect>{{"1", kVisible}, {"2", second}});
    controller->pulseMinimap();
    controller->refreshMinimap();
    ASSERT_TRUE(minimap("2"));
    // The number is kept instead of the panel pointer, since a pointer held here would keep the
    // window alive and defeat the check that it is gone.
    const auto number = minimap("2")->windowNumber();
    show(stripOf(3), std::nullopt, std::nullopt, std::nullopt, std::map<std::string, Rect>{{"1", kVisible}});
    EXPECT_FALSE(minimap("2"));
    EXPECT_FALSE(platform::Window::withNumber(number)) << "gone";
    // No virtual time has passed since the pulse, so it is still running and the returning display
    // gets a shown minimap without another one.
    show(stripOf(3), std::nullopt, std::nullopt, std::nullopt, std::map<std::string, Rect>{{"1", kVisible}, {"2", second}});
    ASSERT_TRUE(minimap("2"));
    EXPECT_NE(minimap("2")->windowNumber(), number) << "new panels";
    EXPECT_TRUE(minimap("2")->targetVisible());
}

TEST_F(OverlayControllerTest, TheCaptionNamesTheHoveredWindowNoWiderThanTheMinimapMayBe) {
    StripSnapshot s = stripOf(3);
    // 300 characters make a caption far wider than the allowed 1152 points, so the cap is what
    // decides the width.
    s.columns[0].windows[0].title = std::string(300, 'x');
    show(s);
    controller->pulseMinimap();
    controller->refreshMinimap();
    EXPECT_FALSE(controller->minimaps().begin()->second.caption) << "nothing hovered, no caption";
    world.advance(0.2);
    const auto& view = minimap()->content();
    const Rect g = minimap()->globalFrame();
    move({g.minX() + view->blocks()[0].rect.midX(), g.minY() + view->blocks()[0].rect.midY()});
    const auto caption = controller->minimaps().begin()->second.caption;
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->targetVisible());
    EXPECT_EQ(caption->frame().width(), std::round(0.8 * 1440)) << "capped at the minimap's widest";
    // The caption covers 10 to 34 above the screen's bottom and so ends 6 points below the
    // minimap, which starts at 40.
    EXPECT_EQ(caption->frame().minY(), 10);
    EXPECT_EQ(caption->frame().height(), 24);
    // The same caption panel is expected to follow the pointer: the checks below read the pointer
    // taken before this move and find the new text and a narrower frame.
    move({g.minX() + view->blocks()[1].rect.midX(), g.minY() + view->blocks()[1].rect.midY()});
    EXPECT_EQ(caption->content()->text->string(), "Editor  \u2014  Window 2");
    EXPECT_LT(caption->frame().width(), 300);
}

// ---- focus indicator and shades ----------------------------------------------------------------

TEST_F(OverlayControllerTest, TheBorderGrowsWithItsStyleAndIsOrderedAboveTheFocusedWindowOnce) {
    const auto a = openEditorWindow(Rect(100, 100, 600, 400), "A");
    const auto b = openEditorWindow(Rect(800, 100, 600, 400), "B");
    world.runUntilIdle();
    settings.showFocusBorder.set(true);
    settings.focusBorderWidth.set(3);
    const Rect frameA(100, 100, 600, 400);
    show(stripOf(2), OverlayController::FocusTarget{a, frameA});
    const auto border = controller->border();
    ASSERT_TRUE(border);
    // The border's frame is larger than the window so that the indicator can be drawn outside it.
    // With a 3-point line the outline reaches 5 points out on each side, making 610 × 410; the
    // halo below reaches 18, making 636 × 436.
    EXPECT_EQ(border->frame(), screenRect(frameA).insetBy(-5, -5));
    EXPECT_TRUE(directlyAbove(border->windowNumber(), a));
    // The changed style takes effect with the next update, on the panel that already exists.
    settings.focusIndicatorStyle.set(FocusIndicatorStyle::halo);
    show(stripOf(2), OverlayController::FocusTarget{a, frameA});
    EXPECT_EQ(border->frame(), screenRect(frameA).insetBy(-18, -18));
    EXPECT_EQ(border->content()->style, FocusIndicatorStyle::halo);

    // The same window moving: not ordered again, wherever the border went meanwhile.
    border->orderBack();
    show(stripOf(2), OverlayController::FocusTarget{a, Rect(120, 100, 600, 400)});
    EXPECT_FALSE(directlyAbove(border->windowNumber(), a));
    // Another application's activation clears the flag: ordered again.
    controller->borderOrdered = false;
    show(stripOf(2), OverlayController::FocusTarget{a, Rect(120, 100, 600, 400)});
    EXPECT_TRUE(directlyAbove(border->windowNumber(), a));
    // A different focused window orders the border again without anyone clearing the flag.
    show(stripOf(2), OverlayController::FocusTarget{b, Rect(800, 100, 600, 400)});
    EXPECT_TRUE(directlyAbove(border->windowNumber(), b));
    EXPECT_EQ(controller->borderWindow(), b);

    settings.showFocusBorder.set(false);
    show(stripOf(2), OverlayController::FocusTarget{b, Rect(800, 100, 600, 400)});
    // The border fades rather than vanishing, so the test waits before it looks at isVisible.
    world.advance(0.13);
    EXPECT_FALSE(border->isVisible());
}

TEST_F(OverlayControllerTest, ShadesCoverEachDisplayOfTheStripBelowTheFocusedWindow) {
    const auto a = openEditorWindow(Rect(100, 100, 600, 400), "A");
    world.runUntilIdle();
    settings.dimInactive.set(true);
    settings.dimAmount.set(0.4);
    const Rect second(1440, 24, 1280, 776);
    // Shades come from two arguments together: the window they lie beneath and one rectangle for
    // each display to cover.
    show(stripOf(2), std::nullopt, a, std::vector<Rect>{kVisible, second});
    ASSERT_EQ(controller->dims().size(), 2u);
    for (const auto& dim : controller->dims()) {
        EXPECT_TRUE(dim->targetVisible());
        EXPECT_EQ(dim->content()->amount, 0.4);
    }
    EXPECT_EQ(controller->dims()[0]->frame(), screenRect(kVisible));
    const auto o = order();
    const auto pos = [&](std::uint32_t n) { return std::find(o.begin(), o.end(), n) - o.begin(); };
    // Each is ordered directly below the focused window in turn: together they sit right under it.
    EXPECT_EQ(pos(controller->dims()[1]->windowNumber()), pos(a) + 1);
    EXPECT_EQ(pos(controller->dims()[0]->windowNumber()), pos(a) + 2);

    // One rectangle fewer hides the surplus shade but keeps its panel in the list, so the size of
    // dims() does not tell how many are showing.
    show(stripOf(2), std::nullopt, a, std::vector<Rect>{kVisible});
    world.advance(0.2);
    ASSERT_EQ(controller->dims().size(), 2u) << "kept for later";
    EXPECT_FALSE(controller->dims()[1]->isVisible());
    EXPECT_TRUE(controller->dims()[0]->isVisible());
    // The panel itself is fully opaque. The 0.4 strength belongs to the view's amount, so a fade
    // of the panel and the dimming do not interfere.
    EXPECT_EQ(controller->dims()[0]->alphaValue(), 1);
}

// ---- edge arrows -------------------------------------------------------------------------------

TEST_F(OverlayControllerTest, ArrowsShowOnlyWhereColumnsLieBeyondTheScreen) {
    struct Case {
        const char* name;
        StripSnapshot snapshot;
        bool arrowsSetting;
        bool left;
        bool right;
    };
    StripSnapshot fits = stripOf(2);
    fits.columns[1].x = 700;
    fits.columns[0].width = fits.columns[1].width = 700;
    // Three columns at scroll 0 leave 2100 - 1440 = 660 points to the right. Four columns scrolled
    // by 600 show 600 to 2040 of 2800, so 600 points lie to the left and 760 to the right. The
    // lone column at scroll -500 sits at 500 to 1200, fully on screen.
    const Case cases[] = {
        {"fits", fits, true, false, false},
        {"one column", stripOf(1, -500), true, false, false},
        {"more to the right", stripOf(3), true, false, true},
        {"both sides", stripOf(4, 600), true, true, true},
        {"setting off", stripOf(4, 600), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.showEdgeArrows.set(c.arrowsSetting);
        show(c.snapshot);
        controller->pulseMinimap();
        controller->refreshMinimap();
        EXPECT_EQ(arrowShown(EdgeSide::left), c.left);
        EXPECT_EQ(arrowShown(EdgeSide::right), c.right);
        // Ends the pulse and takes the panels away, and the wait lets their fades finish, so the
        // next case does not inherit an arrow from this one.
        controller->hideAll();
        world.advance(0.3);
    }
    // A request alone shows the minimap, never the arrows.
    settings.showEdgeArrows.set(true);
    show(stripOf(4, 600));
    controller->request = MinimapRequest{0, platform::mediaTime() + 1.5};
    controller->refreshMinimap();
    EXPECT_TRUE(minimapShown());
    EXPECT_FALSE(arrowShown(EdgeSide::left));
}

TEST_F(OverlayControllerTest, PointingAtAStripEdgeShowsItsArrowUntilOnePointTwoSecondsAfterLeaving) {
    show(stripOf(3));
    // Hovering an edge acts at once, without a pulse or a call to refreshMinimap, and brings up
    // the arrow but not the minimap.
    controller->setEdgeHover(EdgeSide::right);
    ASSERT_TRUE(arrowShown(EdgeSide::right));
    EXPECT_FALSE(minimapShown());
    const auto arrow = controller->arrows().at(EdgeSide::right);
    // The 40-point arrow keeps 10 points from the right edge, 1440 - 50 = 1390, and is centred on
    // the visible frame: half of 876 is 438, less 20 gives 418 from the bottom.
    EXPECT_EQ(arrow->frame(), Rect(1440 - 50, std::round(438 - 20), 40, 40));
    // Onto the arrow itself: it keeps the edge hovered past 1.2 s.
    world.advance(0.2);
    // Leaving the strip's edge starts the 1.2 s countdown. The pointer reaches the arrow before it
    // runs out, and 2 s later the arrow must still be there to be clicked.
    controller->setEdgeHover(std::nullopt);
    move(centreOf(*arrow));
    world.advance(2);
    EXPECT_TRUE(arrowShown(EdgeSide::right));
    world.input().click(centreOf(*arrow));
    world.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"arrow right"});
    // Leaving the arrow starts the 1.2 s afresh: still shown at 1.1 s, and gone at 1.5 s with the
    // fade included.
    move({700, 400});
    world.advance(1.1);
    EXPECT_TRUE(arrowShown(EdgeSide::right));
    world.advance(0.4);
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_FALSE(controller->edgeHover());
}

// ---- width indicator ---------------------------------------------------------------------------

TEST_F(OverlayControllerTest, TheWidthIndicatorStaysOnePointOneSecondsAfterTheLastCommand) {
    controller->showWidthHUD(1.4, 1280, 800, kVisible);
    const auto hud = controller->widthHUD();
    ASSERT_TRUE(hud);
    // The proportion was given as 1.4 and is capped at 1.
    EXPECT_EQ(hud->content()->proportion, 1) << "shown as 100 %";
    // Centred across, 720 - 104 = 616, and a quarter of the free height up from the bottom: (876 -
    // 208) × 0.25 = 167.
    EXPECT_EQ(hud->frame(), Rect(616, std::round(0 + (876 - 208) * 0.25), 208, 208));
    world.advance(1.0);
    // The second command comes 1.0 s after the first and restarts the 1.1 s. At 2.0 s the first
    // countdown would have been over long ago, while the second has 0.1 s left.
    controller->showWidthHUD(0.5, 720, 800, kVisible);
    world.advance(1.0);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(hud->alphaValue(), 1);
    world.advance(0.1 + 0.26);
    EXPECT_FALSE(hud->isVisible());
}

// ---- tab bars ----------------------------------------------------------------------------------

TEST_F(OverlayControllerTest, TabBarsSitAboveTheShownTabAndLeaveAtOnce) {
    const auto a = openEditorWindow(Rect(100, 128, 600, 400), "A");
    const auto b = openEditorWindow(Rect(100, 128, 600, 400), "B");
    world.runUntilIdle();
    const ColumnRef column = Column::make({a, b}, 0.5);
    const std::vector<WindowLabel> labels{WindowLabel{editor, "A", "Editor", a}, WindowLabel{editor, "B", "Editor", b}};
    // The bar takes the 28 points from 100 to 128, directly above the windows, which both start at
    // 128 because they share the column as tabs.
    controller->updateTabBars({ColumnTabBar{column, Rect(100, 100, 600, 28), a, labels}});
    const auto panel = controller->tabBars().at(column);
    EXPECT_EQ(panel->frame(), screenRect(Rect(100, 100, 600, 28)));
    EXPECT_TRUE(directlyAbove(panel->windowNumber(), a));
    EXPECT_EQ(panel->alphaValue(), 1);
    // Tab bars take clicks, so their frames are reported among the pressable panels.
    EXPECT_EQ(controller->pressablePanelFrames(), std::vector<Rect>{panel->frame()});

    controller->updateTabBars({ColumnTabBar{column, Rect(100, 100, 600, 28), b, labels}});
    EXPECT_TRUE(directlyAbove(panel->windowNumber(), b)) << "switching tabs reorders the bar";
    EXPECT_EQ(panel->content()->selectedWindow(), b);

    // The first button belongs to the first label, so the click reports window A although B is the
    // selected tab.
    panel->content()->buttons()[0]->performClick();
    EXPECT_EQ(events, std::vector<std::string>{"tab " + std::to_string(a)});

    controller->updateTabBars({});
    EXPECT_TRUE(controller->tabBars().empty());
    EXPECT_FALSE(panel->isVisible()) << "no fade";
}

// ---- everything away, and a controller that is gone ---------------------------------------------

TEST_F(OverlayControllerTest, HideAllLeavesNoPanelOrTimerAndAReleasedControllersWorkDoesNothing) {
    const auto a = openEditorWindow(Rect(100, 100, 600, 400), "A");
    world.runUntilIdle();
    settings.dimInactive.set(true);
    settings.showFocusBorder.set(true);
    // Puts up as many kinds of panel as possible at once, so that hideAll has something of each to
    // remove.
    show(stripOf(4, 600), OverlayController::FocusTarget{a, Rect(100, 100, 600, 400)}, a);
    controller->pulseMinimap();
    controller->refreshMinimap();
    controller->showWidthHUD(0.5, 700, 800, kVisible);
    controller->request = MinimapRequest{0, platform::mediaTime() + 1.5};
    // The timer's body is empty, because the test just checks that hideAll drops the timer.
    controller->requestTimer = platform::RepeatingTimer::schedule(0.05, platform::mainQueue(), [] {});
    controller->hideAll();
    world.advance(0.3);
    EXPECT_FALSE(controller->request);
    EXPECT_FALSE(controller->requestTimer);
    EXPECT_FALSE(controller->snapshot());
    EXPECT_FALSE(controller->dimWindow());
    EXPECT_EQ(order(), std::vector<std::uint32_t>{a}) << "only the application's window is left on screen";

    show(stripOf(3));
    controller->pulseMinimap();
    controller->setEdgeHover(EdgeSide::right);
    // Entering and leaving the edge leaves a hover end pending, next to the pulse end and the
    // width indicator's hide.
    controller->setEdgeHover(std::nullopt);
    controller->showWidthHUD(0.5, 700, 800, kVisible);
    std::weak_ptr<OverlayController> weak = controller;
    controller.reset();
    // Expiry at this point shows that none of the pending work holds a strong reference to the
    // controller; one that did would keep it and its panels alive until the work ran.
    EXPECT_TRUE(weak.expired());
    world.advance(2);  // the pulse end, the hover end and the width hide find nothing
    EXPECT_EQ(order(), std::vector<std::uint32_t>{a});
}

}  // namespace
}  // namespace sliverine
