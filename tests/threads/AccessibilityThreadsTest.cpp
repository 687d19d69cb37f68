// Accessibility elements used from several application queues at once on real threads, while
// the person moves windows on the main thread and a hung application holds up only its queue.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/ax/AXElement.hpp"
#include "platform/ax/AXObserver.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

// Four applications, the first of them hung, are each used from their own serial queue on real
// threads while the main thread moves the same windows. Each queue reads its application's window
// list; the responsive ones then write 100 positions, and the hung one has to time out. Every job
// reports back on the main queue, and the last report stops the engine. The checks then compare
// write counts, errors, the time the hung call took and whether move notifications arrived.
TEST(AccessibilityThreads, QueuesWriteConcurrentlyAndAHungApplicationBlocksOnlyItsOwnQueue) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& desktop = world.desktop();
    sim::DisplaySpec d;
    d.frame = {0, 0, 1440, 900};
    desktop.addDisplay(d);
    constexpr int kApps = 4;
    constexpr int kMoves = 100;
    std::vector<sim::Pid> pids;
    std::vector<sim::WindowNumber> windows;
    for (int i = 0; i < kApps; ++i) {
        sim::ApplicationSpec a;
        a.name = "App" + std::to_string(i);
        a.launchDuration = 0;  // running already: it takes registrations
        a.behaviour.hangs = i == 0;
        pids.push_back(desktop.launch(a).value());
        sim::WindowSpec w;
        w.frame = {10.0 * i, 40, 400, 300};
        windows.push_back(desktop.openWindow(pids.back(), w).value());
    }
    // Must be set before the queues start, since it bounds how long the call to the hung
    // application blocks. The later check for at least 0.19 seconds leaves a little room for
    // timing.
    AXElement::systemWide().setMessagingTimeout(0.2);

    std::atomic<int> notified{0};
    std::vector<std::shared_ptr<AXObserver>> observers;
    // Starts at 1 because the hung application could not be expected to answer a registration.
    for (int i = 1; i < kApps; ++i) {
        std::shared_ptr<AXObserver> o;
        ASSERT_EQ(AXObserver::create(pids[i], [&](const AXElement&, const std::string&, const std::shared_ptr<void>&) { ++notified; }, o),
                  AXError::success);
        ASSERT_EQ(o->addNotification(AXElement::application(pids[i]), "AXWindowMoved", {}), AXError::success);
        // Handlers are delivered through the main run loop, so they need the engine to run.
        o->addToMainRunLoop();
        observers.push_back(o);
    }

    std::atomic<int> finished{0};
    std::atomic<int> failures{0};
    // Stays at -1 if the hung job never finishes, which fails the duration check.
    std::atomic<double> hungDone{-1};
    const auto start = std::chrono::steady_clock::now();
    std::vector<QueueRef> queues;
    for (int i = 0; i < kApps; ++i) {
        queues.push_back(makeSerialQueue("ax." + std::to_string(pids[i])));
        queues.back()->async([&, i] {
            std::optional<Value> list;
            const AXError e = AXElement::application(pids[i]).copyAttributeValue("AXWindows", list);
            if (i == 0) {
                // For the hung application the timeout error is the expected outcome; success
                // would count as a failure.
                if (e != AXError::cannotComplete) ++failures;
                hungDone = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } else if (e != AXError::success || !list || list->array()->size() != 1) {
                ++failures;
            } else {
                auto window = AXElement::fromValue((*list->array())[0]).value();
                for (int n = 1; n <= kMoves; ++n)
                    if (window.setAttributeValue("AXPosition", Point{10.0 * i + n, 40.0 + n}) != AXError::success) ++failures;
            }
            // Counting on the main queue lets the fourth report stop the engine after all the jobs
            // have done their writes.
            mainQueue()->async([&] {
                if (++finished == kApps) engine.stop();
            });
        });
    }
    // Meanwhile the person drags the windows about on the main thread.
    for (int n = 0; n < kMoves; ++n)
        for (int i = 1; i < kApps; ++i) desktop.moveWindow(windows[i], Point{500.0 + n, 300});
    // Ends the run after ten seconds if a queue gets stuck; the finished count then falls short of
    // four and the test fails instead of hanging.
    auto guard = mainQueue()->asyncAfter(10, [&] { engine.stop(); });
    engine.run();
    guard->cancel();

    EXPECT_EQ(finished.load(), kApps);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(hungDone.load(), 0.19);
    // Final positions are not checked because the main thread's moves race with the writes. The
    // count is exact, as the person's moves do not add to it.
    for (int i = 1; i < kApps; ++i) EXPECT_EQ(desktop.axWriteCount(windows[i]), static_cast<std::size_t>(kMoves));
    // Gives notifications still on their way time to reach the main run loop while the observers
    // are alive.
    engine.runFor(0.2);
    EXPECT_GT(notified.load(), 0);
}
