// Kinds of application windows that window managers meet: applications that animate their
// frame changes while the enhanced user interface is on, terminals that size in character
// cells, native tab groups, and native full screen with its transition.

#include <gtest/gtest.h>

#include "platform/ax/AXElement.hpp"
#include "platform/ax/AXObserver.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "support/SimDesktop.hpp"

namespace platform {
namespace {

using sim::WindowNumber;

// Drives windows of simulated applications through Accessibility attribute writes, then reads the
// outcome back through Accessibility, the window list and the desktop's own records. A test
// launches an application, opens windows and writes an attribute. It then advances the world's
// clock, since animations and transitions progress in simulated time. Notifications reach the
// tests through listen(), whose observer appends to the shared record that count() reads. The
// world has to run after a change before that record is complete.
class WindowBehaviourTest : public ::testing::Test {
protected:
    sim::World world;
    // Members are initialized in the order declared: the world has to come before this reference
    // into it, and the reference before the display that is added through it.
    sim::Desktop& desktop = world.desktop();
    // The second Space lets a test put a window where it is not showing at first.
    sim::DisplayID display = testsupport::addDisplay(desktop, {0, 0, 1440, 900}, {{1, false}, {2, false}});
    // Notification name and window number in order of arrival; the number is empty when the
    // element has none to look up.
    std::vector<std::pair<std::string, std::optional<WindowNumber>>> heard;
    std::shared_ptr<AXObserver> observer;
    std::shared_ptr<int> context = std::make_shared<int>(0);

    // Position and size are separate attributes, so the frame takes two reads. A failed read, a
    // missing value or a value of another kind in either gives no frame at all.
    static std::optional<Rect> frameOf(const AXElement& e) {
        std::optional<Value> p;
        std::optional<Value> s;
        if (e.copyAttributeValue("AXPosition", p) != AXError::success || !p || !p->point()) return std::nullopt;
        if (e.copyAttributeValue("AXSize", s) != AXError::success || !s || !s->size()) return std::nullopt;
        return Rect{*p->point(), *s->size()};
    }
    // False also stands for a failed read or a value that is not a boolean; only true shows that
    // the attribute was read.
    static bool flag(const AXElement& e, std::string_view attribute) {
        std::optional<Value> v;
        return e.copyAttributeValue(attribute, v) == AXError::success && v && v->boolValue() == true;
    }
    /// Records the notifications of an application: on the application and on the windows given.
    void listen(sim::Pid pid, std::initializer_list<const char*> appNames, std::vector<AXElement> windows = {},
                std::initializer_list<const char*> windowNames = {}) {
        auto lookup = axResolveWindowNumberFunction();
        // The callback captures this fixture and writes to its record. A failed assertion here
        // returns from listen() only, and the calling test goes on without an observer.
        ASSERT_EQ(AXObserver::create(pid,
                                     [this, lookup](const AXElement& e, const std::string& name, const std::shared_ptr<void>&) {
                                         std::uint32_t n = 0;
                                         heard.emplace_back(name, lookup(e, &n) == AXError::success ? std::optional(n) : std::nullopt);
                                     },
                                     observer),
                  AXError::success);
        // Application names are registered on the application element, window names on each window
        // given. With the default empty lists the second pair of loops does nothing.
        for (const char* name : appNames) observer->addNotification(AXElement::application(pid), name, context);
        for (const auto& w : windows)
            for (const char* name : windowNames) observer->addNotification(w, name, context);
        // Callbacks come through the main run loop, so the tests let the world run before they
        // look at what was heard.
        observer->addToMainRunLoop();
    }
    // Counts exact names since the record was last cleared.
    std::size_t count(const std::string& name) const {
        return static_cast<std::size_t>(std::count_if(heard.begin(), heard.end(), [&](const auto& h) { return h.first == name; }));
    }
    // Keeps the order of the window list. Both members are dereferenced unchecked, so each row
    // must carry an owner and each row of this application a number.
    std::vector<WindowNumber> onScreen(sim::Pid pid) const {
        std::vector<WindowNumber> out;
        auto list = copyWindowInfo(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements, kNullWindowID);
        for (const auto& row : *list->array())
            if (row.member(kWindowOwnerPIDKey)->integerValue() == pid)
                out.push_back(static_cast<WindowNumber>(*row.member(kWindowNumberKey)->integerValue()));
        return out;
    }
};

TEST_F(WindowBehaviourTest, WithTheEnhancedInterfaceOnAFrameChangeIsAnimatedStepByStepAndMayEndOff) {
    sim::ApplicationBehaviour b;
    b.supportsEnhancedUserInterface = true;
    // Four steps of 0.02 s make an animation of 0.08 s, and the window comes to rest 3 points away
    // from the origin asked for.
    b.animationSteps = 4;
    b.animationStepSeconds = 0.02;
    b.animationEndsOff = 3;
    const sim::Pid pid = testsupport::launchApp(desktop, "Browser", b);
    const WindowNumber w = testsupport::openWindow(desktop, pid, {100, 100, 800, 600});
    auto e = testsupport::windowElement(pid, w).value();
    listen(pid, {}, {e}, {"AXWindowMoved", "AXWindowResized"});
    const AXElement app = AXElement::application(pid);

    // Off: the frame changes at once.
    ASSERT_EQ(e.setAttributeValue("AXPosition", Point{200, 100}), AXError::success);
    EXPECT_EQ(frameOf(e), (Rect{200, 100, 800, 600}));

    // The switch is an attribute of the application, not of the window, yet it changes how the
    // window's frame writes behave.
    ASSERT_EQ(app.setAttributeValue("AXEnhancedUserInterface", true), AXError::success);
    world.runUntilIdle();
    // The direct move above was announced too; without running idle and clearing, it would add to
    // the four moves counted below.
    heard.clear();
    ASSERT_EQ(e.setAttributeValue("AXPosition", Point{600, 300}), AXError::success);
    ASSERT_EQ(e.setAttributeValue("AXSize", Size{400, 200}), AXError::success);
    EXPECT_EQ(frameOf(e), (Rect{200, 100, 800, 600}));  // nothing yet
    // 0.041 s is just past two of the four steps, so origin and width must lie strictly between
    // their old and new values.
    world.advance(0.041);
    const Rect halfway = frameOf(e).value();
    EXPECT_GT(halfway.minX(), 200);
    EXPECT_LT(halfway.minX(), 600);
    EXPECT_LT(halfway.width(), 800);
    EXPECT_GT(halfway.width(), 400);
    // 0.141 s in all, well past the 0.08 s the steps take.
    world.advance(0.1);
    // The offset of 3 applies to both coordinates of the origin (600 to 603, 300 to 303), while
    // the size arrives exactly.
    EXPECT_EQ(frameOf(e), (Rect{603, 303, 400, 200}));
    // Each of the four steps announces a move and a resize of its own.
    EXPECT_EQ(count("AXWindowMoved"), 4u);
    EXPECT_EQ(count("AXWindowResized"), 4u);
}

TEST_F(WindowBehaviourTest, ATerminalSizesInWholeCharacterCellsNotAboveTheSizeAskedFor) {
    const sim::Pid pid = testsupport::launchApp(desktop, "Terminal");
    sim::WindowBehaviour cells;
    cells.cellSize = Size{7, 16};
    cells.minSize = Size{140, 96};
    const WindowNumber w = testsupport::openWindow(desktop, pid, {100, 100, 700, 480}, cells);
    auto e = testsupport::windowElement(pid, w).value();
    struct Case {
        Size asked;
        Size readBack;
    };
    // Sizes round down to whole cells of 7 by 16: 800 gives 114 cells or 798, and 600 gives 37
    // cells or 592. 495.99 is a hair under 31 rows and still gives 30, or 480. 100 by 50 is raised
    // to the minimum of 140 by 96.
    for (const auto& c : {Case{{800, 600}, {798, 592}}, Case{{700, 480}, {700, 480}}, Case{{100, 50}, {140, 96}},
                          Case{{706.9, 495.99}, {700, 480}}}) {
        // The write succeeds even when the size is adjusted, so only reading back tells what the
        // window took.
        ASSERT_EQ(e.setAttributeValue("AXSize", c.asked), AXError::success);
        EXPECT_EQ(frameOf(e)->size, c.readBack) << c.asked.width << " x " << c.asked.height;
    }
}

TEST_F(WindowBehaviourTest, TabsShareOneFrameAndOnlyTheSelectedTabIsOnScreen) {
    const sim::Pid pid = testsupport::launchApp(desktop, "Finder");
    const WindowNumber first = testsupport::openWindow(desktop, pid, {100, 100, 800, 600});
    sim::WindowSpec tab;
    tab.tabOf = first;
    tab.frame = {500, 500, 300, 300};  // a tab takes its group's frame
    const WindowNumber second = desktop.openWindow(pid, tab).value();
    const WindowNumber third = desktop.openWindow(pid, tab).value();

    std::optional<Value> windows;
    AXElement::application(pid).copyAttributeValue("AXWindows", windows);
    // Tabs that are not showing are still listed as windows of the application.
    ASSERT_EQ(windows->array()->size(), 3u);
    for (WindowNumber n : {first, second, third})
        EXPECT_EQ(frameOf(testsupport::windowElement(pid, n).value()), (Rect{100, 100, 800, 600})) << n;
    // Opening tabs does not select them; the first window stays the visible one.
    EXPECT_EQ(onScreen(pid), std::vector<WindowNumber>{first});

    // Selecting a tab shows it in place of the others and moves the focus to it.
    const AXElement secondElement = testsupport::windowElement(pid, second).value();
    // Listening starts only now, so the openings above are not in the record.
    listen(pid, {"AXFocusedWindowChanged"});
    ASSERT_EQ(secondElement.setAttributeValue("AXMain", true), AXError::success);
    world.runUntilIdle();
    EXPECT_EQ(onScreen(pid), std::vector<WindowNumber>{second});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, second);
    EXPECT_TRUE(flag(secondElement, "AXMain"));

    // Moving one tab moves the group.
    ASSERT_EQ(testsupport::windowElement(pid, third)->setAttributeValue("AXPosition", Point{40, 60}), AXError::success);
    // The third tab was moved while the second was selected, so even a hidden tab carries the
    // whole group along.
    for (WindowNumber n : {first, second, third}) EXPECT_EQ(desktop.window(n)->frame.origin, (Point{40, 60})) << n;

    // Closing the selected tab shows another of its group.
    desktop.closeWindow(second);
    // Only the number of visible tabs is checked; which of the two remaining ones takes over is
    // left open.
    EXPECT_EQ(onScreen(pid).size(), 1u);
}

TEST_F(WindowBehaviourTest, FullScreenTakesATransitionAndThenRefusesMovesAndResizes) {
    const sim::Pid pid = testsupport::launchApp(desktop, "Movie");
    const WindowNumber w = testsupport::openWindow(desktop, pid, {100, 100, 800, 600});
    auto e = testsupport::windowElement(pid, w).value();
    listen(pid, {}, {e}, {"AXWindowResized"});
    // Drops what launching and opening posted, so the single notification expected below belongs
    // to the transition.
    desktop.clearPostedNotifications();

    // Success means the request was taken. The attribute stays false until the transition has run.
    ASSERT_EQ(e.setAttributeValue("AXFullScreen", true), AXError::success);
    EXPECT_FALSE(flag(e, "AXFullScreen"));
    // The system's backdrop covers the display meanwhile.
    auto list = copyWindowInfo(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements, kNullWindowID);
    bool backdrop = false;
    // The backdrop is recognized by its owner, the system process, together with bounds equal to
    // the whole display.
    for (const auto& row : *list->array())
        backdrop = backdrop || (row.member(kWindowOwnerPIDKey)->integerValue() == desktop.systemProcess() &&
                                rectFromDictionary(*row.member(kWindowBoundsKey)) == Rect{0, 0, 1440, 900});
    EXPECT_TRUE(backdrop);
    // Stops 0.05 s short of the end; the next 0.1 s then crosses it, which pins the moment of
    // change from both sides.
    world.advance(sim::kFullScreenTransitionSeconds - 0.05);
    EXPECT_FALSE(flag(e, "AXFullScreen"));
    world.advance(0.1);
    EXPECT_TRUE(flag(e, "AXFullScreen"));
    EXPECT_EQ(frameOf(e), (Rect{0, 0, 1440, 900}));
    EXPECT_EQ(count("AXWindowResized"), 1u);
    ASSERT_EQ(desktop.postedNotifications().size(), 1u);
    EXPECT_EQ(desktop.postedNotifications()[0].name, sim::kActiveSpaceDidChange);
    EXPECT_EQ(onScreen(pid), std::vector<WindowNumber>{w});  // the backdrop is gone

    // In full screen these writes answer success and change nothing, so a caller learns of the
    // refusal only from the frame.
    EXPECT_EQ(e.setAttributeValue("AXPosition", Point{10, 40}), AXError::success);
    EXPECT_EQ(e.setAttributeValue("AXSize", Size{300, 200}), AXError::success);
    EXPECT_EQ(frameOf(e), (Rect{0, 0, 1440, 900}));

    ASSERT_EQ(e.setAttributeValue("AXFullScreen", false), AXError::success);
    world.advance(sim::kFullScreenTransitionSeconds + 0.05);
    EXPECT_FALSE(flag(e, "AXFullScreen"));
    // The frame from before full screen returns, not the one asked for in between.
    EXPECT_EQ(frameOf(e), (Rect{100, 100, 800, 600}));
}

TEST_F(WindowBehaviourTest, BringingBackAMinimizedWindowShowsItsSpaceFirst) {
    const sim::Pid pid = testsupport::launchApp(desktop, "Notes");
    sim::WindowSpec spec;
    spec.space = 2;
    const WindowNumber w = desktop.openWindow(pid, spec).value();
    desktop.setMinimized(w, true);
    // Opening and minimizing a window on Space 2 must leave Space 1 current, or the switch below
    // would prove nothing.
    ASSERT_EQ(desktop.display(display)->currentSpace, 1);
    auto e = testsupport::windowElement(pid, w).value();  // a minimized window is listed
    desktop.clearPostedNotifications();
    ASSERT_EQ(e.setAttributeValue("AXMinimized", false), AXError::success);
    // The Space changes with the write itself, before any time passes; the window follows only
    // after the Dock's restore time.
    EXPECT_EQ(desktop.display(display)->currentSpace, 2);
    ASSERT_FALSE(desktop.postedNotifications().empty());
    EXPECT_EQ(desktop.postedNotifications()[0].name, sim::kActiveSpaceDidChange);
    world.advance(sim::kDockRestoreSeconds + 0.01);
    EXPECT_EQ(onScreen(pid), std::vector<WindowNumber>{w});
}

}  // namespace
}  // namespace platform
