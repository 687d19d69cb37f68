/*
 * Four worker threads post numbered notifications to one center while the main thread runs the
 * engine; the observer records the queue it runs on and each sender's sequence, and stops the
 * engine at the last post.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

TEST(NotificationCenterThreads, PostsFromWorkerThreadsArriveOnTheMainThread) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    NotificationCenter center;
    constexpr int kThreads = 4, kPosts = 100;
    int received = 0;  // main only
    bool allOnMain = true;
    // Starting at -1 makes 0 the first number accepted from each thread.
    std::vector<int> lastFrom(kThreads, -1);
    bool inOrder = true;
    auto token = center.addObserver("tick", nullptr, [&](const Notification& n) {
        allOnMain = allOnMain && isMainQueue();
        const auto from = static_cast<std::size_t>(*n.userInfo.at("from").integerValue());
        const int seq = static_cast<int>(*n.userInfo.at("seq").integerValue());
        // After 4 only 5 passes, so a lost, repeated or swapped post leaves this false for good.
        inOrder = inOrder && seq == lastFrom[from] + 1;
        lastFrom[from] = seq;
        // The 400th arrival ends the run before its limit of 10.
        if (++received == kThreads * kPosts) engine.stop();
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&center, t] {
            for (int i = 0; i < kPosts; ++i) center.post("tick", nullptr, {{"from", t}, {"seq", i}});
        });
    engine.runFor(10);
    // The workers use the center by reference, so they must finish before it is destroyed.
    for (auto& t : threads) t.join();
    EXPECT_EQ(received, kThreads * kPosts);
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(inOrder) << "each thread's posts arrive in the order it posted them";
}
