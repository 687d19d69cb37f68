// The program's windows, panels, views, menus, status item, alerts and open panels on the
// simulated desktop, driven by the simulated person.

#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "support/ScratchFolder.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/ApplicationIcon.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/console/ConsoleText.hpp"
#include "platform/appkit/ScrollView.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/VisualEffectView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/DisplayList.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

namespace {

// %g prints whole coordinates without decimals, so a point at 10 and 80 becomes "10,80". The
// expected logs below are spelled that way, and changing the format would break their comparisons.
std::string at(Point p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g,%g", p.x, p.y);
    return buf;
}

// A view that writes down what happens to it, in its own coordinates.
class Probe : public View {
public:
    using View::View;
    // One list for all kinds of events, so a test compares their order as well as their content.
    // Tests clear it between steps to look at one step alone.
    std::vector<std::string> log;
    // Decides whether a click that arrives while the program is inactive is taken by this view. It
    // starts false, so tests that expect clicks either activate the program first or set it to
    // true.
    bool takesFirstMouse = false;
    // Chooses the corner y is measured from, and tests may change it halfway. In a panel 100
    // points high, a click 10 points below the top edge logs y as 90 when false and 10 when true.
    bool flipped = false;

    bool isFlipped() const override { return flipped; }
    bool acceptsFirstMouse(const UIEvent&) override { return takesFirstMouse; }
    // The event carries window coordinates. Converting them first makes the log independent of
    // where the panel stands and of any superview between the probe and the window.
    void mouseDown(const UIEvent& e) override { log.push_back("down " + at(convertFromWindow(e.locationInWindow))); }
    void mouseDragged(const UIEvent& e) override { log.push_back("drag " + at(convertFromWindow(e.locationInWindow))); }
    void mouseUp(const UIEvent& e) override { log.push_back("up " + at(convertFromWindow(e.locationInWindow))); }
    void mouseEntered(const UIEvent&) override { log.push_back("entered"); }
    void mouseExited(const UIEvent&) override { log.push_back("exited"); }
    void mouseMoved(const UIEvent& e) override { log.push_back("moved " + at(convertFromWindow(e.locationInWindow))); }
    // Keeps the horizontal delta alone, cut towards zero by the cast, so a delta of -2.7 is logged
    // as -2.
    void scrollWheel(const UIEvent& e) override { log.push_back("scroll " + std::to_string(static_cast<int>(e.scrollingDeltaX))); }
    void keyDown(const UIEvent& e) override { log.push_back("key " + std::to_string(e.keyCode)); }
    // Lets makeFirstResponder() put the probe in the keyboard's path, which the tests that count
    // key entries depend on.
    bool acceptsFirstResponder() const override { return true; }
};

// Writes key, resign and close notices into one list together with the window's title, so a test
// can check their order, for example that the close notice comes before the loss of key status.
struct KeyLog : WindowDelegate {
    std::vector<std::string> events;
    void windowDidBecomeKey(Window& w) override { events.push_back("key " + w.title()); }
    void windowDidResignKey(Window& w) override { events.push_back("resign " + w.title()); }
    void windowWillClose(Window& w) override { events.push_back("close " + w.title()); }
};

// Gives each test a fresh simulated world with one 1440 by 900 display at the origin and a running
// application called Notes. The helpers send input as the person would and then drain the main
// queue, so a test can check results straight after calling them.
class AppKitTest : public ::testing::Test {
protected:
    sim::World world;
    // Bound to the world above, so it has to stay declared after it: members are initialized in
    // the order of their declaration.
    sim::Desktop& desktop = world.desktop();
    sim::DisplayID display = 0;
    sim::Pid notes = 0;
    // The display's height, needed to turn y between the window server's space, measured down from
    // the top-left corner, and screen frames, measured up from the bottom-left. A panel 50 high at
    // y 100 from the top gets a screen frame at 900 - 100 - 50 = 750.
    static constexpr double kHeight = 900;

    AppKitTest() {
        sim::DisplaySpec d;
        d.frame = Rect(0, 0, 1440, kHeight);
        d.name = "Built-in Display";
        display = *desktop.addDisplay(d);
        sim::ApplicationSpec a;
        a.name = "Notes";
        a.bundleIdentifier = "org.example.Notes";
        notes = *desktop.launch(a);
        // Lets everything that adding the display and launching Notes put on the queue run before
        // the test body starts, so it doesn't mix with the events under test.
        world.runUntilIdle();
    }

    // A borderless panel at a global (top-left) rectangle with a probe filling it.
    std::pair<std::shared_ptr<Panel>, std::shared_ptr<Probe>> panelAt(Rect global, std::int32_t level = WindowLevel::status) {
        auto panel = std::make_shared<Panel>(global.flipped(kHeight), StyleMask::borderless | StyleMask::nonactivatingPanel);
        panel->setLevel(level);
        auto probe = std::make_shared<Probe>();
        panel->setContentView(probe);
        return {panel, probe};
    }

    // Gives the visible windows from front to back, leaving out those of the system process such
    // as the menu bar. Row counts and positions in the tests therefore cover just the program's
    // own windows and those of the launched applications.
    std::vector<sim::WindowListRow> onScreen() {
        sim::WindowListQuery q;
        q.onScreenOnly = true;
        q.excludeDesktopElements = true;
        std::vector<sim::WindowListRow> out;
        for (auto& r : desktop.windowList(q)) {
            if (r.pid != desktop.systemProcess()) out.push_back(r);
        }
        return out;
    }

    // The frame is in the window server's top-left space, unlike the frames of the program's own
    // windows, so it is passed on without flipping. A newly opened window comes in front of the
    // earlier ones at its level.
    sim::WindowNumber openNotesWindow(Rect frame, std::string title = "Draft") {
        sim::WindowSpec w;
        w.frame = frame;
        w.title = title;
        return *desktop.openWindow(notes, w);
    }

    // The person's input reaches the program on the main queue.
    void click(Point p) {
        world.input().click(p);
        // The press and release are still queued at this point. Without this turn of the queue the
        // expectations after a click would look at the views before they had heard of it.
        world.runUntilIdle();
    }
    void move(Point p) {
        world.input().movePointer(p);
        world.runUntilIdle();
    }
    // Presses without releasing, so a test can move the pointer in between and so make a drag. It
    // has to be paired with up(), or the press carries on into the next step.
    void down() {
        world.input().mouseDown();
        world.runUntilIdle();
    }
    void up() {
        world.input().mouseUp();
        world.runUntilIdle();
    }
    void key(std::uint16_t code, std::uint64_t flags = 0) {
        world.input().pressKey(code, flags);
        world.runUntilIdle();
    }
    // The wheel acts where the pointer stands, so a test has to move the pointer over the view
    // first.
    void scroll(const sim::InputDevices::Scroll& s) {
        world.input().scroll(s);
        world.runUntilIdle();
    }

    // Searches from the newest delivery backwards, so the answer is about the latest event of that
    // type. A type that was not delivered at all also gives suppressed, so ask about an event that
    // has just been sent.
    sim::InputDevices::Delivery::To lastDeliveryOf(EventType type) {
        auto all = world.input().deliveries();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->event.type() == type) return it->to;
        }
        return sim::InputDevices::Delivery::To::suppressed;
    }
};

}  // namespace

TEST_F(AppKitTest, PanelsAreListedUnderTheProgramsProcessInTheirOrder) {
    // The rectangle is given from the top left, flipped to a screen frame with y 750 for the
    // panel, and expected back in the window list at y 100. The check on the bounds below
    // therefore covers the whole round trip.
    auto [panel, probe] = panelAt(Rect(100, 100, 200, 50), WindowLevel::floating);
    panel->setAlphaValue(0.5);
    EXPECT_TRUE(onScreen().empty()) << "a panel is not on screen until it is ordered in";
    panel->orderFront();
    auto rows = onScreen();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, panel->windowNumber());
    EXPECT_EQ(rows[0].pid, desktop.ownProcess());
    EXPECT_EQ(rows[0].layer, WindowLevel::floating);
    EXPECT_EQ(rows[0].bounds, Rect(100, 100, 200, 50)) << "screen frames are turned into the window server's space";
    EXPECT_EQ(rows[0].alpha, 0.5);

    // A level-0 panel ordered directly above, then below, another application's window.
    const auto draft = openNotesWindow(Rect(50, 60, 600, 400));
    // Opened after the draft and therefore in front of it, which gives the starting order of
    // other, then draft.
    const auto other = openNotesWindow(Rect(80, 90, 600, 400), "Other");
    // Surrounds the draft's frame by 5 points on every side, as a border drawn around another
    // application's window would: 45 is 50 - 5, and 610 is 600 + 2 * 5.
    auto [border, unused] = panelAt(Rect(45, 55, 610, 410), WindowLevel::normal);
    border->order(WindowOrderingMode::above, draft);
    auto order = [&] {
        // Keeps layer 0 alone, because the floating panel is still on screen and would otherwise
        // head every list.
        std::vector<std::uint32_t> v;
        for (auto& r : onScreen())
            if (r.layer == 0) v.push_back(r.number);
        return v;
    };
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{other, border->windowNumber(), draft}));
    // Directly below the front window is the place the border already has, directly above the
    // draft. The same order is expected again, which shows that the call is relative to the named
    // window and doesn't send the panel to the back.
    border->order(WindowOrderingMode::below, other);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{other, border->windowNumber(), draft}));
    border->order(WindowOrderingMode::below, draft);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{other, draft, border->windowNumber()}));

    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
    // The draft, the other window and the border remain. The floating panel was the fourth.
    EXPECT_EQ(onScreen().size(), 3u);
    // Taken before the reset, since the panel can't be asked for its number afterwards.
    const auto number = border->windowNumber();
    border.reset();
    EXPECT_FALSE(desktop.ownWindow(number)) << "a dropped panel leaves the window list";
}

TEST_F(AppKitTest, PointerEventsGoToTheTopmostPanelThatAcceptsThem) {
    // The probes don't take first clicks, so the program has to be active before the clicks below.
    // Otherwise the probes' logs would stay empty for a reason that has nothing to do with
    // stacking.
    desktop.activate(desktop.ownProcess());
    world.runUntilIdle();
    auto [lower, lowerProbe] = panelAt(Rect(100, 100, 200, 100));
    auto [upper, upperProbe] = panelAt(Rect(150, 100, 200, 100));
    lower->orderFront();
    // Both panels have the same level, so the one ordered in last is on top. They overlap between
    // x 150 and 300, where the test clicks.
    upper->orderFront();

    // For the upper panel the point is 160 - 150 = 10 from the left and 20 below the top, so 80 up
    // from the bottom. For the lower panel x is 60 and y is the same, which tells the two probes'
    // entries apart.
    click(Point{160, 120});
    EXPECT_EQ(upperProbe->log, (std::vector<std::string>{"down 10,80", "up 10,80"})) << "y grows upwards in a view that is not flipped";
    EXPECT_TRUE(lowerProbe->log.empty());
    EXPECT_EQ(lastDeliveryOf(EventType::leftMouseDown), sim::InputDevices::Delivery::To::ownPanel);

    // A click-through panel lets the click reach the one below.
    upper->setIgnoresMouseEvents(true);
    upperProbe->log.clear();
    click(Point{160, 120});
    EXPECT_TRUE(upperProbe->log.empty());
    EXPECT_EQ(lowerProbe->log, (std::vector<std::string>{"down 60,80", "up 60,80"}));
    // Event taps see the window that can take the click.
    const auto all = world.input().deliveries();
    // The last delivery is the release that ends the click. Its field names the lower panel's
    // window because the upper one, though in front, lets pointer events through.
    EXPECT_EQ(all.back().event.integerValueField(EventField::windowThatCanHandleEvent), lower->windowNumber());

    // Another application's window in front of a panel gets the click.
    lowerProbe->log.clear();
    // At its old status level the panel would stay above any application window. Moved to the
    // normal level, it can be covered by the Notes window opened next.
    lower->setLevel(WindowLevel::normal);
    openNotesWindow(Rect(0, 0, 400, 400));
    // Lies inside both the lower panel and the new Notes window, but left of the upper panel,
    // which starts at x 150, so the upper panel plays no part in the result.
    click(Point{120, 120});
    EXPECT_TRUE(lowerProbe->log.empty());
    EXPECT_EQ(lastDeliveryOf(EventType::leftMouseDown), sim::InputDevices::Delivery::To::application);

    EXPECT_EQ(desktop.frontmost(), notes) << "the click brought Notes forward";

    // Drags and the release go to the view that took the press, wherever the pointer is.
    desktop.activate(desktop.ownProcess());
    // The click on Notes made the program inactive, so it is brought forward again before the
    // press. The upper probe would refuse a first click.
    world.runUntilIdle();
    upper->setIgnoresMouseEvents(false);
    // From here on y counts from the top: the press at 160,110 becomes 10,10. The drag to 600,500
    // becomes 450,400, far outside the 200 by 100 view and still logged by it.
    upperProbe->flipped = true;
    // Placing the pointer leaves nothing in the log, as the probe has no tracking area. The list
    // below therefore starts with the press.
    move(Point{160, 110});
    down();
    move(Point{600, 500});
    up();
    EXPECT_EQ(upperProbe->log, (std::vector<std::string>{"down 10,10", "drag 450,400", "up 450,400"}));
}

TEST_F(AppKitTest, AnInactiveProgramTakesOnlyFirstClicksThatViewsAccept) {
    desktop.activate(notes);
    world.runUntilIdle();
    // The premise of the test. In an active program the first click would be taken and the empty
    // log below would mean nothing.
    ASSERT_FALSE(Application::shared().isActive());
    auto [panel, probe] = panelAt(Rect(100, 100, 200, 100));
    panel->orderFront();
    click(Point{110, 110});
    EXPECT_TRUE(probe->log.empty()) << "the click only reaches the program";
    probe->takesFirstMouse = true;
    click(Point{110, 110});
    // The press is 10 points from the left and 10 below the top of a panel 100 high, hence 90
    // upwards. Only the first entry matters here; the release follows it.
    EXPECT_EQ(probe->log.front(), "down 10,90");
    EXPECT_FALSE(Application::shared().isActive()) << "a non-activating panel leaves the other application in front";
    EXPECT_EQ(desktop.frontmost(), notes);
}

TEST_F(AppKitTest, TrackingAreasReportEntryMovementAndExit) {
    auto [panel, probe] = panelAt(Rect(100, 100, 200, 100));
    // The probe isn't flipped, so this frame covers 120 to 170 across and 130 to 180 down in
    // global points: the lower edge is 200 - 20 = 180. The moves below are chosen against these
    // limits.
    auto area = std::make_shared<Probe>(Rect(20, 20, 50, 50));
    probe->addSubview(area);
    // The rectangle is left empty because inVisibleRect makes the area follow whatever part of its
    // view can be seen. With activeAlways the reports don't depend on whether the program is
    // active, which this test doesn't arrange.
    area->addTrackingArea(std::make_shared<TrackingArea>(
        Rect{}, TrackingArea::mouseEnteredAndExited | TrackingArea::mouseMoved | TrackingArea::activeAlways | TrackingArea::inVisibleRect,
        area));
    panel->orderFront();

    move(Point{50, 50});  // outside the panel
    // One move into the area gives two entries, first the entry and then the movement. The point
    // 130,150 is 10 from the area's left edge and 180 - 150 = 30 above its lower edge.
    move(Point{130, 150});
    move(Point{140, 140});
    move(Point{190, 150});  // outside the area, inside the panel
    move(Point{130, 150});
    // Taking the panel away under a resting pointer counts as leaving. This and the next move
    // together add one last exit and no movement.
    panel->orderOut();
    move(Point{131, 150});
    EXPECT_EQ(area->log, (std::vector<std::string>{"entered", "moved 10,30", "moved 20,40", "exited", "entered", "moved 10,30", "exited"}));

    // An area outside the view's visible part does not report there.
    area->log.clear();
    // The pointer still rests at 131,150, over the area's old place. The list expected below
    // begins with a single entry, so neither ordering in nor moving the frame under a still
    // pointer may report anything on its own.
    panel->orderFront();
    // The frame reaches from 180 to 230 in a content view 200 wide, so globally 280 to 300 is
    // visible. At 295 the pointer is 15 points inside; at 305 it is still within the frame but
    // past the visible part, and the exit comes.
    area->setFrame(Rect(180, 20, 50, 50));  // half outside the panel's content
    move(Point{295, 150});
    move(Point{305, 150});
    EXPECT_EQ(area->log, (std::vector<std::string>{"entered", "moved 15,30", "exited"}));
}

namespace {
// Fills a panel of 100 by 50 with two cursor rectangles side by side and counts how often it is
// asked for them, which tells a rebuild from a reuse.
class Blocks : public View {
public:
    using View::View;
    int resets = 0;
    bool isFlipped() const override { return true; }
    void resetCursorRects() override {
        ++resets;
        addCursorRect(Rect(0, 0, 50, 50), Cursor::openHand);
        addCursorRect(Rect(50, 0, 50, 50), Cursor::pointingHand);
    }
};
}  // namespace

TEST_F(AppKitTest, CursorRectanglesAndThePushedCursor) {
    auto panel = std::make_shared<Panel>(Rect(100, 100, 100, 50).flipped(kHeight), StyleMask::borderless);
    auto blocks = std::make_shared<Blocks>();
    panel->setContentView(blocks);
    panel->setLevel(WindowLevel::status);
    panel->orderFront();
    move(Point{110, 110});
    EXPECT_EQ(currentCursor(), Cursor::openHand);
    // 60 points from the panel's left edge, so in the second rectangle, which begins at 50.
    move(Point{160, 110});
    EXPECT_EQ(currentCursor(), Cursor::pointingHand);
    EXPECT_EQ(blocks->resets, 1) << "cursor rectangles are rebuilt only when they are invalid";
    pushCursor(Cursor::closedHand);
    move(Point{110, 110});
    EXPECT_EQ(currentCursor(), Cursor::closedHand) << "a pushed cursor wins over the rectangles";
    popCursor();
    // One pop more than there were pushes. The stack has to stay at depth 0, or a later push and
    // pop would not balance.
    popCursor();  // harmless
    EXPECT_EQ(cursorStackDepth(), 0);
    // The pointer hasn't moved since the pushed cursor was tested. It is still 10 points into the
    // panel, so dropping the pushed cursor brings back the one of the first rectangle.
    EXPECT_EQ(currentCursor(), Cursor::openHand);
    // Marks the rectangles as out of date. Leaving the panel and coming back then costs one
    // rebuild in total, which the count of 2 below checks.
    panel->invalidateCursorRects(blocks.get());
    move(Point{400, 400});
    EXPECT_EQ(currentCursor(), Cursor::arrow);
    move(Point{111, 110});
    EXPECT_EQ(blocks->resets, 2);
}

namespace {
// Lets a row of content scroll sideways and holds it at the top, even when the document is higher
// than the clip view.
class RowClip : public ClipView {
public:
    using ClipView::ClipView;
    Rect constrainBoundsRect(const Rect& proposed) const override {
        // The base class limits the rectangle to the document first, and y is then fixed at 0.
        // Without this call x would have no limits either.
        Rect r = ClipView::constrainBoundsRect(proposed);
        return Rect(r.minX(), 0, r.width(), r.height());
    }
};
}  // namespace

TEST_F(AppKitTest, ScrollViewsScrollTheirClipViewWithTheWheel) {
    auto panel = std::make_shared<Panel>(Rect(100, 100, 200, 60).flipped(kHeight), StyleMask::borderless);
    panel->setLevel(WindowLevel::status);
    auto root = std::make_shared<View>();
    panel->setContentView(root);
    auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 200, 60));
    scroll->setContentView(std::make_shared<RowClip>());
    // The row is 450 wide in a clip view of 200, so x can run from 0 to 250. It is also 20 points
    // higher than the clip view, so y stays at 0 only because RowClip holds it there.
    auto row = std::make_shared<View>(Rect(0, 0, 450, 80));
    scroll->setDocumentView(row);
    root->addSubview(scroll);
    panel->orderFront();

    // A wheel movement, whether it is in points (precise) or in lines, and the x origin expected
    // afterwards. The cases build on each other: 0 + 30 = 30, then two lines of 10 points make 50,
    // then 1050 is held at 250, and the way back is held at 0.
    struct Case {
        double dx;
        bool precise;
        double expectX;
    };
    // A line-based wheel moves 10 points a line; the content never leaves its range.
    for (Case c : {Case{-30, true, 30}, Case{-2, false, 50}, Case{-1000, true, 250}, Case{1000, false, 0}}) {
        sim::InputDevices::Scroll s;
        s.deltaX = c.dx;
        s.continuous = c.precise;
        move(Point{150, 120});
        // The local scroll view has the same name as the fixture's method and hides it, so the
        // call needs this.
        this->scroll(s);
        EXPECT_EQ(scroll->contentView()->bounds().origin, (Point{c.expectX, 0})) << c.dx;
    }
    // One notice for each of the four wheel movements, each of which changed the position.
    EXPECT_EQ(scroll->reflectCount(), 4);
    // A subview scrolled into view moves the row only as far as needed.
    auto icon = std::make_shared<View>(Rect(300, 10, 40, 40));
    // The icon covers 300 to 340 in the row while 0 to 200 is in view. Bringing its right edge
    // into view takes 340 - 200 = 140, the smallest move that shows it whole. The second request
    // finds it visible and answers false.
    row->addSubview(icon);
    EXPECT_TRUE(icon->scrollRectToVisible(icon->bounds()));
    EXPECT_EQ(scroll->documentVisibleRect().minX(), 140);
    EXPECT_FALSE(icon->scrollRectToVisible(icon->bounds()));
}

TEST_F(AppKitTest, FadesRunOnVirtualTimeAndCompleteInOrder) {
    auto [panel, probe] = panelAt(Rect(100, 100, 200, 100));
    panel->setAlphaValue(0);
    panel->orderFront();
    std::vector<std::string> done;
    // The callback names the end value, and the fade runs while the world's clock is advanced. The
    // tolerance at half time leaves room for a curve that isn't linear.
    runAnimationGroup(0.2, [&](AnimationGroup& g) { g.animateAlpha(panel, 1); }, [&] { done.push_back("shown"); });
    world.advance(0.1);
    EXPECT_NEAR(panel->alphaValue(), 0.5, 0.1);
    // The fade has to pass through the window itself. An alpha kept only in the panel object would
    // leave the window list and the screen images behind.
    EXPECT_NEAR(desktop.ownWindow(panel->windowNumber())->alpha, panel->alphaValue(), 1e-9) << "the window server sees the fade";
    EXPECT_TRUE(done.empty());
    world.advance(0.1);
    EXPECT_EQ(panel->alphaValue(), 1);
    EXPECT_EQ(done, std::vector<std::string>{"shown"});

    // A hide, then a show before the hide ends: the show takes over, the hide's completion
    // still comes at its time, and the panel ends visible.
    bool targetVisible = false;
    runAnimationGroup(0.18, [&](AnimationGroup& g) { g.animateAlpha(panel, 0); }, [&] {
        // Time line from here: the hide ends at 0.18, the show starts at 0.09 and ends at 0.27. At
        // 0.18 this completion therefore runs in the middle of the show.
        done.push_back("hidden");
        // The completion of a hide that was overtaken still runs, so it has to ask what is wanted
        // now. Without the flag it would take the panel away while it is fading in.
        if (!targetVisible) panel->orderOut();
    });
    world.advance(0.09);
    // Has to be set before the hide's completion runs, which happens in the next advance.
    targetVisible = true;
    runAnimationGroup(0.18, [&](AnimationGroup& g) { g.animateAlpha(panel, 1); }, [&] { done.push_back("shown"); });
    world.advance(0.09);
    EXPECT_EQ(done.back(), "hidden");
    EXPECT_TRUE(panel->isVisible());
    world.advance(0.2);
    EXPECT_EQ(done.back(), "shown");
    EXPECT_EQ(panel->alphaValue(), 1);

    // A zero-length group applies at once and completes on the next turn of the main queue.
    runAnimationGroup(0, [&](AnimationGroup& g) { g.animateAlpha(panel, 0); }, [&] { done.push_back("instant"); });
    // The value is there before the queue has turned, while the completion is still to come. Code
    // that starts a zero-length group may therefore finish its own work before the completion
    // runs.
    EXPECT_EQ(panel->alphaValue(), 0);
    EXPECT_NE(done.back(), "instant");
    world.runUntilIdle();
    EXPECT_EQ(done.back(), "instant");
}

namespace {
// Gives the same answer for every item it is asked about, so one flag switches its targets on and
// off.
struct Updater : MenuItemValidator {
    bool canCheck = false;
    bool validateMenuItem(const MenuItem&) override { return canCheck; }
};
// Builds the menu anew on each request, the way a menu showing changing state does. The counter
// shows how often the menu asked.
struct Rebuilder : MenuDelegate {
    int builds = 0;
    // Has to be set before an item is chosen, and the list has to outlive the menu, because the
    // actions write through this pointer without testing it.
    std::vector<std::string>* log = nullptr;
    void menuNeedsUpdate(Menu& m) override {
        ++builds;
        // The same menu is filled again whenever it opens. Without emptying it first the items
        // would pile up, one set for each opening.
        m.removeAllItems();
        m.addItem(MenuItem::make("Paused"));
        m.addItem(MenuItem::separator());
        m.addItem(MenuItem::make("Re-tile Windows", [this](MenuItem&) { log->push_back("retile"); }));
        auto quit = MenuItem::make("Quit Sliverine", [this](MenuItem&) { log->push_back("quit"); }, "q");
        m.addItem(quit);
        // Has the same title as the first item of its own submenu. The test chooses "Workspace 2",
        // which occurs once and so can mean only the submenu's item.
        auto ws = MenuItem::make("Workspace 1");
        auto sub = Menu::make();
        for (int i = 1; i <= 3; ++i) {
            // The action reads the number from the tag of the item it is handed, so the same
            // callback serves all three items and "Workspace 2" logs "ws 2".
            auto item = MenuItem::make("Workspace " + std::to_string(i), [this](MenuItem& it) { log->push_back("ws " + std::to_string(it.tag())); });
            item->setTag(i);
            sub->addItem(item);
        }
        ws->setSubmenu(sub);
        m.addItem(ws);
    }
};
// A responder that knows one action. Copy becomes enabled while it is first responder and Paste
// stays disabled, so the two outcomes can be told apart.
class Editor : public View {
public:
    bool acceptsFirstResponder() const override { return true; }
    bool respondsToAction(const std::string& a) const override { return a == "copy:"; }
    bool performAction(const std::string& a) override {
        performed.push_back(a);
        return true;
    }
    std::vector<std::string> performed;
};
}  // namespace

TEST_F(AppKitTest, MenusAreRebuiltAndValidatedWhenTheyOpen) {
    std::vector<std::string> log;
    auto menu = Menu::make();
    auto rebuild = std::make_shared<Rebuilder>();
    rebuild->log = &log;
    menu->setDelegate(rebuild);
    // Opening asks the delegate to fill the menu and then settles which items are enabled, so the
    // titles and flags below belong to the freshly built items.
    menu->open();
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(rebuild->builds, 1);
    EXPECT_EQ(menu->itemTitles(), (std::vector<std::string>{"Paused", "-", "Re-tile Windows", "Quit Sliverine", "Workspace 1"}));
    EXPECT_FALSE(menu->item("Paused")->isEnabled()) << "an item without an action is disabled";
    EXPECT_TRUE(menu->item("Re-tile Windows")->isEnabled());
    // Choosing a disabled item fails and leaves the menu open, so the person can still pick
    // another one. A successful choice closes it.
    EXPECT_FALSE(menu->choose("Paused"));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->choose("Workspace 2")) << "items of a submenu can be chosen";
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(log, std::vector<std::string>{"ws 2"});

    // Targets and the responder chain decide under automatic enabling; without it the flags stand.
    auto updater = std::make_shared<Updater>();
    auto main = Menu::make();
    auto check = MenuItem::make("Check for Updates…", [&](MenuItem&) { log.push_back("check"); });
    check->setTarget(updater);
    auto copy = MenuItem::make("Copy", {}, "c");
    // The item has no action of its own, just the name of one. Whether it is enabled depends on
    // whether some responder of the key window answers to that name.
    copy->setResponderAction("copy:");
    auto paste = MenuItem::make("Paste", {}, "v");
    paste->setResponderAction("paste:");
    main->addItem(check);
    main->addItem(copy);
    main->addItem(paste);
    // Brings the enabled flags up to date without opening the menu. After each change of the
    // validator or the first responder it has to be called again before the flags are read.
    main->update();
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(copy->isEnabled()) << "no key window, no responder";
    updater->canCheck = true;
    auto window = std::make_shared<Window>(Rect(200, 200, 400, 300), StyleMask::titled);
    auto editor = std::make_shared<Editor>();
    window->setContentView(editor);
    window->makeKeyAndOrderFront();
    // The chain starts at the first responder, so the editor has to be in that place for "copy:"
    // to be found.
    window->makeFirstResponder(editor);
    main->update();
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_TRUE(main->performKeyEquivalent("c", ModifierFlag::command));
    EXPECT_EQ(editor->performed, std::vector<std::string>{"copy:"});
    // The modifiers have to match exactly: Shift added to Command makes it another key equivalent,
    // and the item isn't chosen.
    EXPECT_FALSE(main->performKeyEquivalent("c", ModifierFlag::command | ModifierFlag::shift));
    // With automatic enabling off, update() leaves the flag alone. Paste stays enabled although no
    // responder answers to its action.
    main->autoenablesItems = false;
    paste->setEnabled(true);
    main->update();
    EXPECT_TRUE(paste->isEnabled());
}

TEST_F(AppKitTest, TheStatusItemOpensItsMenuWhenThePersonClicksIt) {
    std::vector<std::string> log;
    auto item = StatusBar::system().statusItem(squareStatusItemLength);
    item->button()->setImage(Image::symbol("rectangle.split.3x1")->asTemplate(true));
    item->button()->setToolTip("Sliverine — Paused");
    auto menu = Menu::make();
    menu->autoenablesItems = false;
    auto rebuild = std::make_shared<Rebuilder>();
    rebuild->log = &log;
    menu->setDelegate(rebuild);
    item->setMenu(menu);

    // The frame is in the window server's space, so y 0 is the top of the display. The item ends 8
    // points before the right edge of the 1440 point wide display.
    const Rect f = item->frameOnScreen();
    EXPECT_EQ(f.height(), StatusBar::thickness);
    EXPECT_EQ(f.minY(), 0);
    EXPECT_EQ(f.maxX(), 1440 - 8);
    item->setLength(variableStatusItemLength);
    item->button()->setTitle("3");
    // The frame is read after an explicit relayout, so the check doesn't depend on when a new
    // length or title is taken into account.
    StatusBar::system().relayout();
    EXPECT_GT(item->frameOnScreen().width(), StatusBar::thickness) << "a variable item fits its image and title";

    click(item->frameOnScreen().center());
    ASSERT_TRUE(menu->isOpen());
    // The item sits next to the right edge, and a menu starting at its left side would reach past
    // 1440. Its right edge is therefore expected exactly on the display's.
    EXPECT_EQ(menu->frameOnScreen().maxX(), 1440) << "opened at the item near the edge, the menu moves left to stay on the display";
    EXPECT_EQ(menu->frameOnScreen().minY(), StatusBar::thickness);
    // The open menu is a pop-up-menu-level window of the program; a click on a row chooses it.
    bool listed = false;
    for (auto& r : onScreen()) listed = listed || r.layer == WindowLevel::popUpMenu;
    EXPECT_TRUE(listed);
    // Filled from the rows of the open menu, which use the same global points as the pointer, so
    // the centre can be clicked as it is. The rows are read while the menu is open, as choosing an
    // item closes it.
    Rect retile;
    for (auto& [i, row] : menu->itemRows())
        if (i->title() == "Re-tile Windows") retile = row;
    click(retile.center());
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(log, std::vector<std::string>{"retile"});

    // A click elsewhere closes the menu without choosing.
    item->click();
    // Far from the item and from the menu, which hangs down from the menu bar near the right edge.
    // The log stays at one entry, so closing this way runs no action.
    click(Point{700, 700});
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(log.size(), 1u);

    // While the menu is open its key equivalents choose its items.
    Application::shared().activate();
    // Opens the menu directly, without a pointer. The program was activated just before, because
    // keys go to the frontmost application and the shortcut wouldn't reach the menu otherwise.
    item->click();
    key(12, ModifierFlag::command);  // q
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(log.back(), "quit");
}

TEST_F(AppKitTest, KeyStatusFollowsActivationAndKeysReachTheKeyWindow) {
    auto keyLog = std::make_shared<KeyLog>();
    auto window = std::make_shared<Window>(Rect(300, 300, 500, 300), StyleMask::titled | StyleMask::closable);
    window->setTitle("Settings");
    window->setDelegate(keyLog);
    auto probe = std::make_shared<Probe>();
    window->setContentView(probe);
    window->center();
    // The display is 1440 points wide, so a centred window has its middle at 720, wherever it
    // stood before.
    EXPECT_EQ(window->frame().midX(), 720);
    Application::shared().activate();
    window->makeKeyAndOrderFront();
    world.runUntilIdle();
    EXPECT_TRUE(window->isKeyWindow());
    // Key status brings keys to the window; within it they go to the first responder. The probe
    // needs both to log anything.
    window->makeFirstResponder(probe);
    key(0);
    EXPECT_EQ(probe->log, std::vector<std::string>{"key 0"});

    // Another application comes forward: the window resigns; coming back restores it.
    desktop.activate(notes);
    world.runUntilIdle();
    EXPECT_FALSE(window->isKeyWindow());
    // The window is still on screen and its probe is still first responder. The log must
    // nevertheless stay at one entry, since Notes is in front.
    key(1);
    EXPECT_EQ(probe->log.size(), 1u) << "keys go to the frontmost application";
    desktop.activate(desktop.ownProcess());
    world.runUntilIdle();
    EXPECT_TRUE(window->isKeyWindow());

    // A window that hides on deactivation is out while another application is in front.
    auto [palette, p2] = panelAt(Rect(20, 40, 100, 100));
    // The palette goes out and comes back with activation, without any call to orderOut() or
    // orderFront() by the program.
    palette->hidesOnDeactivate = true;
    palette->orderFront();
    desktop.activate(notes);
    world.runUntilIdle();
    EXPECT_FALSE(palette->isVisible());
    desktop.activate(desktop.ownProcess());
    world.runUntilIdle();
    EXPECT_TRUE(palette->isVisible());
    // So far the list holds key, resign, key, resign, key: two trips to Notes and back after the
    // first activation. The palette's own comings and goings add nothing.
    EXPECT_EQ(keyLog->events.size(), 5u);

    // Command-Q goes through the main menu.
    int quits = 0;
    auto mainMenu = Menu::make();
    auto appMenu = Menu::make("Sliverine");
    // The item lies one level down, in the submenu of a main menu item, as in a real menu bar. The
    // shortcut is found only if the search goes into submenus.
    appMenu->addItem(MenuItem::make("Quit Sliverine", [&](MenuItem&) { ++quits; }, "q"));
    auto top = MenuItem::make("Sliverine");
    top->setSubmenu(appMenu);
    mainMenu->addItem(top);
    Application::shared().setMainMenu(mainMenu);
    key(12, ModifierFlag::command);  // q
    EXPECT_EQ(quits, 1);

    // A borderless panel never becomes key; closing tells the delegate.
    auto [panel, unused] = panelAt(Rect(0, 0, 10, 10));
    // The panel is ordered in, but a borderless panel can't take the keyboard, so the settings
    // window keeps it. This keeps overlays from interrupting typing.
    panel->makeKeyAndOrderFront();
    EXPECT_TRUE(window->isKeyWindow());
    // Closing tells the delegate first and gives up key status after that, hence "close Settings"
    // before "resign Settings" at the end of the list.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(keyLog->events, (std::vector<std::string>{"key Settings", "resign Settings", "key Settings", "resign Settings", "key Settings",
                                                        "close Settings", "resign Settings"}));
}

TEST_F(AppKitTest, WhenTheKeyWindowGoesKeyStatusGoesBackToTheWindowThatHadItBefore) {
    Application::shared().activate();
    // Gives a window a title and a probe as its first responder and returns both. With a probe of
    // its own in each window, the test can see which window received a key.
    auto titled = [](std::shared_ptr<Window> w, std::string title) {
        w->setTitle(std::move(title));
        auto probe = std::make_shared<Probe>();
        w->setContentView(probe);
        w->makeFirstResponder(probe);
        return std::make_pair(w, probe);
    };
    constexpr auto closable = StyleMask::titled | StyleMask::closable;
    auto [settings, settingsKeys] = titled(std::make_shared<Window>(Rect(300, 200, 500, 400), closable), "Settings");
    auto [colors, colorKeys] = titled(std::make_shared<Panel>(Rect(1000, 500, 200, 200), closable | StyleMask::utilityWindow), "Colors");
    settings->makeKeyAndOrderFront();
    colors->makeKeyAndOrderFront();
    auto alert = Alert::make();
    alert->messageText = "Use this color?";
    alert->show();
    world.runUntilIdle();
    // The alert was shown last and took key status. The chain below it, from front to back in
    // time, is alert, color panel, settings window, and the test takes them away one by one.
    ASSERT_TRUE(alert->window()->isKeyWindow());

    // The alert answers Return and goes: the panel under it is key again; the panel's close
    // button takes it away: the settings window is key again and takes the keys.
    key(36);
    EXPECT_TRUE(colors->isKeyWindow());
    // The button's frame is given within the window, with y growing upwards. The panel was created
    // as closable, which is why there is a frame to unwrap.
    const Rect button = *colors->titleBarButtonFrame(FramePart::closeButton);
    // Turns the button's middle into a pointer position: the window's origin is added, and y is
    // taken from the display's height because the pointer is measured from the top.
    click(Point{colors->frame().minX() + button.midX(), kHeight - (colors->frame().minY() + button.midY())});
    ASSERT_FALSE(colors->isVisible());
    EXPECT_TRUE(settings->isKeyWindow());
    // Main status returns together with key status, so commands that act on the main window don't
    // keep pointing at the closed panel.
    EXPECT_EQ(Application::shared().mainWindow(), settings);
    key(1);
    EXPECT_EQ(settingsKeys->log, std::vector<std::string>{"key 1"});

    // A window closed meanwhile is passed over, and nothing is key when none is left.
    colors->makeKeyAndOrderFront();
    // Ordered out while the color panel is key. When that panel goes too, the settings window is
    // next in the history but no longer on screen, so it may not become key.
    settings->orderOut();
    colors->orderOut();
    EXPECT_FALSE(Application::shared().keyWindow());

    // While another application is in front, the program's key window to come back to follows too.
    settings->makeKeyAndOrderFront();
    colors->makeKeyAndOrderFront();
    desktop.activate(notes);
    world.runUntilIdle();
    // Closed while Notes is in front, when no window of the program is key. On return the window
    // to restore has to be the settings window, not the one that was key when the program was
    // left.
    colors->close();
    desktop.activate(desktop.ownProcess());
    world.runUntilIdle();
    EXPECT_TRUE(settings->isKeyWindow());
    // Return went to the alert and key 1 to the settings window, so the color panel's probe has
    // seen no key although the panel was key for a while.
    EXPECT_TRUE(colorKeys->log.empty());
    settings->orderOut();
}

namespace {
// Logs every call in one list. Its answer to a termination request can be changed; by default it
// asks the program to wait, so quitting takes two steps.
struct Delegate : ApplicationDelegate {
    std::vector<std::string> log;
    TerminateReply reply = TerminateReply::terminateLater;
    void applicationDidFinishLaunching() override { log.push_back("launched"); }
    TerminateReply applicationShouldTerminate() override {
        log.push_back("should terminate");
        return reply;
    }
    void applicationWillTerminate() override { log.push_back("will terminate"); }
    bool applicationShouldHandleReopen(bool visible) override {
        log.push_back(visible ? "reopen with windows" : "reopen");
        return true;
    }
    // Logs the first address alone and needs a list that isn't empty.
    void applicationOpenURLs(const std::vector<std::string>& urls) override { log.push_back("open " + urls.front()); }
};
}  // namespace

TEST_F(AppKitTest, TheDelegateHearsOfLaunchReopenURLsAndTermination) {
    auto delegate = std::make_shared<Delegate>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    app.setActivationPolicy(ActivationPolicy::accessory);
    // Returns at once here, which lets the test drain the main queue itself. The delegate was set
    // before, so that it hears of the launch.
    app.run();
    EXPECT_TRUE(delegate->log.empty()) << "launching finishes on the main queue";
    world.runUntilIdle();
    app.openURLs({"sliverine://command/focusLeft"});
    app.reopen();
    app.terminate();
    // The program is now waiting for the delegate's final word. The log below has "should
    // terminate" once, although terminate() is called again meanwhile.
    EXPECT_FALSE(app.isTerminated()) << "the delegate answered later";
    app.terminate();  // a second request while waiting does nothing
    // Answering true finishes the request that was put off: the delegate gets its last notice and
    // the program counts as terminated.
    app.replyToApplicationShouldTerminate(true);
    EXPECT_TRUE(app.isTerminated());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launched", "open sliverine://command/focusLeft", "reopen", "should terminate",
                                                       "will terminate"}));
    EXPECT_EQ(app.activationPolicy(), ActivationPolicy::accessory);
    auto icon = applicationIcon(notes);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->description(), "icon:Notes");
    EXPECT_EQ(icon->withSize(Size{16, 16}).size(), (Size{16, 16}));
    EXPECT_FALSE(applicationIcon(99999));
    // The same process number gave an icon a moment ago. Icons are tied to running applications,
    // so callers have to cope with an empty result for a window whose owner has just quit.
    desktop.quit(notes);
    EXPECT_FALSE(applicationIcon(notes)) << "a quit application has no icon";

    app.setAppearance(AppearanceSetting::dark);
    EXPECT_EQ(app.effectiveAppearance(), Appearance::dark);
    // Back to following the system. The dark setting above held whatever the system showed; now
    // the change of the system's appearance is what makes the look dark.
    app.setAppearance(AppearanceSetting::system);
    app.setSystemAppearance(Appearance::dark);
    EXPECT_EQ(app.look().appearance, Appearance::dark);
    app.beep();
    EXPECT_EQ(app.beepCount(), 1);
}

TEST_F(AppKitTest, AlertsAndOpenPanelsAreAnsweredByThePerson) {
    auto alert = Alert::make();
    alert->messageText = "The privacy policy could not be opened.";
    alert->informativeText = "Try opening Sliverine again.";
    std::vector<int> responses;
    // Returns straight away and hands the answer to the callback later. The list collects the
    // answers, so a callback run twice would show up as well.
    alert->show([&](int r) { responses.push_back(r); });
    ASSERT_EQ(Alert::shownAlerts().size(), 1u);
    // No button was added, so the alert supplies its own. Pressing a title it doesn't have fails
    // and leaves it open for the Return key.
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
    EXPECT_TRUE(alert->window()->isKeyWindow());
    EXPECT_FALSE(alert->press("Cancel"));
    key(36);  // Return
    EXPECT_EQ(responses, std::vector<int>{alertFirstButtonReturn});
    EXPECT_TRUE(Alert::shownAlerts().empty());

    // Escape finds the cancel button by its role, in any language, never by its title; a
    // one-button alert closes on Escape too; the keypad's Enter is Return.
    struct Case {
        // In the order they are added, which decides the response: the first button answers
        // alertFirstButtonReturn, the second alertSecondButtonReturn.
        std::vector<std::pair<std::string, Alert::ButtonRole>> buttons;
        std::uint16_t key;
        // Empty where the key must leave the alert open.
        std::optional<int> response;
    };
    // The second case is the telling one: a button titled "Cancel" with the normal role among two
    // buttons doesn't answer Escape. In the first, a German title with the cancel role does. In
    // the last, Enter takes the first button even though a cancel button exists.
    const std::vector<Case> cases{
        {{{"Trotzdem verwenden", Alert::ButtonRole::normal}, {"Abbrechen", Alert::ButtonRole::cancel}}, 53, alertSecondButtonReturn},
        {{{"Use Anyway", Alert::ButtonRole::normal}, {"Cancel", Alert::ButtonRole::normal}}, 53, std::nullopt},
        {{{"OK", Alert::ButtonRole::normal}}, 53, alertFirstButtonReturn},
        {{{"Use Anyway", Alert::ButtonRole::normal}, {"Cancel", Alert::ButtonRole::cancel}}, 76, alertFirstButtonReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.front().first + " and key " + std::to_string(c.key));
        responses.clear();
        auto other = Alert::make();
        for (const auto& [title, role] : c.buttons) other->addButton(title, role);
        other->show([&](int r) { responses.push_back(r); });
        key(c.key);
        EXPECT_EQ(responses, c.response ? std::vector<int>{*c.response} : std::vector<int>{});
        EXPECT_EQ(other->isShown(), !c.response);
        // Answers an alert that its key left open, so that it doesn't stay in front and take the
        // key of the next case.
        if (other->isShown()) other->pressReturn();
    }

    auto panel = OpenPanel::make();
    panel->allowedContentTypes = {kApplicationBundleType};
    std::vector<std::filesystem::path> chosen;
    // Starts as ok, so the value cancel at the end can come only from the callback of the
    // cancelled panel.
    ModalResponse response = ModalResponse::ok;
    panel->begin([&](ModalResponse r, const std::vector<std::filesystem::path>& urls) {
        response = r;
        chosen = urls;
    });
    EXPECT_EQ(OpenPanel::shownPanels().size(), 1u);
    // A refused choice keeps the panel open and doesn't call back. The third attempt, one
    // application bundle, is the one that answers it.
    EXPECT_FALSE(panel->choose({"/Applications/Notes.txt"})) << "only application bundles";
    EXPECT_FALSE(panel->choose({"/Applications/A.app", "/Applications/B.app"})) << "one at a time";
    EXPECT_TRUE(panel->choose({"/Applications/Notes.app"}));
    EXPECT_EQ(chosen, std::vector<std::filesystem::path>{"/Applications/Notes.app"});
    EXPECT_FALSE(panel->cancel()) << "already answered";
    panel->allowsMultipleSelection = true;
    // The same panel can be shown again after it has been answered, with a new callback.
    panel->begin([&](ModalResponse r, const std::vector<std::filesystem::path>&) { response = r; });
    EXPECT_TRUE(panel->cancel());
    EXPECT_EQ(response, ModalResponse::cancel);
}

TEST_F(AppKitTest, FormsInAWindowShowWhileTheWindowIsOnScreen) {
    int appeared = 0, disappeared = 0;
    bool on = false;
    // The host gets a function that describes the form rather than a finished form. It refers to
    // the counters and the flag above, so these have to outlive the host.
    auto host = std::make_shared<forms::FormHost>([&] {
        return forms::form({forms::section({forms::toggle("Show a focus indicator", forms::Binding<bool>::to(on)),
                                            forms::button("Done", [] {}).shortcutKey(forms::KeyboardShortcut::defaultAction)})})
            .onAppear([&] { ++appeared; })
            .onDisappear([&] { ++disappeared; });
    });
    auto window = std::make_shared<Window>(Rect(100, 100, 600, 300), StyleMask::titled);
    window->setContentView(std::make_shared<FormView>(host));
    // Neither making the host nor putting its view into a window that isn't on screen counts as
    // appearing. Ordering the window in does.
    EXPECT_EQ(appeared, 0);
    window->makeKeyAndOrderFront();
    EXPECT_EQ(appeared, 1);
    // Works the control by its title, without a pointer. The new value goes through the binding
    // into the local flag.
    host->control("Show a focus indicator")->toggle();
    EXPECT_TRUE(on);
    window->close();
    EXPECT_EQ(disappeared, 1);
}

TEST_F(AppKitTest, AClickInAFormWindowPressesTheButtonUnderIt) {
    int skipped = 0, done = 0;
    auto host = std::make_shared<forms::FormHost>([&] {
        return forms::vstack({forms::text("Practice"), forms::hstack({forms::button("Skip", [&] { ++skipped; }),
                                                                     forms::button("Done", [&] { ++done; }).disabledIf(true)})},
                             8, forms::Alignment::leading)
            .padded(20);
    });
    auto window = std::make_shared<Window>(Rect(100, 100, 400, 200), StyleMask::titled);
    window->setContentView(std::make_shared<FormView>(host, Rect(0, 0, 400, 200)));
    window->makeKeyAndOrderFront();
    // The form's window belongs to this program, so it is brought to the front first; the click
    // then arrives as an ordinary one and not as a first click into an inactive program.
    Application::shared().activate();
    world.runUntilIdle();
    // The window's frame in global points, title bar included. The content begins
    // Window::titleBarHeight further down.
    const Rect content = window->globalFrame();
    // Lays the form out again in the 400 by 200 area its view has, looks up the button by title
    // and clicks its middle. The area has to match the size given to the FormView, or the computed
    // places would differ from those on screen.
    auto clickButton = [&](const std::string& title) {
        RecordingContext g;
        std::optional<Rect> at;
        for (const auto& p : forms::placements(g, host->root(), Rect(0, 0, 400, 200))) {
            if (p.node->kind == forms::Kind::button && p.node->title == title) at = p.rect;
        }
        // A failed ASSERT leaves just this lambda, so the test goes on with its next check after
        // reporting the missing title.
        ASSERT_TRUE(at) << title;
        click(Point{content.minX() + at->midX(), content.minY() + Window::titleBarHeight + at->midY()});
    };
    clickButton("Skip");
    EXPECT_EQ(skipped, 1);
    clickButton("Done");
    EXPECT_EQ(done, 0) << "a disabled button does not react";
}

// Two text fields and a button in a form window, typed into and edited as a person would.
struct FormFieldsWindow {
    // Declared before the host, whose form binds to these strings, so they exist when it is first
    // built.
    std::string name = "Ada";
    std::string note;
    int submitted = 0, done = 0;
    // The form's function captures this, so the object has to stay where it was made; a copy would
    // still edit the strings of the first one.
    std::shared_ptr<forms::FormHost> host = std::make_shared<forms::FormHost>([this] {
        return forms::vstack({forms::textField("Name", forms::Binding<std::string>::to(name)).submit([this] { ++submitted; }),
                              forms::textField("Note", forms::Binding<std::string>::to(note), "A note"),
                              forms::button("Done", [this] { ++done; })},
                             8, forms::Alignment::leading)
            .padded(20);
    });
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(100, 100, 400, 200), StyleMask::titled);
    FormFieldsWindow() { window->setContentView(std::make_shared<FormView>(host, Rect(0, 0, 400, 200))); }
    // Takes the window off the screen before the members are destroyed, so that editing ends while
    // the strings behind the fields still exist.
    ~FormFieldsWindow() { window->orderOut(); }
    /// The global point of the middle of the control titled `title`.
    Point pointOf(const std::string& title) const {
        // The form is laid out afresh on each call. A layout that has changed with the text is
        // therefore taken into account, as long as the area matches the view's 400 by 200.
        RecordingContext g;
        for (const auto& p : forms::placements(g, host->root(), Rect(0, 0, 400, 200))) {
            if (p.node->title == title) return Point{window->globalFrame().minX() + p.rect.midX(), window->globalFrame().minY() + Window::titleBarHeight + p.rect.midY()};
        }
        // Records the failure and carries on, because ASSERT can't be used in a function that
        // returns a value. The point handed back is then the origin.
        ADD_FAILURE() << title;
        return {};
    }
    // A dash stands for no focused field, so both situations can be compared as text.
    std::string focused() const { return host->focusedField() ? host->focusedField()->title() : "-"; }
};

TEST_F(AppKitTest, AClickedTextFieldTakesTheKeyboardUntilEscapeOrAClickElsewhere) {
    FormFieldsWindow form;
    form.window->makeKeyAndOrderFront();
    Application::shared().activate();
    world.runUntilIdle();
    auto type = [&](std::string_view text) {
        // Looks up the key and modifiers that type the character, such as Shift for "L". The
        // characters have to be ones keyTyping() knows, since its result is used without a test.
        for (const char c : text) world.input().pressKey(sim::console::keyTyping(c)->keyCode, sim::console::keyTyping(c)->flags);
        world.runUntilIdle();
    };
    auto press = [&](std::uint16_t key, std::uint64_t flags = 0) {
        world.input().pressKey(key, flags);
        world.runUntilIdle();
    };
    // Beeps are counted from here, as the count belongs to the shared application and not to this
    // form.
    const int beeps = Application::shared().beepCount();
    type("x");
    EXPECT_EQ(Application::shared().beepCount(), beeps + 1) << "no field has the keyboard yet";

    click(form.pointOf("Name"));
    EXPECT_EQ(form.focused(), "Name");
    // To the window the whole form view is one responder. Which field inside it is edited is known
    // to the host alone, so the two are checked separately.
    EXPECT_EQ(form.window->firstResponder(), form.window->contentView());
    EXPECT_EQ(form.host->selection(), (forms::TextSelection{3, 3})) << "the caret at the end";
    // Traced: "Ada" becomes "Ada L!", delete gives "Ada L", the left arrow puts the caret before
    // the "L", and "o" goes in there, which makes "Ada oL".
    type(" L!");
    press(51);                      // delete
    press(123);                     // left
    type("o");
    EXPECT_EQ(form.name, "Ada oL") << "stored through the binding, character by character";
    EXPECT_EQ(form.host->control("Name")->text(), "Ada oL");

    press(48);  // tab
    EXPECT_EQ(form.focused(), "Note");
    type("Hi");
    // Shift-Tab goes back to the field before. The text typed into the note stays, as the check
    // further down shows.
    press(48, ModifierFlag::shift);
    EXPECT_EQ(form.focused(), "Name");
    EXPECT_EQ(form.host->selectedText(), "Ada oL") << "tabbing in selects the whole text";
    type("Bo");
    EXPECT_EQ(form.name, "Bo") << "typing replaces the selection";
    press(36);  // return
    EXPECT_EQ(form.submitted, 1);
    EXPECT_EQ(form.note, "Hi");

    press(53);  // escape
    EXPECT_EQ(form.focused(), "-");
    // The name still reads "Bo" and no field is focused, so the key has nowhere to go.
    type("z");
    EXPECT_EQ(form.name, "Bo") << "keys after Escape reach no field";

    click(form.pointOf("Note"));
    EXPECT_EQ(form.focused(), "Note");
    // One click does two things: it ends the editing of the note and presses the button. The
    // person doesn't need a second click.
    click(form.pointOf("Done"));
    EXPECT_EQ(form.done, 1);
    EXPECT_EQ(form.focused(), "-") << "a click elsewhere ends editing";
}

TEST_F(AppKitTest, TheEditedFieldCutsCopiesAndPastesThroughTheGeneralPasteboard) {
    FormFieldsWindow form;
    form.window->makeKeyAndOrderFront();
    Application::shared().activate();
    world.runUntilIdle();
    auto& pasteboard = Pasteboard::general();
    auto& app = Application::shared();
    // The form is on screen and its window is key, but without a focused field it must refuse
    // these actions, which is what lets menus show them as disabled.
    for (const char* action : {"copy:", "cut:", "paste:", "selectAll:", "undo:"}) EXPECT_FALSE(app.sendAction(action)) << "no field: " << action;

    click(form.pointOf("Name"));
    // The click set a caret and no selection, so there is nothing to copy, and the pasteboard
    // stays empty for the check after it.
    EXPECT_FALSE(app.sendAction("copy:")) << "nothing selected";
    EXPECT_FALSE(pasteboard.string());
    EXPECT_FALSE(app.sendAction("paste:")) << "an empty pasteboard";
    EXPECT_TRUE(app.sendAction("selectAll:"));
    // Read before the cut, so that the growth of the count shows the pasteboard was really written
    // and didn't just hold the same text.
    const auto before = pasteboard.changeCount();
    EXPECT_TRUE(app.sendAction("cut:"));
    EXPECT_EQ(pasteboard.string(), "Ada");
    EXPECT_GT(pasteboard.changeCount(), before);
    EXPECT_EQ(form.name, "");
    // The caret ends up behind the pasted text, so the second paste continues after the first and
    // gives "AdaAda" instead of replacing it.
    EXPECT_TRUE(app.sendAction("paste:"));
    EXPECT_TRUE(app.sendAction("paste:"));
    EXPECT_EQ(form.name, "AdaAda");
    EXPECT_FALSE(app.sendAction("undo:")) << "the fields keep no undo";

    // Another application's text: line breaks and tabs become blanks, control characters go.
    struct Case {
        // The text as another application leaves it, what the field should hold afterwards, and
        // whether the paste is accepted at all.
        std::string pasted;
        std::string field;
        bool taken;
    };
    // A carriage return with a line feed counts as one break, so it gives one blank. The literal
    // is split after \x01 because the escape would otherwise swallow the "c". The bytes E2 80 A8
    // are the Unicode line separator, a blank too. A lone C3 is incomplete UTF-8 and refused
    // whole. Text one character over the limit is refused, not shortened; exactly the limit is
    // taken.
    const std::vector<Case> cases = {
        {"com.example.A\ncom.example.B\r\n", "com.example.A com.example.B ", true},
        {"a\tb\x01" "c\r", "a bc ", true},
        {"\xE2\x80\xA8x\xC3\xA9", " x\xC3\xA9", true},
        {"bad \xC3", "", false},
        {std::string(forms::FormHost::kLongestFieldText + 1, 'a'), "", false},
        {std::string(forms::FormHost::kLongestFieldText, 'a'), std::string(forms::FormHost::kLongestFieldText, 'a'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The field shows the bound string, so emptying the string clears what the case before
        // left and the result is the pasted text alone.
        form.name.clear();
        world.services().setPasteboardString(c.pasted);
        // Taken anew for every case, so that each refusal has to add exactly one beep and each
        // accepted paste none.
        const int beeps = app.beepCount();
        EXPECT_EQ(app.sendAction("paste:"), c.taken);
        EXPECT_EQ(form.name, c.field);
        EXPECT_EQ(app.beepCount(), beeps + (c.taken ? 0 : 1)) << "a refused paste beeps";
    }
    form.window->orderOut();
    EXPECT_FALSE(form.host->focusedField()) << "editing ends with the window";
}

TEST_F(AppKitTest, TheScreenImageShowsWindowsInTheirOrder) {
    // Two applications, one hidden, a minimized window, the program's status item and panels.
    sim::ApplicationSpec mail;
    mail.name = "Mail";
    mail.bundleIdentifier = "org.example.Mail";
    const auto mailPid = *desktop.launch(mail);
    sim::WindowSpec inbox;
    inbox.title = "Inbox";
    inbox.frame = Rect(40, 60, 700, 500);
    desktop.openWindow(mailPid, inbox);
    const auto draft = openNotesWindow(Rect(600, 200, 640, 480), "Draft");
    const auto minimized = openNotesWindow(Rect(200, 300, 400, 300), "Old note");
    desktop.setMinimized(minimized, true);
    sim::ApplicationSpec hidden;
    hidden.name = "Music";
    hidden.bundleIdentifier = "org.example.Music";
    const auto musicPid = *desktop.launch(hidden);
    sim::WindowSpec library;
    library.title = "Library";
    library.frame = Rect(100, 100, 500, 400);
    desktop.openWindow(musicPid, library);
    desktop.hide(musicPid);
    // Activated last, so the windows of Notes come in front of Mail's, and the menu bar shows its
    // name. The order checks below rest on this.
    desktop.activate(notes);
    world.runUntilIdle();

    auto item = StatusBar::system().statusItem(squareStatusItemLength);
    item->button()->setImage(Image::symbol("rectangle.split.3x1")->asTemplate(true));
    auto [border, probe] = panelAt(Rect(595, 195, 650, 490), WindowLevel::normal);
    // The border covers the draft and 5 points around it. Being clear and without a shadow, it
    // leaves the draft visible below.
    border->setOpaque(false);
    border->setBackgroundColor(Color::clear());
    border->setHasShadow(false);
    border->order(WindowOrderingMode::above, draft);

    // A heads-up panel of the program over everything, like the minimap.
    class Caption : public View {
    public:
        using View::View;
        void draw(GraphicsContext& g, const Rect&) override {
            g.drawText(AttributedString::plain("Minimap", Font::system(13, FontWeight::semibold), Color::white(0.95)), Point{12, 8});
        }
    };
    auto hud = std::make_shared<Panel>(Rect(620, 760, 200, 60).flipped(kHeight), StyleMask::nonactivatingPanel);
    auto effect = std::make_shared<VisualEffectView>();
    effect->cornerRadius = 12;
    effect->masksToBounds = true;
    hud->setContentView(effect);
    // Made after the effect view has become the content view and so has the panel's size. The
    // caption can then take its bounds, and the resizing mask keeps it filling them.
    auto caption = std::make_shared<Caption>(effect->bounds());
    caption->setAutoresizingMask(View::widthSizable | View::heightSizable);
    effect->addSubview(caption);
    hud->setOpaque(false);
    hud->setBackgroundColor(Color::clear());
    hud->setLevel(WindowLevel::status);
    hud->orderFront();

    RecordingContext rec;
    // Recording keeps texts in the order they are drawn. Since later drawing covers earlier, a
    // higher index means further in front, and the stacking can be checked without looking at
    // pixels.
    ASSERT_TRUE(sim::ScreenImages::drawDisplay(world, display, rec));
    const auto texts = rec.texts();
    // Gives -1 for a text that wasn't drawn. The first check on "Inbox" therefore matters for
    // those after it: without it "greater than" would also pass when the lower window is absent.
    auto index = [&](const std::string& t) {
        auto it = std::find(texts.begin(), texts.end(), t);
        return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
    };
    EXPECT_GE(index("Inbox"), 0);
    EXPECT_GT(index("Draft"), index("Inbox")) << "the frontmost application's window is drawn over the other";
    EXPECT_EQ(index("Old note"), -1) << "minimized windows are not on screen";
    EXPECT_EQ(index("Library"), -1) << "nor are the windows of hidden applications";
    EXPECT_GT(index("Notes"), index("Draft")) << "the menu bar names the frontmost application, over the windows";
    EXPECT_GT(index("Minimap"), index("Notes")) << "the program's status-level panel is drawn over the menu bar";
    const auto images = rec.images();
    EXPECT_NE(std::find(images.begin(), images.end(), "symbol:rectangle.split.3x1"), images.end()) << "the status item is in the menu bar";
    EXPECT_FALSE(sim::ScreenImages::drawDisplay(world, 999, rec));

    const testsupport::ScratchFolder scratch("sliverine-screen-test");
    const auto& dir = scratch.path();
    ASSERT_TRUE(sim::ScreenImages::renderAll(world, dir));
    const auto png = summarizePng(dir / ("display-" + std::to_string(display) + ".png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1440);
    EXPECT_EQ(png->height, 900);
    // The picture has no gap: the desktop, windows and bars together cover every pixel. The number
    // of colors then rules out one that is covered but nearly blank.
    EXPECT_EQ(png->coverage, 1.0);
    EXPECT_GT(png->distinctColors, 200);
}

TEST_F(AppKitTest, TheProgramsAppearanceReachesOnlyItsOwnWindowsInTheScreenImages) {
    openNotesWindow(Rect(40, 60, 600, 400), "Draft");
    auto item = StatusBar::system().statusItem(squareStatusItemLength);
    item->button()->setImage(Image::symbol("rectangle.split.3x1")->asTemplate(true));
    auto own = std::make_shared<Window>(Rect(900, 300, 400, 300).flipped(kHeight), StyleMask::titled);
    own->setTitle("Own");
    own->orderFront();
    // A panel of the program at the status items' level, as its overlays are.
    auto panel = std::make_shared<Panel>(Rect(700, 600, 100, 80).flipped(kHeight), StyleMask::borderless | StyleMask::nonactivatingPanel);
    panel->setLevel(WindowLevel::status);
    panel->orderFront();
    world.runUntilIdle();

    // The picture as the screen-image writer makes it: recorded, then turned into pixels.
    auto picture = [&](AppearanceSetting program, Appearance system) {
        auto& app = Application::shared();
        app.setSystemAppearance(system);
        app.setAppearance(program);
        world.runUntilIdle();
        DisplayList drawing(app.systemLook());
        EXPECT_TRUE(sim::ScreenImages::drawDisplay(world, display, drawing));
        // At scale 1 a pixel is a point, so the areas compared below can be given as window
        // frames.
        auto g = std::make_shared<BitmapContext>(Size{1440, kHeight}, 1, app.systemLook());
        EXPECT_TRUE(sim::ScreenImages::replay(drawing, *g, [] { return false; }));
        return g;
    };
    // Counts the pixels that differ within an area, its right and lower edges excluded, so
    // neighbouring areas don't share pixels.
    auto differing = [](const BitmapContext& a, const BitmapContext& b, Rect area) {
        int n = 0;
        for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
            for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        }
        return n;
    };
    // In the top-left space of the pictures. The window areas are the same rectangles the windows
    // were made from above, so a change there has to be made here too.
    const Rect menuBar(0, 0, 1440, 24), otherWindow(40, 60, 600, 400), ownWindow(900, 300, 400, 300);
    const auto light = picture(AppearanceSetting::light, Appearance::light);
    // The system's look is light in both of the first two pictures and the program's setting alone
    // differs, so any difference between them comes from that setting.
    const auto dark = picture(AppearanceSetting::dark, Appearance::light);
    EXPECT_EQ(differing(*light, *dark, menuBar), 0) << "the menu bar, the status item in it too, keeps the system's look";
    EXPECT_EQ(differing(*light, *dark, otherWindow), 0) << "another application keeps its own appearance";
    // More than 60,000 of the window's 120,000 pixels have to change; text and controls may share
    // colors in both looks. The empty panel is plain background, so all of its 8,000 pixels
    // change.
    EXPECT_GT(differing(*light, *dark, ownWindow), 400 * 300 / 2) << "the program's own window follows its setting";
    EXPECT_EQ(differing(*light, *dark, Rect(700, 600, 100, 80)), 100 * 80) << "and so does its panel over the windows";

    const auto systemDark = picture(AppearanceSetting::system, Appearance::dark);
    // At least 28,800 of the bar's 34,560 pixels, which leaves room for parts that look the same
    // in both appearances.
    EXPECT_GT(differing(*light, *systemDark, menuBar), 1440 * 20) << "the system's own appearance darkens the menu bar";
    EXPECT_GT(differing(*light, *systemDark, otherWindow), 600 * 300) << "and the other applications";
    EXPECT_EQ(differing(*dark, *systemDark, ownWindow), 0) << "the program following the system draws as in its own dark";
    // The appearance is held by the shared application and not by the fixture, so it is put back
    // for whatever runs after this test.
    Application::shared().setSystemAppearance(Appearance::light);
    Application::shared().setAppearance(AppearanceSetting::system);
}

TEST_F(AppKitTest, ScreenImagesAreWrittenWhenTheScreenSettles) {
    const testsupport::ScratchFolder scratch("sliverine-settle");
    const auto dir = scratch / "images";
    // Half a second of quiet on the world's clock has to pass after a change before the images are
    // written. The writer is kept in a variable for the length of the test so that it goes on
    // watching.
    auto writer = sim::ScreenImages::writeOnSettle(world, dir, 0.5);
    const auto file = dir / ("display-" + std::to_string(display) + ".png");
    world.advance(1.0);
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto first = std::filesystem::last_write_time(file);
    // With the file gone, its existence alone shows whether it has been written again, whatever
    // the resolution of the file system's times.
    std::filesystem::remove(file);
    world.advance(2.0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "an unchanged screen is not written again";
    openNotesWindow(Rect(10, 40, 300, 200));
    // The window opened just now, so after 0.3 of the 0.5 seconds nothing may be there. The next
    // advance brings it to 0.9, past the quiet time.
    world.advance(0.3);
    EXPECT_FALSE(std::filesystem::exists(file)) << "not before it has settled";
    world.advance(0.6);
    EXPECT_TRUE(std::filesystem::exists(file));
    (void)first;
    writer.reset();
}

TEST_F(AppKitTest, AHugeDisplayIsPicturedWithinThePixelBudget) {
    sim::DisplaySpec d;
    // 200 million points at full size, placed to the right of the built-in display, and with a
    // ratio of 50 to 1 so that a change of shape in the picture would be easy to measure.
    d.frame = Rect(1440, 0, 100000, 2000);
    d.name = "Wall";
    const auto wall = *desktop.addDisplay(d);
    const testsupport::ScratchFolder scratch("sliverine-wall");
    std::string error;
    ASSERT_TRUE(sim::ScreenImages::renderDisplay(world, wall, scratch / "wall.png", 1, &error)) << error;
    const auto png = summarizePng(scratch / "wall.png");
    ASSERT_TRUE(png);
    // One side is converted before multiplying, so that the product is formed as a double and
    // can't overflow an int.
    EXPECT_LE(static_cast<double>(png->width) * png->height, sim::ScreenImages::kPixelBudget);
    EXPECT_LE(png->width, sim::ScreenImages::kMaxImageSide);
    // Width and height are whole pixels, and rounding a low picture's height shifts the ratio a
    // little; hence the tolerance.
    EXPECT_NEAR(static_cast<double>(png->width) / png->height, 50, 0.5) << "the picture keeps the display's proportions";
    EXPECT_EQ(png->coverage, 1.0) << "the whole display is in the picture, scaled down";
    EXPECT_EQ(sim::ScreenImages::imageScale(Size{1440, 900}), 1) << "an ordinary display is pictured point for pixel";
    EXPECT_EQ(sim::ScreenImages::imageScale(Size{1440, 900}, 2), 2);
}

TEST_F(AppKitTest, AScreenImageFolderThatCannotBeMadeIsReportedOnceWithItsReason) {
    const testsupport::ScratchFolder scratch("sliverine-blocked");
    // Puts a plain file where a folder is needed, so "images" can't be created below it. The
    // stream is a temporary and closes at the end of the statement, so the file is there before
    // the writer starts.
    std::ofstream(scratch / "file") << "not a folder";
    LogCapture log;
    auto writer = sim::ScreenImages::writeOnSettle(world, scratch / "file" / "images", 0.5);
    world.advance(1.0);
    // Changes the screen after the first failure, so that a second attempt comes due. Without it
    // one report would prove nothing about repeated failures.
    openNotesWindow(Rect(10, 40, 300, 200));
    world.advance(2.0);
    std::vector<std::string> reports;
    for (const auto& line : log.lines())
        if (line.find("could not write the screen images") != std::string::npos) reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u) << "two settles, one report";
    EXPECT_NE(reports[0].find("cannot make the folder"), std::string::npos) << reports[0];
}

TEST_F(AppKitTest, PopUpMenusAndButtonsAnswerClicks) {
    Application::shared().activate();
    world.runUntilIdle();
    auto panel = std::make_shared<Panel>(Rect(100, 100, 300, 60).flipped(kHeight), StyleMask::borderless);
    panel->setLevel(WindowLevel::floating);
    auto root = std::make_shared<View>();
    panel->setContentView(root);
    // The root view isn't flipped, so globally the button covers 110 to 230 across and 110 to 150
    // down, its lower edge at 160 - 10 = 150. The clicks and the menu's position below follow from
    // this.
    auto toggle = std::make_shared<Button>(Rect(10, 10, 120, 40));
    toggle->buttonType = Button::Type::toggle;
    toggle->setTitle("Inbox");
    std::vector<std::string> log;
    // The state has already changed when the action runs, so the first click logs "on".
    toggle->setAction([&](Button& b) { log.push_back(b.state() == Button::State::on ? "on" : "off"); });
    root->addSubview(toggle);
    panel->orderFront();

    click(Point{150, 130});
    EXPECT_EQ(log, std::vector<std::string>{"on"});
    // A press that is released outside the button does nothing.
    move(Point{150, 130});
    down();
    // Inside the panel, which reaches to 400, but right of the button's edge at 230. The release
    // comes back to the button, which has to notice that the pointer left it.
    move(Point{380, 130});
    up();
    EXPECT_EQ(log.size(), 1u);
    toggle->setEnabled(false);
    toggle->performClick();
    EXPECT_EQ(log.size(), 1u);

    // A pop-up menu takes the pointer until an item is chosen; the completion comes after the action.
    auto menu = Menu::make();
    menu->addItem(MenuItem::make("Draft", [&](MenuItem&) { log.push_back("draft"); }));
    menu->addItem(MenuItem::make("Notes", [&](MenuItem&) { log.push_back("notes"); }));
    // The point is in the button's coordinates, where 0,0 is the bottom-left corner. The
    // completion receives the chosen item, or nothing when the menu was closed without a choice.
    menu->popUp(nullptr, Point{0, 0}, toggle, [&](MenuItemRef chosen) { log.push_back(chosen ? "chose " + chosen->title() : "cancelled"); });
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->frameOnScreen().origin, (Point{110, 150})) << "at the button's bottom-left corner";
    Rect notesRow;
    for (auto& [i, row] : menu->itemRows())
        if (i->title() == "Notes") notesRow = row;
    click(notesRow.center());
    // The action's entry comes before the completion's, so a completion can rely on the action
    // having run.
    EXPECT_EQ(log, (std::vector<std::string>{"on", "notes", "chose Notes"}));
    menu->popUp(nullptr, Point{0, 0}, toggle, [&](MenuItemRef chosen) { log.push_back(chosen ? "chose" : "cancelled"); });
    key(53);  // Escape closes it
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(log.back(), "cancelled");

    // A pop-up taller than the display fills its visible frame's height and scrolls to keep the
    // chosen row over the button as far as it can, the row always in view.
    const Rect visible = desktop.displays().front().visibleFrame;
    struct Case {
        int chosen;
        double rowTop;  // NAN: anywhere in view
        bool moreAbove, moreBelow;
    };
    // The anchor is 10 above the button's lower edge, so globally at 140, where row 20 fits with
    // more rows on both sides. Row 2 would leave a gap above row 1, so the list stops at its top:
    // 5 points of margin and one row of 22. Row 50 has too few rows after it to fill the space
    // below, so the list stops at its end.
    for (const Case& c : {Case{20, 140, true, true}, Case{2, visible.minY() + 5 + 22, false, true}, Case{50, NAN, true, false}}) {
        SCOPED_TRACE(c.chosen);
        auto tall = Menu::make();
        MenuItemRef positioning;
        // 60 rows of 22 points make 1320, more than the 900 of the display, so the menu has to
        // scroll whichever row is chosen.
        for (int i = 1; i <= 60; ++i) {
            auto item = MenuItem::make("Row " + std::to_string(i), [](MenuItem&) {});
            if (i == c.chosen) positioning = item;
            tall->addItem(item);
        }
        tall->popUp(positioning, Point{0, 10}, toggle);
        ASSERT_TRUE(tall->isOpen());
        EXPECT_EQ(tall->frameOnScreen().minY(), visible.minY());
        EXPECT_EQ(tall->frameOnScreen().maxY(), visible.maxY());
        EXPECT_EQ(tall->highlightedItem(), positioning);
        Rect row;
        for (const auto& [i, r] : tall->itemRows())
            if (i == positioning) row = r;
        EXPECT_EQ(row.height(), 22) << "the chosen row shows whole";
        if (!std::isnan(c.rowTop)) {
            EXPECT_EQ(row.minY(), c.rowTop);
        }
        // The argument picks the upper arrow for true and the lower for false. An arrow exists
        // just when rows are hidden on that side, so at either end of the list one is missing.
        EXPECT_EQ(tall->scrollArrow(true).has_value(), c.moreAbove);
        EXPECT_EQ(tall->scrollArrow(false).has_value(), c.moreBelow);
        // Escape closes this menu before the next case opens its own over the same button.
        key(53);
    }
}

// Uses a world of its own instead of the fixture, because the displays, applications and windows
// come from the scene file. The titles checked below are those of that file and have to change
// with it.
TEST(ScreenImages, TheDefaultSceneIsRenderedDisplayByDisplay) {
    sim::World world;
    std::string error;
    auto scene = sim::readSceneFile(sim::defaultScenePath(), &error);
    ASSERT_TRUE(scene) << error;
    // Reading and building can each fail, with the reason in the same string. Both are asserted,
    // since the checks after them need the complete scene.
    ASSERT_TRUE(sim::buildScene(world.desktop(), *scene, &error)) << error;
    world.runUntilIdle();
    auto item = StatusBar::system().statusItem(squareStatusItemLength);
    item->button()->setImage(Image::symbol("rectangle.split.3x1")->asTemplate(true));

    const auto displays = world.desktop().displays();
    ASSERT_EQ(displays.size(), 2u);
    RecordingContext rec;
    // Draws the first display alone, so the texts can show that windows of the other display stay
    // out of its picture.
    ASSERT_TRUE(sim::ScreenImages::drawDisplay(world, displays[0].id, rec));
    const auto texts = rec.texts();
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("Start Page"));
    EXPECT_TRUE(has("Shopping"));
    EXPECT_FALSE(has("Ideas")) << "minimized";
    EXPECT_FALSE(has("Library")) << "on a Space the display does not show";
    EXPECT_FALSE(has("Inbox")) << "on the other display";
    EXPECT_TRUE(has("Web Browser")) << "the frontmost application names the menu bar";

    const testsupport::ScratchFolder scratch("sliverine-default-scene");
    const auto& dir = scratch.path();
    ASSERT_TRUE(sim::ScreenImages::renderAll(world, dir));
    for (const auto& d : displays) {
        const auto png = summarizePng(dir / ("display-" + std::to_string(d.id) + ".png"));
        ASSERT_TRUE(png);
        // An ordinary display is written at one pixel a point, so the picture's size is the
        // frame's.
        EXPECT_EQ(png->width, static_cast<int>(d.frame.width()));
        EXPECT_EQ(png->height, static_cast<int>(d.frame.height()));
        EXPECT_EQ(png->coverage, 1.0);
        EXPECT_GT(png->distinctColors, 200) << "windows, text and the desktop were drawn";
    }
}

namespace {
// Fills a 10 by 10 square at its own origin, whatever the size of the view, so the place of the
// square in the picture shows which corner the view counts from and how far it has been scrolled.
class Swatch : public View {
public:
    Swatch(Rect frame, bool flipped, Color c) : View(frame), flipped_(flipped), color_(c) {}
    bool isFlipped() const override { return flipped_; }
    void draw(GraphicsContext& g, const Rect&) override { g.fillRect(Rect(0, 0, 10, 10), color_); }

private:
    bool flipped_;
    Color color_;
};
}  // namespace

TEST_F(AppKitTest, ViewsDrawInTheirOwnCoordinates) {
    auto window = std::make_shared<Panel>(Rect(0, 0, 200, 100), StyleMask::borderless);
    auto root = std::make_shared<View>();
    window->setContentView(root);
    // Not flipped: (0, 0) is the bottom-left corner; flipped: the top-left corner.
    root->addSubview(std::make_shared<Swatch>(Rect(20, 20, 40, 40), false, Color::rgb(1, 0, 0)));
    root->addSubview(std::make_shared<Swatch>(Rect(80, 20, 40, 40), true, Color::rgb(0, 1, 0)));
    auto scroll = std::make_shared<ScrollView>(Rect(130, 0, 60, 100));
    // A background would be drawn as a fill of its own and upset the count of three fills below.
    // The window's opacity and shadow are switched off further down for the same reason.
    scroll->drawsBackground = false;
    auto doc = std::make_shared<Swatch>(Rect(0, 0, 300, 100), true, Color::rgb(0, 0, 1));
    scroll->setDocumentView(doc);
    root->addSubview(scroll);
    // Shifts the document 5 points to the left, so its square begins at 130 - 5 = 125 in the
    // window, partly outside the clip view.
    scroll->contentView()->scrollToPoint(Point{5, 0});
    auto hidden = std::make_shared<Swatch>(Rect(0, 0, 10, 10), false, Color::white(1));
    hidden->setHidden(true);
    root->addSubview(hidden);

    RecordingContext rec;
    window->setOpaque(false);
    window->setHasShadow(false);
    // Renders the window straight into the recording. It was never ordered in, so neither the
    // desktop nor other windows take part.
    window->render(rec, Rect(0, 0, 200, 100));
    std::vector<Rect> fills;
    for (const auto& op : rec.ops(DrawOp::Kind::fill)) fills.push_back(op.deviceBounds());
    // In the image (y down): the red square sits 10 above the bottom of its view, the green
    // one at the top of its view, the blue one scrolled 5 points to the left and clipped.
    ASSERT_EQ(fills.size(), 3u) << "a hidden view draws nothing";
    // The image counts from the top of 100 points. The red view ends at 100 - 20 = 80, so its
    // square covers 70 to 80. The green view begins at 100 - 60 = 40, and its square starts right
    // there.
    EXPECT_EQ(fills[0], Rect(20, 70, 10, 10));
    EXPECT_EQ(fills[1], Rect(80, 40, 10, 10));
    EXPECT_EQ(fills[2], Rect(125, 0, 10, 10));
    const auto clips = rec.ops(DrawOp::Kind::clip);
    EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [](const DrawOp& c) { return c.deviceBounds() == Rect(130, 0, 60, 100); }))
        << "the clip view clips its document";

    // Hit testing and conversion agree with the drawing.
    EXPECT_EQ(root->hitTest(Point{25, 75}), root) << "the red view is at the bottom";
    // 25 up from the bottom is inside the red view, which covers 20 to 60; the point 75 up, tested
    // before, is above it and so belongs to the root.
    EXPECT_NE(root->hitTest(Point{25, 25}), root);
    // 131 is 1 point into the clip view, plus the 5 it is scrolled by, which makes 6. The document
    // is flipped, so 99 up from the bottom is 1 down from the top.
    EXPECT_EQ(doc->convertFromWindow(Point{131, 99}), (Point{6, 1}));
    EXPECT_EQ(root->hitTest(Point{131, 99}), doc);
}

TEST(ScreenImages, TheRunningProgramWritesIntoTheFolderItIsGiven) {
    const testsupport::ScratchFolder scratch("sliverine-screen-dir");
    const auto dir = scratch / "images";
    ::setenv("SLIVERINE_SCREEN_DIR", dir.c_str(), 1);
    {
        // Made after the variable is set and destroyed at the end of the inner block, before the
        // variable is removed and the folder deleted, so nothing can write into the folder
        // afterwards.
        sim::World world;
        sim::DisplaySpec d;
        d.frame = Rect(0, 0, 800, 600);
        world.desktop().addDisplay(d);
        // Setting the policy is what marks the program as started here. The second that follows
        // gives the screen time to settle and the picture to be written.
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);  // the program starts
        world.advance(1.0);
        const auto png = summarizePng(dir / "display-1.png");
        // An EXPECT that tests the result before using it, not an ASSERT: a failure must not leave
        // the test early, or the environment variable would stay set for the tests after it.
        EXPECT_TRUE(png && png->width == 800);
    }
    ::unsetenv("SLIVERINE_SCREEN_DIR");
    std::filesystem::remove_all(dir);
}
