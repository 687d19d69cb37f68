/*
 * Runs queues, timers, a semaphore and a signal source on the threaded engine. Each test first
 * makes a threaded World and takes its engine, then queues work and drives the main queue from its
 * own thread with run or runFor, until a callback calls stop or the time is up. The callbacks
 * report through locals captured by reference, so the results are checked after the loop has
 * returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

TEST(ThreadEngine, SerialQueuesStaySerialAndReplyOnMain) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    constexpr int kQueues = 4, kItems = 200;
    std::vector<QueueRef> queues;
    std::vector<int> counters(kQueues, 0);  // each touched only by its own queue
    std::atomic<int> inFlight[kQueues] = {};
    std::atomic<bool> overlap{false};
    int replies = 0;  // main only
    bool repliesOnMain = true;
    for (int i = 0; i < kQueues; ++i) queues.push_back(makeSerialQueue("app." + std::to_string(i)));
    for (int n = 0; n < kItems; ++n)
        for (int i = 0; i < kQueues; ++i)
            queues[i]->async([&, i] {
                // fetch_add returns the count from before, so anything but 0 means another item of
                // the same queue was still between the two updates.
                if (inFlight[i].fetch_add(1) != 0) overlap = true;
                ++counters[i];
                inFlight[i].fetch_sub(1);
                mainQueue()->async([&] {
                    repliesOnMain = repliesOnMain && isMainQueue();
                    if (++replies == kQueues * kItems) engine.stop();
                });
            });
    // If replies go missing, this ends the loop after 10 s, and the test fails on its counts
    // instead of hanging.
    auto guard = mainQueue()->asyncAfter(10, [&] { engine.stop(); });
    engine.run();
    guard->cancel();
    EXPECT_FALSE(overlap);
    EXPECT_TRUE(repliesOnMain);
    EXPECT_EQ(replies, kQueues * kItems);
    for (int c : counters) EXPECT_EQ(c, kItems);
}

TEST(ThreadEngine, TimersCancellationAndSemaphoreDeadlines) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    int fired = 0;
    bool cancelledRan = false;
    auto timer = RepeatingTimer::schedule(0.01, mainQueue(), [&] {
        if (++fired == 3) engine.stop();
    });
    // Due at 5 ms, well before the third tick at about 30 ms stops the loop, so a cancel without
    // effect would show.
    auto cancelled = mainQueue()->asyncAfter(0.005, [&] { cancelledRan = true; });
    cancelled->cancel();
    engine.runFor(5);
    timer->invalidate();
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(cancelledRan);

    Semaphore sem;
    auto worker = makeSerialQueue("worker");
    worker->asyncAfter(0.01, [&] { sem.signal(); });
    EXPECT_TRUE(sem.wait(5));
    // The wait above used up the only signal, so this one has to run into its deadline.
    EXPECT_FALSE(sem.wait(0.01));
}

TEST(ThreadEngine, CancelledWorkLetsGoOfItsTaskAtOnce) {
    // Work put off for an hour and cancelled must not wait that hour to release what it holds:
    // its timer leaves the queue, whether it is cancelled on its own queue or from another.
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto held = std::make_shared<int>(0);
    auto onMain = mainQueue()->asyncAfter(3600, [held] {});
    auto worker = makeSerialQueue("worker");
    auto onWorker = worker->asyncAfter(3600, [held] {});
    // One reference here and one in each of the two waiting tasks.
    EXPECT_EQ(held.use_count(), 3);
    mainQueue()->async([&] {
        onMain->cancel();  // on its own queue
        std::thread([&] { onWorker->cancel(); }).join();
    });
    // Polls for up to about 5 s in short slices, since the worker may let go of its task on
    // another thread.
    for (int i = 0; i < 500 && held.use_count() > 1; ++i) engine.runFor(0.01);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(ThreadEngine, DeliversATerminationSignalToTheMainLoop) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    bool got = false;
    auto source = SignalSource::create(SIGTERM, mainQueue(), [&] {
        got = isMainQueue();
        engine.stop();
    });
    // Raised from a queued block, so the signal arrives once the loop is running.
    mainQueue()->async([] { std::raise(SIGTERM); });
    engine.runFor(5);
    EXPECT_TRUE(got);
}
