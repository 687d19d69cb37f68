/*
 * Sends simulated input through event taps and checks who sees each event, in what order and where
 * it ends up. An event passes the enabled, attached taps whose mask includes its type, each called
 * on its own run loop; an active tap may change or swallow it, and the outcome is recorded in the
 * input devices' deliveries. Callbacks run only when a test drives the world with runUntilIdle,
 * advance or runQueue, so a test can act between sending an event and its arrival. Creating a tap
 * needs the desktop's trust, and a tap has to be attached before it sees anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/AppEvent.hpp"
#include "platform/input/EventTap.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

using namespace platform;
using To = sim::InputDevices::Delivery::To;

namespace {

// Bit n selects event type n: 0x66 sets bits 1, 2, 5 and 6, and 0x20000000 sets bit 29.
constexpr EventMask kListenMask = 0x20000066;  // left down/up, moved, left dragged, gesture
// This is 1 << 22; the same 22 appears in the log entries for scroll events.
constexpr EventMask kScrollMask = 0x400000;
// Two flags together: a callback has to compare the masked flags with the whole value, since a
// non-zero result would also accept one key alone.
constexpr std::uint64_t kControlOption = ModifierFlag::control | ModifierFlag::option;

// The callbacks made by makeTap capture the fixture and append to log, while the tests hold their
// taps as locals, which are released before the fixture goes.
struct EventTapTest : ::testing::Test {
    sim::World world;
    sim::InputDevices& input = world.input();
    std::vector<std::string> log;

    /// A tap that logs "<name>:<type>" and answers what `answer` says (the event by default).
    EventTapRef makeTap(const std::string& name, EventTapPlacement placement, EventTapOptions options, EventMask mask,
                        QueueRef runLoop, std::function<EventRef(EventType, EventRef)> answer = nullptr) {
        // The result is null when creation is refused; it is passed on as it is, so callers test
        // it themselves.
        auto tap = EventTap::create(EventTapLocation::session, placement, options, mask,
                                    [this, name, answer](EventType type, EventRef event) {
                                        // The type is logged as an unsigned number, so a scroll
                                        // seen by "head" reads "head:22" and the switched-off
                                        // notices appear as values close to 2^32.
                                        log.push_back(name + ":" + std::to_string(static_cast<std::uint32_t>(type)));
                                        // Leaving out answer passes the event on, whereas an
                                        // answer that returns null swallows it if the tap is
                                        // active.
                                        return answer ? answer(type, event) : event;
                                    });
        // A null run loop leaves the tap created but unattached.
        if (tap && runLoop) tap->attach(std::move(runLoop));
        return tap;
    }

    // One entry per finished event, in delivery order: To::tap for a swallowed event and
    // To::application for one that got through.
    std::vector<To> destinations() const {
        std::vector<To> out;
        for (const auto& d : input.deliveries()) out.push_back(d.to);
        return out;
    }
};

}  // namespace

TEST_F(EventTapTest, CreationNeedsTrust) {
    world.desktop().setTrusted(false);
    // Listen-only and active taps are both refused, and the empty list afterwards shows that a
    // refused attempt leaves no entry behind.
    EXPECT_FALSE(makeTap("listen", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kListenMask, mainQueue()));
    EXPECT_FALSE(makeTap("scroll", EventTapPlacement::headInsert, EventTapOptions::active, kScrollMask, mainQueue()));
    EXPECT_TRUE(input.eventTaps().empty());
    world.desktop().setTrusted(true);  // granted later: the next attempt works
    auto tap = makeTap("listen", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kListenMask, mainQueue());
    ASSERT_TRUE(tap);
    // A new tap is on from the start, without a call to enable.
    EXPECT_TRUE(tap->isEnabled());
    ASSERT_EQ(input.eventTaps().size(), 1u);
    EXPECT_EQ(input.eventTaps()[0].runLoop, "main");
}

TEST_F(EventTapTest, ListenTapSeesItsTypesOnItsRunLoopWithoutChangingThem) {
    std::vector<Event> seen;
    bool onMain = true;
    // Created directly, not through makeTap, because this test attaches the tap later than it
    // creates it.
    auto tap = EventTap::create(EventTapLocation::session, EventTapPlacement::tailAppend, EventTapOptions::listenOnly,
                                kListenMask, [&](EventType type, EventRef event) {
                                    onMain = onMain && isMainQueue();
                                    EXPECT_EQ(type, event->type());
                                    // Keeps a copy of the event, so the checks can read its fields
                                    // after the run is over.
                                    seen.push_back(*event);
                                    return EventRef{};  // a listen-only tap's answer changes nothing
                                });
    ASSERT_TRUE(tap);
    input.movePointer({10, 20});  // not attached yet: the tap sees nothing
    world.runUntilIdle();
    EXPECT_TRUE(seen.empty());

    tap->attach(mainQueue());
    input.holdModifiers(ModifierFlag::shift);
    // The second argument comes back below as the event's windowThatCanHandleEvent field.
    input.movePointer({100, 200}, 42u);
    input.mouseDown();
    // The button is still down, so this move arrives as leftMouseDragged and not as mouseMoved.
    input.movePointer({110, 200});
    input.mouseUp();
    // Neither the scroll nor the key press below is in kListenMask, so both are missing from the
    // expected types.
    input.scroll({.deltaY = 3});
    input.pressKey(sim::key("A"));
    input.touches({Touch{1, TouchPhase::began, TouchType::indirect, false, {0.5, 0.5}}});
    EXPECT_TRUE(seen.empty()) << "taps deliver on their run loop, not in the sender";
    world.runUntilIdle();

    std::vector<EventType> types;
    for (const Event& e : seen) types.push_back(e.type());
    EXPECT_EQ(types, (std::vector<EventType>{EventType::mouseMoved, EventType::leftMouseDown,
                                             EventType::leftMouseDragged, EventType::leftMouseUp, EventType::gesture}));
    EXPECT_TRUE(onMain);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].location(), (Point{100, 200}));
    EXPECT_EQ(seen[0].integerValueField(EventField::windowThatCanHandleEvent), 42);
    // Held modifiers are stamped on later events, here the Shift pressed before the move.
    EXPECT_EQ(seen[0].flags(), ModifierFlag::shift);
    EXPECT_EQ(seen[2].location(), (Point{110, 200}));
    ASSERT_TRUE(seen[4].touches());
    EXPECT_EQ(seen[4].touches()->size(), 1u);
    // The callback answered null to everything, so one To::tap here would mean that a listen-only
    // tap had swallowed an event.
    for (const auto& d : input.deliveries()) EXPECT_NE(d.to, To::tap);
}

TEST_F(EventTapTest, ActiveTapsRunInTapOrderAndCanSwallow) {
    auto scrollQueue = makeSerialQueue("scroll-tap");
    bool onOwnQueue = true;
    // Appended first; then a head tap that swallows Control-Option scrolls goes in front of it.
    auto tail = makeTap("tail", EventTapPlacement::tailAppend, EventTapOptions::active, kScrollMask, mainQueue(),
                        [](EventType, EventRef e) {
                            // Changes the event in place; the delivery check further down relies
                            // on 2 becoming 4.
                            e->setDoubleValueField(EventField::scrollPointDeltaAxis1,
                                                   e->doubleValueField(EventField::scrollPointDeltaAxis1) * 2);
                            return e;
                        });
    // Appended behind tail, so it logs after it and sees the event as tail left it.
    auto listen = makeTap("listen", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kScrollMask, mainQueue());
    // Created last but inserted at the head, so it runs first and can keep events from the other
    // two. It also has a run loop of its own, so one event crosses from that queue to main.
    auto head = makeTap("head", EventTapPlacement::headInsert, EventTapOptions::active, kScrollMask, scrollQueue,
                        [&](EventType, EventRef e) {
                            onOwnQueue = onOwnQueue && scrollQueue->isCurrent();
                            // Both flags must be set: Control alone gives a masked value that
                            // differs from kControlOption, and the event goes on.
                            return (e->flags() & kControlOption) == kControlOption ? nullptr : e;
                        });
    ASSERT_TRUE(tail && listen && head);

    input.scroll({.deltaY = 2, .flags = kControlOption});
    world.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"head:22"}) << "a swallowed event goes no further";
    EXPECT_EQ(destinations(), std::vector<To>{To::tap});

    log.clear();
    input.clearDeliveries();
    // Control without Option gets past head, so all three taps run and the application receives
    // the scroll.
    input.scroll({.deltaY = 2, .flags = ModifierFlag::control});
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"head:22", "tail:22", "listen:22"}));
    const auto deliveries = input.deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].to, To::application);
    EXPECT_EQ(deliveries[0].event.doubleValueField(EventField::scrollPointDeltaAxis1), 4.0)
        << "the application gets the event as the taps changed it";
    EXPECT_TRUE(onOwnQueue);
}

TEST_F(EventTapTest, ScrollEventsCarryTheirFields) {
    std::vector<Event> seen;
    auto tap = makeTap("scroll", EventTapPlacement::headInsert, EventTapOptions::active, kScrollMask, mainQueue(),
                       [&](EventType, EventRef e) {
                           seen.push_back(*e);
                           return e;
                       });
    input.movePointer({300, 400});
    // deltaX is read back from axis 2 and deltaY from axis 1. The fractions are there to tell the
    // double reading from the integer one.
    input.scroll({.deltaX = 3.5, .deltaY = -2.25, .continuous = true, .phase = ScrollPhase::changed});
    input.scroll({.deltaY = 1, .continuous = false});
    // Only the momentum phase is set here, which shows that it is kept in a field apart from the
    // scroll phase.
    input.scroll({.continuous = true, .phase = ScrollPhase::none, .momentumPhase = MomentumPhase::carryOn});
    world.runUntilIdle();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].location(), (Point{300, 400}));
    EXPECT_EQ(seen[0].integerValueField(EventField::scrollIsContinuous), 1);
    EXPECT_EQ(seen[0].doubleValueField(EventField::scrollPointDeltaAxis2), 3.5);
    EXPECT_EQ(seen[0].doubleValueField(EventField::scrollPointDeltaAxis1), -2.25);
    // Reading -2.25 as an integer gives -2, not the -3 that rounding down would give.
    EXPECT_EQ(seen[0].integerValueField(EventField::scrollPointDeltaAxis1), -2);
    EXPECT_EQ(seen[0].integerValueField(EventField::scrollPhase), 2);
    EXPECT_EQ(seen[0].integerValueField(EventField::scrollMomentumPhase), 0);
    EXPECT_EQ(seen[1].integerValueField(EventField::scrollIsContinuous), 0);
    EXPECT_EQ(seen[2].integerValueField(EventField::scrollMomentumPhase), 2);
    // Number 123 is the momentum phase field, so the raw number must give the same 2 as the named
    // field above.
    EXPECT_EQ(seen[2].integerValueField(static_cast<EventField>(123)), 2) << "fields are read by number";
}

TEST_F(EventTapTest, LaterEventsWaitForAnActiveTapsAnswer) {
    auto slowQueue = makeSerialQueue("slow");
    // This queue is not run by the runQueue("main") call below, which leaves the scroll without an
    // answer for as long as the test needs.
    auto active = makeTap("active", EventTapPlacement::headInsert, EventTapOptions::active, kScrollMask, slowQueue);
    auto listen = makeTap("listen", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kListenMask, mainQueue());
    input.scroll({.deltaY = 1});
    input.movePointer({5, 5});
    // Only main runs. The move is the one event that listen wants, yet it may not overtake the
    // scroll, although scrolls are not in listen's mask.
    world.virtualEngine()->runQueue("main");
    EXPECT_TRUE(log.empty()) << "the move waits behind the scroll";
    EXPECT_TRUE(input.deliveries().empty());
    // Running every queue lets the active tap answer; the scroll is then delivered first and the
    // move after it, in the order they were sent.
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"active:22", "listen:5"}));
    const auto d = input.deliveries();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].event.type(), EventType::scrollWheel);
    EXPECT_EQ(d[1].event.type(), EventType::mouseMoved);
}

TEST_F(EventTapTest, SlowCallbackGetsTheTapSwitchedOffUntilItEnablesItself) {
    auto scrollQueue = makeSerialQueue("scroll-tap");
    // Declared before it is made because the callback captures it by reference and calls enable on
    // it; the assignment is done before any event is sent.
    EventTapRef tap;
    bool slow = true;
    tap = makeTap("scroll", EventTapPlacement::headInsert, EventTapOptions::active, kScrollMask, scrollQueue,
                  [&](EventType type, EventRef e) -> EventRef {
                      // The notice comes through the same callback as ordinary events, with a type
                      // of its own. It has to be handled before the slow path, or the tap would
                      // stay off.
                      if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
                          tap->enable(true);
                          return e;
                      }
                      // Charges simulated time to the queue, so the test does not really wait. The
                      // null answer that follows comes too late to swallow the event.
                      if (slow) chargeCurrentQueue(1.5);  // longer than the system waits
                      return nullptr;
                  });
    ASSERT_TRUE(tap);
    input.scroll({.deltaY = 1});
    world.advance(2);
    EXPECT_EQ(destinations(), std::vector<To>{To::application}) << "the system passed the event on when it gave up";
    // 4294967294 is 0xFFFFFFFE, the timeout notice; the user-input notice checked further down is
    // one higher, 0xFFFFFFFF.
    EXPECT_EQ(log, (std::vector<std::string>{"scroll:22", "scroll:4294967294"}));
    EXPECT_TRUE(tap->isEnabled()) << "the tap enabled itself again on the notice";

    slow = false;
    input.clearDeliveries();
    input.scroll({.deltaY = 1});
    world.advance(2);
    EXPECT_EQ(destinations(), std::vector<To>{To::tap}) << "a quick answer swallows again";

    // The person's input can switch every tap off; each is told so.
    log.clear();
    auto listen = makeTap("listen", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kListenMask, mainQueue());
    input.disableEventTaps(EventType::tapDisabledByUserInput);
    // Checked before the queues run: the tap is off at once, and its notice only arrives with the
    // next run.
    EXPECT_FALSE(listen->isEnabled());
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"scroll:4294967295", "listen:4294967295"}));
    // listen got its notice but never enabled itself, so it misses this move. The scroll tap did
    // turn itself on again, but moves are not in its mask.
    input.movePointer({1, 1});
    world.runUntilIdle();
    EXPECT_EQ(log.size(), 2u) << "a switched-off tap sees nothing";
}

TEST_F(EventTapTest, DetachedDisabledOrDroppedTapsSeeNothing) {
    // This tap would swallow every scroll it saw, so a delivery to the application proves that it
    // was passed by.
    auto a = makeTap("a", EventTapPlacement::tailAppend, EventTapOptions::active, kScrollMask, mainQueue(),
                     [](EventType, EventRef) { return EventRef{}; });
    auto b = makeTap("b", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kScrollMask, mainQueue());
    auto c = makeTap("c", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kScrollMask, mainQueue());
    a->detach();
    b->enable(false);
    c.reset();  // dropping the last reference takes the tap out of the stream
    input.scroll({.deltaY = 1});
    input.movePointer({1, 1});
    world.runUntilIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(destinations(), (std::vector<To>{To::application, To::application}));
    // Detached and disabled taps stay registered; only c, whose last reference was dropped, is
    // gone.
    EXPECT_EQ(input.eventTaps().size(), 2u);
    EXPECT_EQ(input.eventTaps()[0].runLoop, "");

    // A tap detached or moved while an event waits for it on its run loop does not get it there.
    auto other = makeSerialQueue("other");
    a->attach(mainQueue());
    b->enable(true);
    // Sent while a and b are both ready on main, so the event is already under way when the next
    // two calls take them off that run loop.
    input.scroll({.deltaY = 1});
    a->attach(other);
    b->detach();
    world.runUntilIdle();
    EXPECT_TRUE(log.empty());
    // The event is not sent again to a's new run loop; it skips both taps and reaches the
    // application.
    EXPECT_EQ(input.deliveries().back().to, To::application);

    a->invalidate();
    EXPECT_FALSE(a->isValid());
    // Invalidation is final, unlike detach or enable(false), which were undone above by attach and
    // enable(true).
    a->enable(true);
    EXPECT_FALSE(a->isEnabled()) << "an invalidated tap stays off";
    input.scroll({.deltaY = 1});
    world.runUntilIdle();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventTapTest, GestureEventsBecomeApplicationEventsOnlyWithTouchData) {
    std::vector<std::optional<AppEvent>> made;
    auto tap = makeTap("listen", EventTapPlacement::tailAppend, EventTapOptions::listenOnly, kListenMask, mainQueue(),
                       [&](EventType, EventRef e) {
                           // Stores the optional result even when it is empty, so made has one
                           // entry per gesture and its indexes match the sending order.
                           made.push_back(AppEvent::fromEvent(*e));
                           return e;
                       });
    // Phases, types and the fourth value vary between the touches, so the equality check below
    // would notice a touch that was dropped, reordered or altered.
    const std::vector<Touch> fingers = {
        {1, TouchPhase::moved, TouchType::indirect, false, {0.4, 0.5}},
        {2, TouchPhase::stationary, TouchType::indirect, true, {0.6, 0.5}},
        {3, TouchPhase::ended, TouchType::direct, false, {0.1, 0.9}},
    };
    input.touches(fingers);
    input.unreadableGesture();
    // An empty touch list still counts as touch data: it gives an application event without
    // touches, while the unreadable gesture before it gives none at all.
    input.touches({});
    world.runUntilIdle();
    ASSERT_EQ(made.size(), 3u);
    ASSERT_TRUE(made[0]);
    EXPECT_EQ(made[0]->type(), EventType::gesture);
    EXPECT_EQ(made[0]->allTouches(), fingers);
    EXPECT_FALSE(made[1]) << "without touch data no application event can be made";
    ASSERT_TRUE(made[2]);
    EXPECT_TRUE(made[2]->allTouches().empty()) << "all fingers lifted";
    // A tap's switched-off notice is not real input, so it cannot become an application event
    // either.
    EXPECT_FALSE(AppEvent::fromEvent(Event(EventType::tapDisabledByTimeout)));

    const auto four = sim::InputDevices::fingers(4, {0.5, 0.25});
    ASSERT_EQ(four.size(), 4u);
    double x = 0, y = 0;
    for (const Touch& t : four) {
        // Adding a quarter of each position gives the mean, which must be the centre asked for,
        // (0.5, 0.25); the small tolerance allows for floating-point rounding.
        x += t.normalizedPosition.x / 4;
        y += t.normalizedPosition.y / 4;
        EXPECT_EQ(t.type, TouchType::indirect);
    }
    EXPECT_NEAR(x, 0.5, 1e-12);
    EXPECT_NEAR(y, 0.25, 1e-12);
}
