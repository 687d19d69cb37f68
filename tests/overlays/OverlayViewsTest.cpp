// The overlays' views drawn into a recording context, in numbers, and driven by the pointer.
#include <gtest/gtest.h>

#include <cmath>

#include "overlays/CaptionView.hpp"
#include "overlays/ColumnTabBarView.hpp"
#include "overlays/EdgeArrowView.hpp"
#include "overlays/FocusBorderView.hpp"
#include "overlays/OverlayFixture.hpp"
#include "overlays/OverlayPanel.hpp"
#include "overlays/WidthHUDView.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/graphics/RecordingContext.hpp"

namespace sliverine {
namespace {

using platform::Color;
using platform::DrawOp;
using platform::Point;
using platform::Rect;
using platform::SystemColor;
using platform::SystemLook;

// The two looks differ in their appearance alone, so a colour that changes from one to the other
// does so because of light and dark.
const SystemLook kLight{platform::Appearance::light, std::nullopt, false};
const SystemLook kDark{platform::Appearance::dark, std::nullopt, false};

// What a view drew, once.
class Drawing {
public:
    // The look is fixed here for the whole life of the context. A view that is to be tried in
    // another look needs another Drawing.
    explicit Drawing(SystemLook look) : g_(std::make_unique<platform::RecordingContext>(look)) {}
    platform::RecordingContext& context() { return *g_; }
    // The list belongs to the context, so this reference dies with the Drawing. On a temporary, as
    // in drawn(view).ops().empty(), it may be used within the same statement and no longer.
    const std::vector<DrawOp>& ops() const { return g_->ops(); }
    // Returned by value, unlike the overload above. Tests index, loop over or keep the result of
    // drawn(view).ops(kind) after the temporary Drawing is gone, which a reference into the
    // context would not survive.
    std::vector<DrawOp> ops(DrawOp::Kind kind) const { return g_->ops(kind); }
    int saveDepth() const { return g_->saveDepth(); }

private:
    // Held by pointer so that a Drawing can be moved out of drawn() whatever the context itself
    // allows. It also makes a Drawing impossible to copy.
    std::unique_ptr<platform::RecordingContext> g_;
};

// Draws the whole bounds into a fresh context, so operations of an earlier drawing never add to
// the counts of a later one. No layout is run here: a view whose subviews need their frames must
// be laid out, or given frames by hand, before the call.
template <class V>
Drawing drawn(V& view, SystemLook look = kLight) {
    Drawing d(look);
    view.draw(d.context(), view.bounds());
    return d;
}

// The base brings the simulated world, its desktop and the process number called editor, which the
// tests below use directly.
class OverlayViewsTest : public testsupport::OverlayDesktop {};

// ---- captions --------------------------------------------------------------------------------

TEST(WindowCaptionText, NamesTheApplicationOnlyWhenTheTitleDoesNot) {
    struct Case {
        const char* title;
        const char* app;
        std::vector<std::pair<std::string, platform::FontWeight>> runs;  // empty: no caption
    };
    using W = platform::FontWeight;
    // The title wins whenever it contains the application's name, in any letter case and at any
    // place: "EDITOR — notes.txt" and "my editor" both stand alone for "Editor". A title without
    // the name becomes the second, lighter run after the name and a dash. With one of the two
    // empty the other is shown alone, in semibold.
    const Case cases[] = {
        {"notes.txt", "Editor", {{"Editor", W::semibold}, {"  \u2014  notes.txt", W::regular}}},
        {"EDITOR — notes.txt", "Editor", {{"EDITOR — notes.txt", W::semibold}}},
        {"my editor", "Editor", {{"my editor", W::semibold}}},
        {"", "Editor", {{"Editor", W::semibold}}},
        {"notes.txt", "", {{"notes.txt", W::semibold}}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.app);
        const auto text = windowCaptionText(c.title, c.app);
        // Without title and application there is no text at all, not an empty one. The case ends
        // here, because the assertion below would fail on it.
        if (c.runs.empty()) {
            EXPECT_FALSE(text);
            continue;
        }
        ASSERT_TRUE(text);
        // The counts must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(text->runs().size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            const auto& run = text->runs()[i];
            EXPECT_EQ(run.text, c.runs[i].first);
            EXPECT_EQ(run.attributes.font, platform::Font::system(12, c.runs[i].second));
            // Weight and opacity go together: a semibold run is white at 0.95, a regular one at
            // 0.8.
            EXPECT_EQ(run.attributes.color, Color::white(1, c.runs[i].second == W::semibold ? 0.95 : 0.8));
        }
        EXPECT_EQ(text->paragraph().alignment, platform::TextAlignment::center);
        EXPECT_EQ(text->paragraph().lineBreak, platform::LineBreak::truncateTail);
    }
}

TEST_F(OverlayViewsTest, TheCaptionIsCentredVerticallyWithTwelvePointMargins) {
    CaptionView view(Rect(0, 0, 300, 24));
    EXPECT_TRUE(drawn(view).ops().empty()) << "no text, nothing drawn";
    view.text = windowCaptionText("notes.txt", "Editor");
    const auto g = drawn(view);
    const auto texts = g.ops(DrawOp::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    // The measured height is rounded up before the text is centred. At a measured 14.3 points h
    // would be 15, and the origin round((24 - 15) / 2) = round(4.5) = 5. The width is what two
    // margins leave: 300 - 2 * 12 = 276.
    const double h = std::ceil(platform::measureText(*view.text).height);
    EXPECT_EQ(texts[0].rect, Rect(12, std::round((24 - h) / 2), 276, h));
    EXPECT_EQ(texts[0].text.string(), "Editor  \u2014  notes.txt");
}

// ---- width indicator ---------------------------------------------------------------------------

TEST_F(OverlayViewsTest, TheWidthBarShowsSixteenthsWithTheLastSegmentPartlyFilled) {
    struct Case {
        double proportion;
        int full;
        double partial;  // width fraction of the segment after the full ones; 0: none
    };
    // The proportion is counted in sixteenths: 0.53 * 16 = 8.48, which is eight full segments and
    // 0.48 of the ninth. Values outside 0 to 1 are held to that range, so 1.7 fills all sixteen
    // and -0.3 none.
    const Case cases[] = {{0.5, 8, 0}, {0.53, 8, 0.48}, {1.0, 16, 0}, {0, 0, 0}, {1.7, 16, 0}, {-0.3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proportion);
        WidthHUDView view(Rect(0, 0, 208, 208));
        view.update(c.proportion, platform::Size{640, 400});
        std::vector<Rect> tracks, fills;
        for (const auto& op : drawn(view).ops(DrawOp::Kind::fill)) {
            const Rect r = op.path.shapeRect();
            // The background and the other shapes of the indicator are filled as well. Plain
            // rectangles whose lower edge is at 29 belong to the bar; among them the faint white
            // marks a track, and another colour a filled part.
            if (op.path.shape() != platform::Path::Shape::rect || r.minY() != 29) continue;
            (op.color == Color::white(1, 0.18) ? tracks : fills).push_back(r);
        }
        ASSERT_EQ(tracks.size(), 16u);
        // The bar runs from 24 to 184. Fifteen gaps of 3 points leave 160 - 45 = 115 points for
        // sixteen segments, or 7.1875 each. That number has an exact binary form, so it can be
        // compared for equality.
        EXPECT_EQ(tracks.front(), Rect(24, 29, 7.1875, 9));
        EXPECT_DOUBLE_EQ(tracks.back().maxX(), 184);
        ASSERT_EQ(fills.size(), static_cast<std::size_t>(c.full + (c.partial > 0 ? 1 : 0)));
        // A full segment covers its track exactly. The comparison by index also requires that
        // tracks and fills are both drawn in the same order, beginning with the first segment.
        for (int i = 0; i < c.full; ++i) EXPECT_EQ(fills[i], tracks[i]);
        if (c.partial > 0) {
            // The partial segment starts where its track starts and is cut at the far end: 7.1875
            // * 0.48 = 3.45 points. The width gets a tolerance because 0.53 * 16 - 8 is not
            // exactly 0.48 in floating point.
            EXPECT_DOUBLE_EQ(fills.back().minX(), tracks[c.full].minX());
            EXPECT_NEAR(fills.back().width(), 7.1875 * c.partial, 1e-9);
        }
    }
}

TEST_F(OverlayViewsTest, TheWidthIndicatorNamesPercentAndSizeAndSitsItsTextsCentred) {
    WidthHUDView view(Rect(0, 0, 208, 208));
    // Both sides of the size lie between whole points: 639.5 is shown as 640 and 399.4 as 399.
    view.update(0.53, platform::Size{639.5, 399.4});
    EXPECT_EQ(view.sizeText(), "640 \u00d7 399");
    EXPECT_EQ(view.accessibilityLabel(), "Width");
    EXPECT_EQ(view.accessibilityValue(), "53%, 640 \u00d7 399");
    EXPECT_TRUE(view.isAccessibilityElement());

    // This drawing is kept for the strokes checked at the end, so those come from before the
    // transparency setting is changed.
    const auto g = drawn(view);
    const auto texts = g.ops(DrawOp::Kind::text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text.string(), "53%");
    EXPECT_EQ(texts[0].text.runs()[0].attributes.font, platform::Font::monospacedDigitSystem(34, platform::FontWeight::semibold));
    EXPECT_EQ(texts[1].text.string(), "640 \u00d7 399");
    for (std::size_t i = 0; i < 2; ++i) {
        const double w = platform::measureText(texts[i].text).width;
        // Each text is centred by its own measured width and then rounded to a whole point. The
        // two therefore start at different x positions.
        EXPECT_EQ(texts[i].rect.minX(), std::round((208 - w) / 2));
        EXPECT_EQ(texts[i].rect.minY(), i == 0 ? 78 : 56) << "the text's baseline box sits at its y";
    }

    // The background: translucent, opaque when the person asks for less transparency.
    auto background = [&] { return drawn(view).ops(DrawOp::Kind::fill).front(); };
    // The background is inset by half a point on every side, 208 - 2 * 0.5 = 207. It has to be the
    // first fill of the view, since the helper takes the front one.
    EXPECT_EQ(background().path, platform::Path::roundedRect(Rect(0.5, 0.5, 207, 207), 20));
    EXPECT_EQ(background().color, Color::white(0.12, 0.82));
    // The setting is read while drawing. The helper draws anew on each call, so the same view
    // turns opaque without another update().
    desktop.setReduceTransparency(true);
    EXPECT_EQ(background().color, Color::white(0.12, 1));
    const auto strokes = g.ops(DrawOp::Kind::stroke);
    ASSERT_EQ(strokes.size(), 3u);
    // This outline is centred in the indicator: 66 + 76 / 2 = 104, half of 208.
    EXPECT_EQ(strokes[1].path, platform::Path::roundedRect(Rect(66, 131, 76, 46), 5));
    EXPECT_EQ(strokes[2].style, platform::StrokeStyle::rounded(2.5));
}

// ---- focus border and shades -------------------------------------------------------------------

TEST(FocusBorderMargin, OutlineAndHaloReachBeyondTheWindow) {
    // The outline needs its width plus 2 points. The two halo numbers fit four times the width
    // plus 6: 16 + 6 = 22 and 12 + 6 = 18.
    EXPECT_EQ(FocusBorderView::margin(FocusIndicatorStyle::outline, 4), 6);
    EXPECT_EQ(FocusBorderView::margin(FocusIndicatorStyle::halo, 4), 22);
    EXPECT_EQ(FocusBorderView::margin(FocusIndicatorStyle::outline, 3), 5);
    EXPECT_EQ(FocusBorderView::margin(FocusIndicatorStyle::halo, 3), 18);
}

TEST_F(OverlayViewsTest, TheOutlineIsStrokedOnePointOutsideTheWindowInTheIndicatorColour) {
    // A 400 × 300 window with a 4-point outline: the view reaches 6 points beyond it.
    FocusBorderView view(Rect(0, 0, 412, 312));
    view.color = IndicatorColor::palette(IndicatorColor::Palette::red);
    // The view is not touched between the two rounds. A palette colour is therefore resolved from
    // the look of the context at each drawing, not when it is assigned.
    for (const auto& look : {kLight, kDark}) {
        const auto strokes = drawn(view, look).ops(DrawOp::Kind::stroke);
        ASSERT_EQ(strokes.size(), 1u);
        // The path is the middle of the stroke. It lies 3 points inside the view, which is the
        // margin of 6 less the free point and half the line width of 2. That leaves 412 - 6 = 406
        // by 312 - 6 = 306.
        EXPECT_EQ(strokes[0].path, platform::Path::roundedRect(Rect(3, 3, 406, 306), 16));
        EXPECT_EQ(strokes[0].style.lineWidth, 4);
        EXPECT_EQ(strokes[0].color, look.color(SystemColor::red));
        // The stroke's inner edge: 3 + 2 = 5, one point short of the window at 6.
        EXPECT_EQ(strokes[0].path.shapeRect().minX() + strokes[0].style.lineWidth / 2, 5);
    }
    // If both looks had the same red, the loop above would also pass for a view that ignores the
    // look.
    EXPECT_NE(kLight.color(SystemColor::red), kDark.color(SystemColor::red));
}

TEST_F(OverlayViewsTest, TheAccentIndicatorFollowsTheSystemAccentColour) {
    FocusBorderView view(Rect(0, 0, 412, 312));
    const Color purple = Color::rgb(0.5, 0.2, 0.9);
    platform::Application::shared().setSystemAccentColor(purple);
    // The look must be taken from the application after the change, since the two constant looks
    // cannot know of it. Neither style nor colour is set on the view, so this also covers its
    // defaults: an outline in the accent colour.
    const auto strokes = drawn(view, platform::Application::shared().look()).ops(DrawOp::Kind::stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].color, purple);
}

TEST_F(OverlayViewsTest, TheHaloPaintsOnlyAroundTheWindow) {
    // A 400 × 300 window with a 4-point halo: glow 12, margin 22.
    FocusBorderView view(Rect(0, 0, 444, 344));
    view.style = FocusIndicatorStyle::halo;
    view.color = IndicatorColor::custom(0, 0.5, 1);
    // A custom colour is used as given: the drawing below is in the dark look and still shows
    // these very components.
    const Color c = Color::rgb(0, 0.5, 1);
    const auto g = drawn(view, kDark);
    // Under the even-odd rule a point enclosed by two outlines counts as outside. The centre of
    // the window, 22 + 200 and 22 + 150, must be cut out that way, while a point in the margin
    // stays paintable.
    const auto clips = g.ops(DrawOp::Kind::clip);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].rule, platform::FillRule::evenOdd);
    EXPECT_FALSE(clips[0].path.contains(Point{222, 172}, platform::FillRule::evenOdd)) << "inside the window";
    EXPECT_TRUE(clips[0].path.contains(Point{10, 10}, platform::FillRule::evenOdd));

    const auto fills = g.ops(DrawOp::Kind::fill);
    ASSERT_EQ(fills.size(), 3u);
    const platform::Path window = platform::Path::roundedRect(Rect(22, 22, 400, 300), 14);
    const platform::Shadow wide{Point{0, 0}, 12, c.withAlpha(0.85)};
    const platform::Shadow tight{Point{0, 0}, 4, c.withAlpha(0.7)};
    // The fills have the shape of the window, whose inside the clip leaves out, so their shadows
    // are what reaches the screen. The wide glow is laid down twice and thereby becomes denser;
    // the tight one comes last.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fills[i].path, window);
        EXPECT_EQ(fills[i].color, c);
        EXPECT_EQ(fills[i].shadow, i < 2 ? wide : tight);
        EXPECT_EQ(fills[i].depth, 1) << "inside the saved state";
    }
    // Every saved state must be restored. Otherwise the clip would stay in force and cut whatever
    // is drawn next into the same context.
    EXPECT_EQ(g.saveDepth(), 0);
}

TEST_F(OverlayViewsTest, AShadeIsBlackAtItsAmount) {
    DimView view(Rect(0, 0, 1440, 876));
    // The amount is used directly as the alpha of one black fill over the entire bounds.
    view.amount = 0.4;
    const auto fills = drawn(view).ops(DrawOp::Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].path.shapeRect(), Rect(0, 0, 1440, 876));
    EXPECT_EQ(fills[0].color, Color::black(0.4));
}

// ---- edge arrows -------------------------------------------------------------------------------

TEST_F(OverlayViewsTest, EdgeArrowsPointOffTheirEdge) {
    for (auto side : {EdgeSide::left, EdgeSide::right}) {
        SCOPED_TRACE(side == EdgeSide::left ? "left" : "right");
        auto view = EdgeArrowView::create(side);
        EXPECT_EQ(view->frame(), Rect(0, 0, 40, 40));
        for (const auto& look : {kLight, kDark}) {
            const auto g = drawn(*view, look);
            const auto fills = g.ops(DrawOp::Kind::fill);
            ASSERT_EQ(fills.size(), 1u);
            // The disc is inset by 3 points on each side, 40 - 6 = 34.
            EXPECT_EQ(fills[0].path, platform::Path::oval(Rect(3, 3, 34, 34)));
            EXPECT_EQ(fills[0].color, look.color(SystemColor::windowBackground).withAlpha(0.92));
            EXPECT_EQ(fills[0].shadow, (platform::Shadow{Point{0, -1}, 4, Color::black(0.25)}));
            const auto strokes = g.ops(DrawOp::Kind::stroke);
            ASSERT_EQ(strokes.size(), 1u);
            // The sign of d turns the arrow round. On the left the points are (23, 27), (17, 20),
            // (23, 13), with the tip at 17; on the right the tip is at 23 and the ends are at 17.
            const double d = side == EdgeSide::left ? 3 : -3;
            EXPECT_EQ(strokes[0].path, platform::Path::lines({Point{20 + d, 27}, Point{20 - d, 20}, Point{20 + d, 13}}));
            EXPECT_EQ(strokes[0].color, look.color(SystemColor::label));
            EXPECT_EQ(strokes[0].style, platform::StrokeStyle::rounded(2.5));
        }
        // Hovering changes the alpha of the disc from 0.92 to 1. The view takes this up at its
        // next drawing.
        view->setHovered(true);
        EXPECT_EQ(drawn(*view).ops(DrawOp::Kind::fill)[0].color.alpha, 1);
    }
}

TEST_F(OverlayViewsTest, AnEdgeArrowReportsHoverAndEachClickWhileTheProgramIsInactive) {
    auto view = EdgeArrowView::create(EdgeSide::right);
    std::vector<bool> hovers;
    int clicks = 0;
    view->onHoverChange = [&](bool on) { hovers.push_back(on); };
    view->onClick = [&] { ++clicks; };
    auto panel = OverlayPanel<EdgeArrowView>::create(view, platform::WindowLevel::status, false, false);
    // The panel is placed from the bottom edge, the pointer below from the top. The same numbers
    // serve for both because the panel is centred in the height of 900: 900 - 470 = 430.
    panel->setFrame(Rect(1390, 430, 40, 40));  // bottom-left origin: global y 430 ... 470
    panel->setVisible(true, 0);
    world.runUntilIdle();
    // A precondition for the rest: in an active program the clicks would prove nothing about an
    // inactive one.
    ASSERT_FALSE(platform::Application::shared().isActive());

    world.input().movePointer(Point{1410, 450});
    world.runUntilIdle();
    world.input().click(Point{1410, 450});
    world.runUntilIdle();
    // The second click is 2 points away and still inside the panel. It must count as a click of
    // its own but not report the hover again, so just one true is expected before the pointer
    // leaves.
    world.input().click(Point{1412, 452});
    world.runUntilIdle();
    world.input().movePointer(Point{700, 450});
    world.runUntilIdle();
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(view->isHovered());
}

// ---- tab bars ----------------------------------------------------------------------------------

std::vector<WindowLabel> tabs(int n, std::int32_t pid) {
    std::vector<WindowLabel> out;
    // Windows are numbered from 101, so tab i belongs to window 100 + i. The selections and tags
    // in the tests below are these window numbers, not positions in the row.
    for (int i = 1; i <= n; ++i) out.push_back(WindowLabel{pid, "Tab " + std::to_string(i), "Editor", static_cast<std::uint32_t>(100 + i)});
    return out;
}

TEST_F(OverlayViewsTest, TabsShareTheBarDownToNinetySixPointsThenTheRowScrolls) {
    auto one = ColumnTabBarView::create(Rect(0, 0, 600, 28));
    // The update makes the buttons; their frames are read only after the layout. A single tab has
    // the full 600 points as its slot, and its button keeps 5 points free at either end.
    one->update(tabs(1, editor), 101);
    one->layoutSubtreeIfNeeded();
    ASSERT_EQ(one->buttons().size(), 1u);
    EXPECT_EQ(one->buttons()[0]->frame(), Rect(5, 0, 590, 28));
    EXPECT_EQ(one->row()->frame().width(), 600);

    auto ten = ColumnTabBarView::create(Rect(0, 0, 600, 28));
    ten->update(tabs(10, editor), 110);  // the last tab, beyond the visible part
    EXPECT_TRUE(ten->revealSelection());
    ten->layoutSubtreeIfNeeded();
    // An even share would be 600 / 10 = 60 points, below the minimum of 96. The row therefore
    // grows to 10 * 96 = 960 and is wider than the bar.
    EXPECT_EQ(ten->row()->frame().width(), 960);
    EXPECT_EQ(ten->buttons()[3]->frame(), Rect(3 * 96 + 5, 0, 86, 28));
    // The last button spans 9 * 96 + 5 = 869 to 955. With 600 points visible, the visible part
    // must begin at 355 or later to show it whole.
    const Rect shown = ten->scroller()->documentVisibleRect();
    EXPECT_LE(shown.minX(), ten->buttons()[9]->frame().minX());
    EXPECT_GE(shown.maxX(), ten->buttons()[9]->frame().maxX());
    EXPECT_FALSE(ten->revealSelection()) << "revealed once";

    // A selection that no tab has stays pending.
    ten->update(tabs(10, editor), 999);
    ten->layoutSubtreeIfNeeded();
    EXPECT_TRUE(ten->revealSelection());
}

TEST_F(OverlayViewsTest, ATabButtonShowsIconTitleOrApplicationAndItsTooltip) {
    auto bar = ColumnTabBarView::create(Rect(0, 0, 600, 28));
    std::vector<WindowLabel> labels = tabs(2, editor);
    // An empty title makes the button fall back to the application's name, for its tooltip and
    // accessibility label too.
    labels[1].title.clear();
    labels[1].pid = 0;  // not tracked: no icon
    bar->update(labels, 101);
    const auto& b = bar->buttons();
    EXPECT_EQ(b[0]->title(), "Tab 1");
    EXPECT_EQ(b[1]->title(), "Editor");
    EXPECT_EQ(b[1]->toolTip(), "Editor");
    EXPECT_EQ(b[1]->accessibilityLabel(), "Editor");
    // The tag carries the window number, which ties a button to its window without regard to its
    // place in the row.
    EXPECT_EQ(b[0]->tag(), 101);
    ASSERT_TRUE(b[0]->image());
    EXPECT_EQ(b[0]->image()->size(), (platform::Size{16, 16}));
    EXPECT_FALSE(b[1]->image());
    EXPECT_EQ(b[0]->font, platform::Font::system(11));
    EXPECT_EQ(b[0]->buttonType, platform::Button::Type::toggle);
    EXPECT_FALSE(b[0]->isBordered);
}

TEST_F(OverlayViewsTest, AClickReportsTheTabAndOnlyTheOwnerMovesTheSelection) {
    auto bar = ColumnTabBarView::create(Rect(0, 0, 600, 28));
    std::vector<std::uint32_t> reported;
    bar->onSelect = [&](std::uint32_t w) { reported.push_back(w); };
    bar->update(tabs(3, editor), 101);
    // A copy of the list, not a reference to the bar's own. It keeps the first buttons alive and
    // comparable after the bar has replaced them.
    const auto buttons = bar->buttons();
    buttons[2]->performClick();
    EXPECT_EQ(reported, std::vector<std::uint32_t>{103});
    // A toggle button flips its own state when clicked. The bar must not let that stand: the
    // selection stays on 101 until its owner passes another one to update().
    EXPECT_EQ(buttons[0]->state(), platform::Button::State::on);
    EXPECT_EQ(buttons[2]->state(), platform::Button::State::off);

    bar->update(tabs(3, editor), 103);
    EXPECT_EQ(bar->buttons(), buttons) << "the same tabs keep their buttons";
    EXPECT_EQ(buttons[0]->state(), platform::Button::State::off);
    EXPECT_EQ(buttons[2]->state(), platform::Button::State::on);

    auto reordered = tabs(3, editor);
    // The windows are the same three, now in the order 103, 102, 101. A change of order alone is
    // enough for the buttons to be made anew.
    std::swap(reordered[0], reordered[2]);
    bar->update(reordered, 103);
    ASSERT_EQ(bar->buttons().size(), 3u);
    EXPECT_NE(bar->buttons()[0], buttons[0]) << "new tabs, new buttons";
    EXPECT_EQ(bar->buttons()[0]->tag(), 103);
    EXPECT_EQ(bar->buttons()[0]->state(), platform::Button::State::on);
    EXPECT_FALSE(buttons[0]->superview()) << "the old buttons left the row";
}

TEST_F(OverlayViewsTest, TheBarAndItsSelectedTabDrawInTheLook) {
    auto bar = ColumnTabBarView::create(Rect(0, 0, 600, 28));
    bar->update(tabs(2, editor), 102);
    for (const auto& look : {kLight, kDark}) {
        const auto fills = drawn(*bar, look).ops(DrawOp::Kind::fill);
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[0].color, look.color(SystemColor::windowBackground));
        EXPECT_EQ(fills[1].path.shapeRect(), Rect(0, 0, 600, 1));
        EXPECT_EQ(fills[1].color, look.color(SystemColor::separator));

        auto& selected = *bar->buttons()[1];
        // No layout has run in this test, so the button gets its frame by hand. The highlight is
        // inset by 2 points on each side: 286 by 24 out of 290 by 28.
        selected.setFrame(Rect(0, 0, 290, 28));
        const auto tabFills = drawn(selected, look).ops(DrawOp::Kind::fill);
        ASSERT_FALSE(tabFills.empty());
        EXPECT_EQ(tabFills[0].path, platform::Path::roundedRect(Rect(2, 2, 286, 24), 5));
        EXPECT_EQ(tabFills[0].color, look.color(SystemColor::accent).withAlpha(0.2));
        auto& other = *bar->buttons()[0];
        other.setFrame(Rect(0, 0, 290, 28));
        // An unselected tab may draw other fills or none at all. What it must not have is the tint
        // of the selected one.
        for (const auto& op : drawn(other, look).ops(DrawOp::Kind::fill)) {
            EXPECT_NE(op.color, look.color(SystemColor::accent).withAlpha(0.2));
        }
    }
}

}  // namespace
}  // namespace sliverine
