/*
 * Runs one scroll tap on its own serial queue while a second thread scrolls and a third creates
 * and drops pass-through taps. The main thread runs the engine until a poll has counted a delivery
 * for each scroll sent, or a time limit ends the wait. It then joins both threads and checks
 * order, destination and queue. The tap's callback reports through atomics, since it runs off the
 * main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/input/EventTap.hpp"
#include "platform/input/HotKeys.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

using namespace platform;
using To = sim::InputDevices::Delivery::To;

// The scroll tap lives on a serial queue of its own (its thread's run loop) while the person
// scrolls from one thread and another thread keeps creating, attaching and dropping taps.
TEST(EventTapThreads, ScrollTapDeliversOnItsOwnQueueWhileTapsComeAndGo) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& input = world.input();
    input.setTapTimeout(60);  // timing is not under test here; a slow sanitizer build must not trip it

    constexpr std::uint64_t ctrlOpt = ModifierFlag::control | ModifierFlag::option;
    constexpr int kEvents = 300;
    auto scrollQueue = makeSerialQueue("scroll-tap");
    std::atomic<int> scrollsSeen{0};
    std::atomic<bool> offQueue{false};
    EventTapRef scrollTap;  // written on the scroll queue before `ready`, read after
    Semaphore ready;
    scrollQueue->async([&] {
        scrollTap = EventTap::create(EventTapLocation::session, EventTapPlacement::headInsert, EventTapOptions::active,
                                     eventMaskBit(EventType::scrollWheel), [&](EventType type, EventRef e) -> EventRef {
                                         if (!scrollQueue->isCurrent()) offQueue = true;
                                         if (type != EventType::scrollWheel) return e;
                                         ++scrollsSeen;
                                         // Returning null swallows the event, which is then
                                         // recorded as delivered to the tap; returning it lets it
                                         // go on to the application. Both modifiers must be set,
                                         // so a mask test against either one alone would not do.
                                         return (e->flags() & ctrlOpt) == ctrlOpt ? nullptr : e;
                                     });
        if (scrollTap) scrollTap->attach(scrollQueue);
        ready.signal();
    });
    ASSERT_TRUE(ready.wait(10));
    ASSERT_TRUE(scrollTap);

    std::atomic<bool> stopChurn{false};
    std::atomic<int> churned{0};
    std::thread churn([&] {
        while (!stopChurn) {
            // The counter picks the kind of tap: 0 is listen-only and invalidated, 1 active and
            // just dropped, 2 listen-only and dropped, 3 active and invalidated, so both kinds end
            // both ways.
            const bool listen = churned % 2 == 0;
            auto queue = makeSerialQueue("churn");
            auto tap = EventTap::create(EventTapLocation::session,
                                        listen ? EventTapPlacement::tailAppend : EventTapPlacement::headInsert,
                                        listen ? EventTapOptions::listenOnly : EventTapOptions::active,
                                        eventMaskBit(EventType::scrollWheel), [](EventType, EventRef e) { return e; });
            if (!tap) continue;
            tap->attach(queue);
            tap->enable(true);
            (void)tap->isEnabled();
            if (churned % 3 == 0) tap->invalidate();
            ++churned;
        }
    });
    std::thread person([&] {
        for (int i = 0; i < kEvents; ++i) {
            sim::InputDevices::Scroll s;
            s.deltaY = i;
            s.flags = (i % 2) ? ctrlOpt : 0;
            input.scroll(s);
            if (i % 50 == 0) (void)input.eventTaps();
        }
    });

    auto poll = RepeatingTimer::schedule(0.005, mainQueue(), [&] {
        if (input.deliveries().size() >= static_cast<std::size_t>(kEvents)) engine.stop();
    });
    // A lost event would keep the poll from ever stopping the engine; after 60 seconds the run
    // ends anyway and the size check below fails.
    auto guard = mainQueue()->asyncAfter(60, [&] { engine.stop(); });
    engine.run();
    poll->invalidate();
    guard->cancel();
    // Both threads are joined before the first assertion that can return early, because destroying
    // a joinable std::thread terminates the process.
    person.join();
    stopChurn = true;
    churn.join();

    const auto deliveries = input.deliveries();
    ASSERT_EQ(deliveries.size(), static_cast<std::size_t>(kEvents));
    int swallowed = 0;
    for (int i = 0; i < kEvents; ++i) {
        const auto& d = deliveries[static_cast<std::size_t>(i)];
        // The person sent i as the delta of scroll i, so the delta doubles as a sequence number.
        EXPECT_EQ(d.event.doubleValueField(EventField::scrollPointDeltaAxis1), i) << "events keep their order";
        EXPECT_EQ(d.to, (i % 2) ? To::tap : To::application);
        if (d.to == To::tap) ++swallowed;
    }
    EXPECT_EQ(swallowed, kEvents / 2);
    // The callback counts passed events too, so it sees all 300 while only the 150 odd ones are
    // swallowed.
    EXPECT_EQ(scrollsSeen, kEvents);
    EXPECT_FALSE(offQueue);
    EXPECT_GT(churned, 0);
    scrollTap->invalidate();
}
