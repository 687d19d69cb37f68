// The Accessibility interface of the simulated desktop: reads, writes, behaviours of slow,
// hung and stubborn applications, observers and trust.

#include <gtest/gtest.h>

#include "platform/ax/AXElement.hpp"
#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXObserver.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "support/SimDesktop.hpp"

namespace platform {
namespace {

using sim::WindowNumber;

// Gives each test a world of its own with one display of 1440 by 900 points and two Spaces. Time
// in it is virtual and passes when a test advances it, so delays can be checked to the hundredth
// of a second without waiting.
class AccessibilityTest : public ::testing::Test {
protected:
    sim::World world;
    // A reference into the world above. The world must stay declared first, because members are
    // initialised in the order of their declaration.
    sim::Desktop& desktop = world.desktop();
    sim::DisplayID display = 0;

    AccessibilityTest() {
        sim::DisplaySpec d;
        d.frame = {0, 0, 1440, 900};
        // The Spaces are numbered 1 and 2. Windows open on the first unless a test asks for the
        // second in its own WindowSpec.
        d.spaces = {{1, false}, {2, false}};
        display = desktop.addDisplay(d).value();
    }

    sim::Pid launch(const std::string& name, sim::ApplicationBehaviour behaviour = {}) {
        sim::ApplicationSpec a;
        a.name = name;
        a.bundleIdentifier = "org.example." + name;
        // Launching takes no time here, so observers can register right away. The test about
        // registrations during a launch does not use this helper, since it needs the default
        // duration.
        a.launchDuration = 0;
        a.behaviour = std::move(behaviour);
        return desktop.launch(a).value();
    }
    WindowNumber open(sim::Pid pid, Rect frame, sim::WindowBehaviour behaviour = {}) {
        sim::WindowSpec w;
        w.frame = frame;
        w.behaviour = std::move(behaviour);
        return desktop.openWindow(pid, w).value();
    }

    // Empty when the application does not list the window, for instance because it is on another
    // Space. Callers that take value() rely on the window being listed.
    std::optional<AXElement> element(sim::Pid pid, WindowNumber number) { return testsupport::windowElement(pid, number); }
    // Position and size are two separate reads. A failed call, a success without a value and a
    // value of another kind all give nullopt, so a half-read frame is never returned.
    static std::optional<Rect> frameOf(const AXElement& e) {
        std::optional<Value> p;
        std::optional<Value> s;
        if (e.copyAttributeValue("AXPosition", p) != AXError::success || !p || !p->point()) return std::nullopt;
        if (e.copyAttributeValue("AXSize", s) != AXError::success || !s || !s->size()) return std::nullopt;
        return Rect{*p->point(), *s->size()};
    }
};

TEST_F(AccessibilityTest, TheWindowListAndTheAccessibilityViewAgree) {
    const sim::Pid a = launch("Alpha");
    const sim::Pid b = launch("Beta");
    const WindowNumber a1 = open(a, {20, 40, 700, 500});
    const WindowNumber a2 = open(a, {300, 60, 500, 400});
    const WindowNumber b1 = open(b, {600, 100, 800, 600});
    const WindowNumber minimized = open(b, {50, 50, 400, 300});
    // Minimizing takes this window out of the on-screen list but leaves it in the Accessibility
    // view, so it separates the two views that otherwise agree.
    desktop.setMinimized(minimized, true);
    sim::WindowSpec elsewhere;
    elsewhere.space = 2;
    const WindowNumber away = desktop.openWindow(a, elsewhere).value();

    auto list = copyWindowInfo(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements, kNullWindowID);
    ASSERT_TRUE(list && list->array());
    std::vector<WindowNumber> listed;
    for (const auto& row : *list->array()) {
        // Rows on other layers are not ordinary windows and have no counterpart to look up through
        // Accessibility.
        if (row.member(kWindowLayerKey)->integerValue() != 0) continue;
        const auto number = static_cast<WindowNumber>(*row.member(kWindowNumberKey)->integerValue());
        const auto pid = static_cast<sim::Pid>(*row.member(kWindowOwnerPIDKey)->integerValue());
        listed.push_back(number);
        auto e = element(pid, number);
        ASSERT_TRUE(e) << number;
        // The two frames come by different ways, one from two attributes and one from the bounds
        // dictionary, yet share one coordinate system and must match without conversion.
        EXPECT_EQ(frameOf(*e), rectFromDictionary(*row.member(kWindowBoundsKey)));
    }
    // The list runs from front to back, so the window opened last comes first. The minimized one
    // and the one on Space 2 are absent.
    EXPECT_EQ(listed, (std::vector<WindowNumber>{b1, a2, a1}));
    // A minimized window is off the window list but still one of its application's windows;
    // a window of another Space is in neither view, but it still exists.
    EXPECT_TRUE(element(b, minimized));
    EXPECT_FALSE(element(a, away));
    // Asking for one window by number finds it although it is minimized and the on-screen list
    // leaves it out.
    auto one = copyWindowInfo(kWindowListOptionIncludingWindow, minimized);
    ASSERT_TRUE(one && one->array());
    EXPECT_EQ(one->array()->size(), 1u);

    // A move through Accessibility shows in the window list.
    auto e = element(a, a1).value();
    // The position alone is written, so the size must still be 700 by 500 afterwards.
    ASSERT_EQ(e.setAttributeValue("AXPosition", Point{100, 200}), AXError::success);
    auto after = copyWindowInfo(kWindowListOptionIncludingWindow, a1);
    EXPECT_EQ(rectFromDictionary(*(*after->array())[0].member(kWindowBoundsKey)), (Rect{100, 200, 700, 500}));
}

TEST_F(AccessibilityTest, MinimizedWindowsAndWindowsOfAHiddenApplicationStayInTheApplicationsWindows) {
    const sim::Pid a = launch("Alpha");
    const WindowNumber shown = open(a, {20, 40, 700, 500});
    const WindowNumber docked = open(a, {300, 60, 500, 400});
    sim::WindowSpec elsewhere;
    elsewhere.space = 2;
    // Minimized and on Space 2 at once. Being in the Dock outweighs the Space: the application
    // goes on listing this window, unlike one that is merely on a Space not shown.
    elsewhere.minimized = true;
    const WindowNumber dockedElsewhere = desktop.openWindow(a, elsewhere).value();
    const WindowNumber fullScreen = open(a, {100, 100, 600, 400});
    ASSERT_TRUE(desktop.setMinimized(docked, true));
    ASSERT_TRUE(desktop.setFullScreen(fullScreen, true));
    // The change to full screen gets 2 seconds to finish. Only then is the first Space brought
    // back, which leaves the full-screen window on a Space that is not shown.
    world.advance(2);
    ASSERT_TRUE(desktop.switchSpace(display, 1));  // the full-screen Space is no longer shown
    ASSERT_TRUE(desktop.hide(a));
    world.runUntilIdle();

    auto e = element(a, docked);
    ASSERT_TRUE(e);
    std::optional<Value> v;
    ASSERT_EQ(e->copyAttributeValue("AXMinimized", v), AXError::success);
    EXPECT_EQ(v->boolValue(), true);
    EXPECT_TRUE(element(a, shown));           // its application is hidden
    EXPECT_TRUE(element(a, dockedElsewhere));  // in the Dock, on no Space
    EXPECT_FALSE(element(a, fullScreen));      // on a full-screen Space that is not shown

    // The window server lists none of them on screen.
    auto list = copyWindowInfo(kWindowListOptionOnScreenOnly | kWindowListExcludeDesktopElements, kNullWindowID);
    // Rows of other owners may well be there. The check is that no row belongs to the hidden
    // application, whichever of its windows it might be.
    for (const auto& row : *list->array())
        EXPECT_NE(static_cast<sim::Pid>(*row.member(kWindowOwnerPIDKey)->integerValue()), a);
}

TEST_F(AccessibilityTest, FocusNotificationsCarryTheWindowAndComeBeforeItIsAnnouncedOrShown) {
    const sim::Pid a = launch("Alpha");
    const WindowNumber first = open(a, {20, 40, 700, 500});
    struct Heard {
        std::string name;
        std::optional<WindowNumber> window;  // the window the element stands for
        bool onScreen = false;                // the window server's view at delivery
    };
    std::vector<Heard> heard;
    std::shared_ptr<AXObserver> observer;
    // Turns an element into its window number. The callback needs it because a notification
    // delivers an element and no number.
    auto lookup = axResolveWindowNumberFunction();
    ASSERT_EQ(AXObserver::create(a,
                                 [&](const AXElement& e, const std::string& name, const std::shared_ptr<void>&) {
                                     std::uint32_t n = 0;
                                     Heard h{name, std::nullopt, false};
                                     if (lookup(e, &n) == AXError::success) {
                                         // If the lookup fails the notification is still recorded,
                                         // with no window. That keeps the counts of what was heard
                                         // complete.
                                         h.window = n;
                                         // The window list is read inside the callback, since the
                                         // test is about what is on screen at the moment of
                                         // delivery. Read afterwards, it would show the final
                                         // state for every entry.
                                         auto row = copyWindowInfo(kWindowListOptionOnScreenOnly, kNullWindowID);
                                         for (const auto& r : *row->array())
                                             h.onScreen = h.onScreen || r.member(kWindowNumberKey)->integerValue() == n;
                                     }
                                     heard.push_back(h);
                                 },
                                 observer),
              AXError::success);
    // The context has to be kept by the test while notifications are expected; another test below
    // shows that a released one arrives as null.
    auto context = std::make_shared<int>(0);
    for (const char* name : {"AXWindowCreated", "AXFocusedWindowChanged", "AXMainWindowChanged"})
        ASSERT_EQ(observer->addNotification(AXElement::application(a), name, context), AXError::success);
    // The return from the Dock is registered on the window's own element, whereas the three names
    // above are registered on the application.
    ASSERT_EQ(observer->addNotification(element(a, first).value(), "AXWindowDeminiaturized", context), AXError::success);
    observer->addToMainRunLoop();

    // A new window: the focus moves to it before its creation is announced.
    const WindowNumber second = open(a, {300, 60, 500, 400});
    world.runUntilIdle();
    // Checked with an assertion, because the lines below index the three entries.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].name, "AXFocusedWindowChanged");
    EXPECT_EQ(heard[0].window, second);
    EXPECT_EQ(heard[1].name, "AXMainWindowChanged");
    EXPECT_EQ(heard[1].window, second);
    EXPECT_EQ(heard[2].name, "AXWindowCreated");
    EXPECT_EQ(heard[2].window, second);

    // Back from the Dock: the focus arrives while the window is not yet shown.
    desktop.setMinimized(first, true);
    world.runUntilIdle();
    // Minimizing the window moves the focus and is heard too. Dropping those entries lets the
    // numbering start with the restoring.
    heard.clear();
    auto e = element(a, first).value();
    ASSERT_EQ(e.setAttributeValue("AXMinimized", false), AXError::success);
    std::optional<Value> v;
    e.copyAttributeValue("AXMinimized", v);
    // The attribute reads false at once, although the window comes on screen only after the
    // restoring time. A reader cannot take the attribute as proof that the window is visible.
    EXPECT_EQ(v->boolValue(), false);
    world.runUntilIdle();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "AXFocusedWindowChanged");
    EXPECT_EQ(heard[0].window, first);
    EXPECT_FALSE(heard[0].onScreen);
    // The extra hundredth carries the clock past the end of the restoring. The third notification
    // arrives then, and by that time the window is on screen.
    world.advance(sim::kDockRestoreSeconds + 0.01);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].name, "AXWindowDeminiaturized");
    EXPECT_TRUE(heard[2].onScreen);
}

TEST_F(AccessibilityTest, SizesFollowTheWindowsOwnRules) {
    struct Case {
        const char* name;
        sim::WindowBehaviour behaviour;
        Size requested;
        Size atOnce;
        Size later;
    };
    sim::WindowBehaviour minimum;
    minimum.minSize = Size{500, 300};
    sim::WindowBehaviour maximum;
    maximum.maxSize = Size{900, 700};
    sim::WindowBehaviour stubborn;
    stubborn.refusesToShrink = true;
    sim::WindowBehaviour late;
    late.lateSize = 0.15;
    sim::WindowBehaviour clamped;
    clamped.clampsToDisplay = true;
    // Each window starts at 800 by 600. Limits work on width and height separately: with a maximum
    // of 900 by 700, a request for 1000 by 650 gives 900 by 650, and a window that refuses to
    // shrink keeps its width of 800 but grows to 700. The clamped one ends at the display's width
    // and 24 points below its height.
    const Case cases[] = {
        {"plain", {}, {400, 250}, {400, 250}, {400, 250}},
        {"minimum", minimum, {400, 250}, {500, 300}, {500, 300}},
        {"maximum", maximum, {1000, 650}, {900, 650}, {900, 650}},
        {"refuses to shrink", stubborn, {400, 700}, {800, 700}, {800, 700}},
        {"late", late, {400, 250}, {800, 600}, {400, 250}},
        {"clamped to its display", clamped, {2000, 2000}, {1440, 876}, {1440, 876}},
    };
    const sim::Pid a = launch("Alpha");
    for (const auto& c : cases) {
        const WindowNumber w = open(a, {100, 100, 800, 600}, c.behaviour);
        auto e = element(a, w).value();
        // Success says that the request was accepted, not that it was met: every case returns it,
        // even where the size comes out different or later. The caller has to read the size back.
        EXPECT_EQ(e.setAttributeValue("AXSize", c.requested), AXError::success) << c.name;
        EXPECT_EQ(frameOf(e)->size, c.atOnce) << c.name;
        // Longer than the 0.15 seconds of the late window, so its second reading shows the
        // requested size. For the others nothing may change any more.
        world.advance(0.2);
        EXPECT_EQ(frameOf(e)->size, c.later) << c.name;
    }
}

TEST_F(AccessibilityTest, ALateSizeOvertakenByAnotherSizeDoesNotApply) {
    sim::WindowBehaviour late;
    late.lateSize = 0.1;
    const sim::Pid a = launch("Alpha");
    const WindowNumber w = open(a, {100, 100, 800, 600}, late);
    auto e = element(a, w).value();
    e.setAttributeValue("AXSize", Size{400, 300});
    world.advance(0.05);
    e.setAttributeValue("AXSize", Size{600, 500});
    // The clock stands at 0.12. The first size was due at 0.10 but has been replaced, and the
    // second, written at 0.05, is due at 0.15, so the window still has its original size.
    world.advance(0.07);  // the first size would be due now
    EXPECT_EQ(frameOf(e)->size, (Size{800, 600}));
    // At 0.17 the second size has been applied, and the first was never seen in between.
    world.advance(0.05);
    EXPECT_EQ(frameOf(e)->size, (Size{600, 500}));
}

TEST_F(AccessibilityTest, AHungApplicationFailsAfterTheTimeoutAndHoldsUpOnlyItsCallersQueue) {
    sim::ApplicationBehaviour hung;
    hung.hangs = true;
    sim::ApplicationBehaviour slow;
    slow.latency = 0.3;
    const sim::Pid h = launch("Hung", hung);
    const sim::Pid s = launch("Slow", slow);
    const sim::Pid f = launch("Fine");
    open(h, {0, 30, 400, 300});
    open(s, {0, 30, 400, 300});
    open(f, {0, 30, 400, 300});
    // Set on the system-wide element, the timeout becomes the default for elements without one of
    // their own.
    ASSERT_EQ(AXElement::systemWide().setMessagingTimeout(1.0), AXError::success);
    EXPECT_EQ(desktop.defaultMessagingTimeout(), 1.0);
    AXElement quick = AXElement::application(h);
    // This element gets a shorter timeout of its own, which takes precedence over the default. The
    // copy passed to read() below keeps it.
    quick.setMessagingTimeout(0.25);

    struct Outcome {
        AXError error = AXError::success;
        double finished = 0;
    };
    std::map<std::string, Outcome> outcomes;
    const double start = mediaTime();
    auto read = [&](const std::string& label, AXElement e) {
        // Each read has a serial queue to itself. On a shared one, the hung call would delay the
        // reads behind it and their finishing times would add up.
        auto q = makeSerialQueue(label);
        // The label and the element are copied because the block runs after this helper has
        // returned. The outcomes and the start time belong to the test, which is still running
        // then.
        q->async([&, label, e] {
            std::optional<Value> v;
            outcomes[label].error = e.copyAttributeValue("AXWindows", v);
            outcomes[label].finished = mediaTime() - start;
        });
        return q;
    };
    auto q1 = read("ax.hung", AXElement::application(h));
    auto q2 = read("ax.hung.quick", quick);
    auto q3 = read("ax.slow", AXElement::application(s));
    auto q4 = read("ax.fine", AXElement::application(f));
    double mainRan = -1;
    // Shows that the main queue is free while the calls on the other queues are waiting: its block
    // must run at time 0.
    mainQueue()->async([&] { mainRan = mediaTime() - start; });
    // Two virtual seconds are enough for the longest wait, the default timeout of 1.0.
    world.advance(2.0);

    EXPECT_EQ(outcomes["ax.hung"].error, AXError::cannotComplete);
    // A hung application takes exactly as long as the timeout in force: 1.0 by default and 0.25
    // for the quick element. The slow one answers after 0.3, within the default, and so succeeds.
    // The tolerance covers floating point and no real delay.
    EXPECT_NEAR(outcomes["ax.hung"].finished, 1.0, 1e-9);
    EXPECT_EQ(outcomes["ax.hung.quick"].error, AXError::cannotComplete);
    EXPECT_NEAR(outcomes["ax.hung.quick"].finished, 0.25, 1e-9);
    EXPECT_EQ(outcomes["ax.slow"].error, AXError::success);
    EXPECT_NEAR(outcomes["ax.slow"].finished, 0.3, 1e-9);
    EXPECT_EQ(outcomes["ax.fine"].error, AXError::success);
    EXPECT_NEAR(outcomes["ax.fine"].finished, 0.0, 1e-9);
    EXPECT_NEAR(mainRan, 0.0, 1e-9);
}

TEST_F(AccessibilityTest, ReadsAnswerErrorsAndValuesOfTheKindsReadersTellApart) {
    const sim::Pid a = launch("Alpha");
    sim::WindowBehaviour odd;
    // A read that fails outright, next to one below that succeeds and still brings no value.
    // Readers have to tell these two apart.
    odd.failingAttributes["AXSubrole"] = AXError::cannotComplete;
    odd.valueOverrides["AXTitle"] = std::nullopt;  // success without a value
    sim::WindowSpec spec;
    spec.behaviour = odd;
    // The minimize button exists but is disabled, while the full-screen button does not exist at
    // all.
    spec.minimizeButton = sim::ButtonSpec{false, std::nullopt, {}};
    spec.fullScreenButton.reset();
    sim::ButtonSpec noSubrole;
    // These two failures are on the close button itself. The button can still be fetched from the
    // window; it is the reads on it that answer with errors.
    noSubrole.failingAttributes["AXSubrole"] = AXError::noValue;
    noSubrole.failingAttributes["AXEnabled"] = AXError::attributeUnsupported;
    spec.closeButton = noSubrole;
    spec.document = "file:///tmp/report.txt";
    spec.documentIsURL = true;
    const WindowNumber n = desktop.openWindow(a, spec).value();
    auto w = element(a, n).value();

    std::optional<Value> v;
    EXPECT_EQ(w.copyAttributeValue("AXSubrole", v), AXError::cannotComplete);
    EXPECT_FALSE(v);
    EXPECT_EQ(w.copyAttributeValue("AXTitle", v), AXError::success);
    EXPECT_FALSE(v);
    EXPECT_EQ(w.copyAttributeValue("AXRole", v), AXError::success);
    EXPECT_EQ(*v, Value("AXWindow"));
    // A known attribute that this window has nothing for answers noValue. A name that is not known
    // at all, as in the next check, answers attributeUnsupported.
    EXPECT_EQ(w.copyAttributeValue("AXFullScreenButton", v), AXError::noValue);
    EXPECT_EQ(w.copyAttributeValue("AXNoSuchThing", v), AXError::attributeUnsupported);
    EXPECT_EQ(w.copyAttributeValue("AXDocument", v), AXError::success);
    // The document was given as text, but documentIsURL makes it arrive as a URL value. A reader
    // that expects a string would find none.
    ASSERT_TRUE(v && v->url());

    // Buttons are elements of their own.
    ASSERT_EQ(w.copyAttributeValue("AXMinimizeButton", v), AXError::success);
    // The value read from the window holds the button's element, which has to be unwrapped before
    // its own attributes can be read.
    auto minimize = AXElement::fromValue(*v).value();
    EXPECT_EQ(minimize.copyAttributeValue("AXEnabled", v), AXError::success);
    EXPECT_EQ(*v, Value(false));
    EXPECT_EQ(minimize.copyAttributeValue("AXSubrole", v), AXError::success);
    EXPECT_EQ(*v, Value("AXMinimizeButton"));
    ASSERT_EQ(w.copyAttributeValue("AXCloseButton", v), AXError::success);
    auto close = AXElement::fromValue(*v).value();
    EXPECT_EQ(close.copyAttributeValue("AXEnabled", v), AXError::attributeUnsupported);
    EXPECT_EQ(close.copyAttributeValue("AXSubrole", v), AXError::noValue);

    // "AXWindow" of a window is the window itself; "AXParent" the application.
    ASSERT_EQ(w.copyAttributeValue("AXWindow", v), AXError::success);
    // Elements compare by what they stand for: this one was obtained through an attribute and
    // still equals the one found by window number.
    EXPECT_EQ(AXElement::fromValue(*v), w);
    ASSERT_EQ(w.copyAttributeValue("AXParent", v), AXError::success);
    EXPECT_EQ(AXElement::fromValue(*v), AXElement::application(a));

    bool settable = false;
    // Being readable does not make an attribute writable: the position can be set, the title
    // cannot.
    EXPECT_EQ(w.isAttributeSettable("AXPosition", settable), AXError::success);
    EXPECT_TRUE(settable);
    EXPECT_EQ(w.isAttributeSettable("AXTitle", settable), AXError::success);
    EXPECT_FALSE(settable);

    // A closed window's element is invalid.
    desktop.closeWindow(n);
    EXPECT_EQ(w.copyAttributeValue("AXRole", v), AXError::invalidUIElement);
}

// The desktop keeps its latest writes and notifications only: a program that runs for days
// with the desktop under it does not grow by them, and the newest stay readable.
TEST_F(AccessibilityTest, TheRecordsOfWritesAndNotificationsStopAtTheirLimit) {
    const sim::Pid a = launch("Alpha");
    const sim::Pid b = launch("Beta");
    const WindowNumber a1 = open(a, {20, 40, 700, 500});
    open(b, {600, 100, 800, 600});
    // Launching and opening may leave records of their own. Both lists start empty so that the
    // counts below are exact.
    desktop.clearAXWrites();
    desktop.clearPostedNotifications();
    auto e = element(a, a1).value();
    // Three writes more than the record holds. Writes 1, 2 and 3 drop out, so the oldest one kept
    // has x = 4. The x position serves as the running number of each write.
    const std::size_t writes = sim::Desktop::kAXWriteRecord + 3;
    for (std::size_t i = 1; i <= writes; ++i) e.setAttributeValue("AXPosition", Point{static_cast<double>(i), 40});
    const auto kept = desktop.axWrites();
    ASSERT_EQ(kept.size(), sim::Desktop::kAXWriteRecord);
    EXPECT_EQ(kept.front().value, Value(Point{4, 40})) << "the oldest go first";
    EXPECT_EQ(kept.back().value, Value(Point{static_cast<double>(writes), 40}));
    // The count is taken from the kept records. After many writes it stops at the limit and is not
    // a total since the start.
    EXPECT_EQ(desktop.axWriteCount(a1), sim::Desktop::kAXWriteRecord);

    // Each activation posts at least one notification.
    for (std::size_t i = 0; i <= sim::Desktop::kNotificationRecord; ++i) desktop.activate(i % 2 == 0 ? b : a);
    // The loop above may end on either application. Going to b and then to a makes the final step
    // a real change of the active application in both cases.
    desktop.activate(b);
    desktop.activate(a);
    const auto posted = desktop.postedNotifications();
    EXPECT_EQ(posted.size(), sim::Desktop::kNotificationRecord);
    // One activation can post more than one notification, so the last two records are searched and
    // not just the final one.
    EXPECT_TRUE(std::any_of(posted.end() - 2, posted.end(), [&](const sim::SystemNotification& n) { return n.application == a; }))
        << "the latest activation is kept";
}

TEST_F(AccessibilityTest, WritesAreRecordedPerWindowAndFocusRaisesTheWindow) {
    const sim::Pid a = launch("Alpha");
    const sim::Pid b = launch("Beta");
    const WindowNumber a1 = open(a, {20, 40, 700, 500});
    const WindowNumber a2 = open(a, {300, 60, 500, 400});
    open(b, {600, 100, 800, 600});
    // From here on the record contains just the calls made below.
    desktop.clearAXWrites();
    auto e = element(a, a1).value();
    e.setAttributeValue("AXMain", true);
    // Raising is an action and not a write of an attribute. It brings the window to the front but
    // leaves no entry, so the count for this window is 1 and not 2.
    e.performAction("AXRaise");
    AXElement::application(a).setAttributeValue("AXFrontmost", true);
    EXPECT_EQ(desktop.frontmost(), a);
    // The list of windows starts with the frontmost one.
    EXPECT_EQ(desktop.windows().front().number, a1);
    EXPECT_EQ(desktop.application(a)->focusedWindow, a1);
    EXPECT_EQ(desktop.axWriteCount(a1), 1u);
    EXPECT_EQ(desktop.axWriteCount(a2), 0u);
    // Both writes are in the overall record. The one to the application belongs to no window, so
    // it shows up in neither of the two counts per window.
    ASSERT_EQ(desktop.axWrites().size(), 2u);
    EXPECT_EQ(desktop.axWrites()[1].attribute, "AXFrontmost");
    EXPECT_FALSE(desktop.axWrites()[1].window);

    // A write of the wrong kind of value is refused, and recorded as refused.
    EXPECT_EQ(e.setAttributeValue("AXPosition", Size{1, 1}), AXError::illegalArgument);
    // The record for one window includes refused writes with their result, so the latest entry is
    // the refusal and not the last write that worked.
    EXPECT_EQ(desktop.axWrites(a1).back().result, AXError::illegalArgument);
}

TEST_F(AccessibilityTest, ObserversDeliverOnTheMainQueueInOrderWithTheirContext) {
    sim::ApplicationBehaviour b;
    b.refusedNotifications["AXMenuOpened"] = AXError::notificationUnsupported;
    const sim::Pid a = launch("Alpha", b);
    const WindowNumber w = open(a, {20, 40, 700, 500});
    std::vector<std::string> seen;
    std::vector<bool> onMain;
    auto context = std::make_shared<int>(7);
    std::shared_ptr<AXObserver> observer;
    ASSERT_EQ(AXObserver::create(a,
                                 [&](const AXElement&, const std::string& name, const std::shared_ptr<void>& ctx) {
                                     // The callback notes whether it was given a context, which
                                     // tells apart the deliveries before and after the context is
                                     // released.
                                     seen.push_back(name + (ctx ? "" : " (no context)"));
                                     onMain.push_back(isMainQueue());
                                 },
                                 observer),
              AXError::success);
    const AXElement app = AXElement::application(a);
    EXPECT_EQ(observer->addNotification(app, "AXWindowCreated", context), AXError::success);
    // The same name on the same element a second time is refused with an error of its own. The
    // first registration stays in force: the creation below is heard exactly once.
    EXPECT_EQ(observer->addNotification(app, "AXWindowCreated", context), AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer->addNotification(app, "AXMenuOpened", context), AXError::notificationUnsupported);
    auto e = element(a, w).value();
    for (const char* name : {"AXWindowMoved", "AXWindowResized", "AXUIElementDestroyed"})
        EXPECT_EQ(observer->addNotification(e, name, context), AXError::success);
    observer->addToMainRunLoop();

    e.setAttributeValue("AXPosition", Point{0, 100});
    e.setAttributeValue("AXSize", Size{300, 200});
    // The window already has this size. A notification reports a change and not a write, so a
    // program that waits for one after writing an unchanged size would wait in vain.
    e.setAttributeValue("AXSize", Size{300, 200});  // no change, no notification
    open(a, {0, 30, 300, 300});
    EXPECT_TRUE(seen.empty());  // nothing before the main queue runs
    world.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"AXWindowMoved", "AXWindowResized", "AXWindowCreated"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));

    seen.clear();
    // The observer does not keep the context alive. Once the test lets go of it, the callback is
    // still called but receives null, which every callback has to expect.
    context.reset();
    desktop.closeWindow(w);
    world.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"AXUIElementDestroyed (no context)"}));

    // Released: nothing more, not even what was already queued.
    seen.clear();
    open(a, {0, 30, 300, 300});
    // The creation of the window is already queued at this point. Releasing the observer before
    // the queue runs must drop it, or the callback would run for an observer that no longer
    // exists.
    observer.reset();
    world.runUntilIdle();
    EXPECT_TRUE(seen.empty());
    // The desktop forgets the observer as well, so released observers do not pile up with the
    // application.
    EXPECT_EQ(desktop.observerCount(a), 0u);
}

TEST_F(AccessibilityTest, RegistrationsAreRefusedUntilTheApplicationHasFinishedLaunching) {
    sim::ApplicationSpec spec;
    spec.name = "Fresh";
    // Two registrations for new windows will fail even after the launch is over, which is a
    // separate obstacle from the launch itself.
    spec.behaviour.windowCreatedFailures = 2;
    // Launched directly and not through the helper, so that the default launch duration applies.
    const sim::Pid a = desktop.launch(spec).value();
    auto running = RunningApplication::withProcessIdentifier(a);
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->isFinishedLaunching());
    std::vector<std::string> posted;
    // The returned token is kept for the whole test, as it stands for the registration.
    auto token = Workspace::notificationCenter().addObserver(std::string(kRunningApplicationDidFinishLaunchingNotification),
                                                             nullptr, [&](const Notification& n) {
                                                                 posted.push_back(n.name);
                                                                 EXPECT_EQ(Workspace::applicationOf(n)->processIdentifier(), a);
                                                             });

    // The observer itself is made at once; what it registers is refused for a while.
    std::shared_ptr<AXObserver> o;
    ASSERT_EQ(AXObserver::create(a, [](const AXElement&, const std::string&, const std::shared_ptr<void>&) {}, o),
              AXError::success);
    const AXElement app = AXElement::application(a);
    EXPECT_EQ(o->addNotification(app, "AXFocusedWindowChanged", {}), AXError::cannotComplete);
    // One hundredth before the end of the launch everything must still be refused. The next step
    // of 0.02 goes just past it.
    world.advance(sim::ApplicationSpec::kDefaultLaunchDuration - 0.01);
    EXPECT_EQ(o->addNotification(app, "AXFocusedWindowChanged", {}), AXError::cannotComplete);
    EXPECT_TRUE(posted.empty());
    world.advance(0.02);
    EXPECT_TRUE(running->isFinishedLaunching());
    EXPECT_EQ(posted.size(), 1u);
    // The same observer succeeds now. A caller can keep the one it has and repeat the
    // registration, without creating another.
    EXPECT_EQ(o->addNotification(app, "AXFocusedWindowChanged", {}), AXError::success);

    // New windows: refused now and then, by a busy application.
    EXPECT_EQ(o->addNotification(app, "AXWindowCreated", {}), AXError::cannotComplete);
    // The second of the two failures set above. They concern this name alone, since the focus
    // registration was accepted a moment ago. A single retry would not be enough here; the third
    // attempt succeeds.
    EXPECT_EQ(o->addNotification(app, "AXWindowCreated", {}), AXError::cannotComplete);
    EXPECT_EQ(o->addNotification(app, "AXWindowCreated", {}), AXError::success);
}

TEST_F(AccessibilityTest, ObserverCreationCanFailUntilTheApplicationIsReady) {
    sim::ApplicationBehaviour starting;
    // Creating the observer fails twice and then works. Each attempt uses up one failure, with no
    // time passing in between.
    starting.observerFailures = 2;
    starting.refusedNotifications["AXWindowCreated"] = AXError::cannotComplete;
    const sim::Pid a = launch("Alpha", starting);
    auto callback = [](const AXElement&, const std::string&, const std::shared_ptr<void>&) {};
    std::shared_ptr<AXObserver> o;
    EXPECT_EQ(AXObserver::create(a, callback, o), AXError::cannotComplete);
    EXPECT_EQ(AXObserver::create(a, callback, o), AXError::cannotComplete);
    ASSERT_EQ(AXObserver::create(a, callback, o), AXError::success);
    // Having an observer does not mean that it can register. The refusal set for this name has no
    // count and applies on the first try, so both steps need their own error handling.
    EXPECT_EQ(o->addNotification(AXElement::application(a), "AXWindowCreated", {}), AXError::cannotComplete);
}

TEST_F(AccessibilityTest, WithoutTrustEveryCallIsRefusedAndPromptsAreCounted) {
    const sim::Pid a = launch("Alpha");
    desktop.setTrusted(false);
    EXPECT_FALSE(axIsProcessTrusted());
    std::optional<Value> v;
    // Being without trust shows as an error on the call itself and not as an empty list of
    // windows, which would look like an application that has none.
    EXPECT_EQ(AXElement::application(a).copyAttributeValue("AXWindows", v), AXError::apiDisabled);
    std::shared_ptr<AXObserver> o;
    EXPECT_EQ(AXObserver::create(a, [](const AXElement&, const std::string&, const std::shared_ptr<void>&) {}, o),
              AXError::apiDisabled);
    // Just the call with this option asks the person. The one with empty options answers the same
    // but prompts nobody, so two calls leave a count of 1.
    ValueDictionary prompt{{std::string(kAXTrustedCheckOptionPrompt), Value(true)}};
    EXPECT_FALSE(axIsProcessTrustedWithOptions(prompt));
    EXPECT_FALSE(axIsProcessTrustedWithOptions({}));
    EXPECT_EQ(desktop.trustPromptCount(), 1);
    desktop.setTrusted(true);
    EXPECT_TRUE(axIsProcessTrustedWithOptions(prompt));
    EXPECT_EQ(desktop.trustPromptCount(), 1);  // no prompt once trusted
    // Trust takes effect at once: the read that was refused above succeeds for the same
    // application.
    EXPECT_EQ(AXElement::application(a).copyAttributeValue("AXWindows", v), AXError::success);
}

TEST_F(AccessibilityTest, TheWindowNumberLookupCanBeMissingOrFailForOneWindow) {
    const sim::Pid a = launch("Alpha");
    sim::WindowBehaviour anonymous;
    anonymous.hasWindowNumber = false;
    const WindowNumber n = open(a, {0, 30, 300, 300}, anonymous);
    std::optional<Value> windows;
    AXElement::application(a).copyAttributeValue("AXWindows", windows);
    // The element is taken from the application's list by its place, so the number lookup under
    // test plays no part in finding it.
    auto e = AXElement::fromValue((*windows->array())[0]).value();
    auto lookup = axResolveWindowNumberFunction();
    ASSERT_TRUE(lookup);
    // Starts at 1 so that the 0 expected after the failure can only have been written by the
    // lookup. A caller that overlooks the error then holds 0 and not a stale number.
    std::uint32_t number = 1;
    EXPECT_NE(lookup(e, &number), AXError::success);
    EXPECT_EQ(number, 0u);
    // The same element works as soon as its window has a number, so a failed lookup is worth
    // repeating later with the element already held.
    desktop.updateWindowBehaviour(n, [](sim::WindowBehaviour& b) { b.hasWindowNumber = true; });
    EXPECT_EQ(lookup(e, &number), AXError::success);
    EXPECT_EQ(number, n);
    desktop.setWindowNumberLookupAvailable(false);
    // If the lookup is unavailable the function pointer is null. It has to be checked before it is
    // called, separately from the error that a call can return for one window.
    EXPECT_EQ(axResolveWindowNumberFunction(), nullptr);
}

}  // namespace
}  // namespace platform
