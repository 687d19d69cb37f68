/*
 * Exercises queues, timers, groups, semaphores, display links and signal sources on a virtual
 * clock, so seconds of waiting cost no real time. Work submitted to a queue stays pending until
 * the test calls advance, runUntilIdle or runQueue, or blocks in a semaphore wait, which also
 * moves the clock. Blocks then run in order of due time and record into locals captured by
 * reference. The test body itself counts as running on the main queue. The lock test at the end
 * stands apart and needs no world.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/runtime/Lock.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

namespace {
struct RuntimeTest : ::testing::Test {
    sim::World world;
    // Must stay below world: members are initialised in declaration order, and this refers to the
    // engine world provides.
    VirtualEngine& engine = *world.virtualEngine();
    std::vector<std::string> log;
};
}  // namespace

TEST_F(RuntimeTest, RunsWorkByDueTimeThenSubmissionOrder) {
    auto q = makeSerialQueue("app.42");
    mainQueue()->asyncAfter(0.2, [&] { log.push_back("main 0.2"); });
    q->asyncAfter(0.1, [&] { log.push_back("q 0.1"); });
    mainQueue()->async([&] { log.push_back("main now 1"); });
    q->async([&] { log.push_back("q now"); });
    mainQueue()->async([&] { log.push_back("main now 2"); });
    EXPECT_TRUE(log.empty()) << "nothing runs before the clock moves";
    // Work due now runs in submission order across both queues, then the block due at 0.1. The
    // block for 0.2 was submitted first but is still waiting.
    world.advance(0.15);
    EXPECT_EQ(log, (std::vector<std::string>{"main now 1", "q now", "main now 2", "q 0.1"}));
    world.advance(0.05);
    EXPECT_EQ(log.back(), "main 0.2");
}

TEST_F(RuntimeTest, CancelledWorkNeverRunsAndLateCancelIsHarmless) {
    int runs = 0;
    auto a = mainQueue()->asyncAfter(1, [&] { ++runs; });
    auto b = mainQueue()->asyncAfter(1, [&] { ++runs; });
    a->cancel();
    // Cancelled work leaves the pending count at once, not when its due time comes.
    EXPECT_EQ(engine.pendingCount(), 1u);
    world.advance(2);
    EXPECT_EQ(runs, 1);
    b->cancel();
    world.advance(2);
    EXPECT_EQ(runs, 1);
}

TEST_F(RuntimeTest, WorkSubmittedByWorkRunsInTheSameAdvance) {
    const double t0 = mediaTime();
    double seen = 0;
    // The inner delay counts from the moment the outer block runs: 0.5 + 0.25 = 0.75. Inside a
    // block the clock shows its due time, although advance goes on to 1.
    mainQueue()->asyncAfter(0.5, [&] { mainQueue()->asyncAfter(0.25, [&] { seen = mediaTime(); }); });
    world.advance(1);
    EXPECT_NEAR(seen - t0, 0.75, 1e-9);
    EXPECT_NEAR(mediaTime() - t0, 1.0, 1e-9);
}

TEST_F(RuntimeTest, ASlowCallHoldsUpOnlyItsOwnQueue) {
    auto hung = makeSerialQueue("app.hung");
    auto other = makeSerialQueue("app.other");
    const double t0 = mediaTime();
    double hungSecond = 0, otherRan = 0, mainSawReply = 0;
    hung->async([&] {
        // Makes the queue busy for two seconds without holding up the others: the second block on
        // hung starts at 2.0, while other still runs at 0.1.
        chargeCurrentQueue(2.0);  // a call that blocks for two seconds
        // Read after the charge, so a difference of 0 means the main queue gets the reply just as
        // the slow call ends.
        const double replyAt = mediaTime();
        mainQueue()->async([&, replyAt] { mainSawReply = mediaTime() - replyAt; });
    });
    hung->async([&] { hungSecond = mediaTime() - t0; });
    other->asyncAfter(0.1, [&] { otherRan = mediaTime() - t0; });
    world.advance(5);
    EXPECT_NEAR(otherRan, 0.1, 1e-9);
    EXPECT_NEAR(hungSecond, 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(mainSawReply, 0.0) << "the reply is posted at the end of the slow call";
}

TEST_F(RuntimeTest, RunQueueStepsOneQueueOnly) {
    auto a = makeSerialQueue("a");
    auto b = makeSerialQueue("b");
    a->async([&] { log.push_back("a"); });
    b->async([&] { log.push_back("b"); });
    // Returns how many blocks it ran. The block on a was submitted earlier but stays pending until
    // runUntilIdle.
    EXPECT_EQ(engine.runQueue("b"), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    engine.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(RuntimeTest, RepeatingTimerFiresUntilInvalidated) {
    int fired = 0;
    auto timer = RepeatingTimer::schedule(0.1, mainQueue(), [&] { ++fired; });
    // Firings fall at 0.1, 0.2 and 0.3.
    world.advance(0.35);
    EXPECT_EQ(fired, 3);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    world.advance(1);
    EXPECT_EQ(fired, 3);
}

TEST_F(RuntimeTest, DroppingATimerStopsIt) {
    int fired = 0;
    {
        // The handle keeps the timer going; leaving this scope destroys it after one firing.
        auto timer = RepeatingTimer::schedule(0.1, mainQueue(), [&] { ++fired; });
        world.advance(0.1);
    }
    world.advance(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(RuntimeTest, GroupNotifiesWhenEveryMemberLeft) {
    Group group;
    auto q1 = makeSerialQueue("one");
    auto q2 = makeSerialQueue("two");
    group.enter();
    group.enter();
    q1->asyncAfter(0.2, [&] { group.leave(); });
    q2->asyncAfter(0.5, [&] { group.leave(); });
    double doneAt = 0;
    const double t0 = mediaTime();
    // Registered with two members still inside, so it waits for the later leave, at 0.5.
    group.notify(mainQueue(), [&] { doneAt = mediaTime() - t0; });
    world.advance(1);
    EXPECT_NEAR(doneAt, 0.5, 1e-9);

    bool immediate = false;
    // With nobody inside, the block is still posted to the queue and not called in place, hence
    // the drain before the check.
    group.notify(mainQueue(), [&] { immediate = true; });
    world.runUntilIdle();
    EXPECT_TRUE(immediate);
}

TEST_F(RuntimeTest, SemaphoreWaitRunsOtherQueuesUntilSignalledOrDeadline) {
    auto worker = makeSerialQueue("worker");
    Semaphore sem;
    worker->asyncAfter(0.3, [&] { sem.signal(); });
    const double t0 = mediaTime();
    // No advance is needed: the wait runs the worker queue itself and returns at the signal, 0.3,
    // not at its deadline.
    EXPECT_TRUE(sem.wait(1.0));
    EXPECT_NEAR(mediaTime() - t0, 0.3, 1e-9);

    // The first wait used up the signal, so this one runs to its deadline: 0.3 + 0.5 = 0.8.
    EXPECT_FALSE(sem.wait(0.5));
    EXPECT_NEAR(mediaTime() - t0, 0.8, 1e-9);
}

TEST_F(RuntimeTest, SemaphoreWaitOnMainDoesNotRunMainWork) {
    bool mainRan = false;
    mainQueue()->async([&] { mainRan = true; });
    Semaphore sem;
    // The block is due at once, but the wait is made from the main queue, so it can run only after
    // the wait returns.
    EXPECT_FALSE(sem.wait(0.1));
    EXPECT_FALSE(mainRan) << "the main queue is blocked while it waits";
    world.runUntilIdle();
    EXPECT_TRUE(mainRan);
}

TEST_F(RuntimeTest, DisplayLinkTicksAtTheRefreshRateWhileStarted) {
    std::vector<double> ticks;
    auto link = DisplayLink::create([&](double t) { ticks.push_back(t); });
    const double t0 = mediaTime();
    world.advance(0.1);
    EXPECT_TRUE(ticks.empty());
    link->start();
    EXPECT_TRUE(link->isRunning());
    // A tenth of a second at 60 ticks per second gives 6. The first comes one frame after start,
    // not at start itself.
    world.advance(0.1);
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_NEAR(ticks.front() - t0, 0.1 + 1.0 / 60, 1e-9);
    link->stop();
    world.advance(1);
    EXPECT_EQ(ticks.size(), 6u);
}

TEST_F(RuntimeTest, ClocksMoveTogether) {
    // Only differences are compared, as the three clocks need not share a starting point.
    const Date d0 = now();
    const double u0 = systemUptime();
    const double m0 = mediaTime();
    world.advance(2.5);
    EXPECT_NEAR(now().sinceReferenceDate - d0.sinceReferenceDate, 2.5, 1e-9);
    EXPECT_NEAR(systemUptime() - u0, 2.5, 1e-9);
    EXPECT_NEAR(mediaTime() - m0, 2.5, 1e-9);
}

TEST_F(RuntimeTest, MainQueueIdentity) {
    auto q = makeSerialQueue("app");
    EXPECT_TRUE(isMainQueue());
    EXPECT_TRUE(mainQueue()->isCurrent());
    // Both start opposite to what is expected, so a block that never ran would fail the checks.
    bool onMain = true, qCurrent = false;
    q->async([&] {
        onMain = isMainQueue();
        qCurrent = q->isCurrent();
    });
    world.runUntilIdle();
    EXPECT_FALSE(onMain);
    EXPECT_TRUE(qCurrent);
}

TEST_F(RuntimeTest, SignalSourceDeliversOnItsQueueUntilCancelled) {
    int got = 0;
    auto source = SignalSource::create(SIGTERM, mainQueue(), [&] { ++got; });
    engine.deliverSignal(SIGTERM);
    // Has no effect on the count, because the source was created for SIGTERM alone.
    engine.deliverSignal(SIGINT);
    world.runUntilIdle();
    EXPECT_EQ(got, 1);
    source->cancel();
    engine.deliverSignal(SIGTERM);
    world.runUntilIdle();
    EXPECT_EQ(got, 1);
}

TEST(Lock, TracksTheHoldingThread) {
    Lock lock;
    // The static call counts the locks this thread holds; isHeldByCurrentThread asks about one
    // lock.
    EXPECT_EQ(Lock::heldByCurrentThread(), 0);
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(lock.isHeldByCurrentThread());
        EXPECT_EQ(Lock::heldByCurrentThread(), 1);
        lock.assertHeld();
    }
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    lock.assertNotHeld();
    Lock::assertNoneHeld();
}
