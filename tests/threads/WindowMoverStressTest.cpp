// The window mover under contention on real threads: the main thread hands out frames as fast as
// a layout pass would, another thread hides windows and reads the tables, the application queues
// apply, verify and retry, and one application hangs. In the end every responsive window stands
// where it was last sent.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "support/MoverHandOut.hpp"
#include "support/SimDesktop.hpp"
#include "system/ManagedWindow.hpp"
#include "system/WindowMover.hpp"

using namespace platform;
using sliverine::ManagedWindow;
using sliverine::ManagedWindowRef;
using sliverine::WindowMover;

TEST(WindowMoverThreads, FramesHidesAndCancelsFromSeveralThreadsSettleWhereTheyWereLastSent) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& desktop = world.desktop();
    testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    AXElement::systemWide().setMessagingTimeout(0.02);

    // App0 hangs, App1 answers slowly, App2 has the enhanced user interface switched on.
    std::vector<ManagedWindowRef> windows;
    std::vector<ManagedWindowRef> responsive;
    std::vector<sim::Pid> pids;
    for (int app = 0; app < 5; ++app) {
        sim::ApplicationSpec spec;
        spec.name = "App" + std::to_string(app);
        spec.enhancedUserInterface = app == 2;
        spec.behaviour.latency = app == 1 ? 0.001 : 0;
        spec.behaviour.supportsEnhancedUserInterface = app == 2;
        const auto pid = desktop.launch(spec).value();
        pids.push_back(pid);
        const int count = app == 0 ? 1 : 6;
        for (int i = 0; i < count; ++i) {
            const auto number = testsupport::openWindow(desktop, pid, {100.0 + i, 100, 600, 400});
            auto element = testsupport::windowElement(pid, number);
            ASSERT_TRUE(element.has_value());
            auto w = std::make_shared<ManagedWindow>(number, pid, *element, AXElement::application(pid), std::nullopt, std::nullopt);
            windows.push_back(w);
            if (app != 0) responsive.push_back(w);
        }
    }
    desktop.updateApplicationBehaviour(pids[0], [](sim::ApplicationBehaviour& b) { b.hangs = true; });

    auto mover = WindowMover::create(Defaults::standard());
    int verified = 0;
    mover->onVerified = [&](std::uint32_t, Size, Size) { ++verified; };

    // Another thread hides windows and reads the tables while the main thread moves them.
    std::atomic<bool> running{true};
    std::atomic<int> hides{0};
    std::thread other([&] {
        std::mt19937 rng(7);
        while (running) {
            const auto& w = windows[rng() % windows.size()];
            if (rng() % 4 == 0) {
                mover->hideWindow(w, [&hides](std::optional<bool>) { ++hides; });
            }
            (void)mover->minimizedTabIDs();
            (void)mover->appliedFrame(w->id);
            (void)mover->hasPendingMove(w->id);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    std::mt19937 rng(42);
    std::map<std::uint32_t, std::uint64_t> lastToken;
    bool tokensOrdered = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& w : windows) {
            const double x = static_cast<double>(rng() % 800);
            const double y = 25.0 + static_cast<double>(rng() % 400);
            testsupport::handFrameToMover(mover, w, {x, y, 400.0 + static_cast<double>(rng() % 3) * 100, 300});
            if (auto t = mover->token(w->id)) {
                if (*t < lastToken[w->id]) tokensOrdered = false;
                lastToken[w->id] = *t;
            }
        }
        switch (rng() % 20) {
            case 0: {
                std::lock_guard<Lock> g(mover->lock);
                mover->cancelAllLocked();
                break;
            }
            case 1: {
                std::lock_guard<Lock> g(mover->lock);
                mover->resetAppliedLocked();
                break;
            }
            case 2:
                mover->forgetWindow(windows[rng() % windows.size()]->id);
                break;
            default:
                break;
        }
        engine.runFor(0.004);
    }
    running = false;
    other.join();
    EXPECT_TRUE(tokensOrdered) << "a window's token went back";

    // Let the queues drain, make everything still waiting stale, and restore by hand the windows
    // that were forgotten while hidden (the mover no longer knows them as its hidden tabs).
    bool drained = false;
    mover->whenQueuesIdle([&] { drained = true; });
    for (int i = 0; i < 1000 && !drained; ++i) engine.runFor(0.01);
    ASSERT_TRUE(drained);
    {
        std::lock_guard<Lock> g(mover->lock);
        mover->cancelAllLocked();
        mover->resetAppliedLocked();
    }
    const auto hiddenTabs = mover->minimizedTabIDs();
    for (const auto& w : responsive)
        if (desktop.window(w->id)->minimized && !hiddenTabs.contains(w->id)) desktop.setMinimized(w->id, false);

    // The last frame for every window.
    std::map<std::uint32_t, Rect> finals;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Rect frame{20.0 * static_cast<double>(i), 40, 500, 350};
        finals[windows[i]->id] = frame;
        testsupport::handFrameToMover(mover, windows[i], frame);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto settled = [&] {
        for (const auto& w : responsive) {
            auto s = desktop.window(w->id);
            if (!s || s->minimized || s->frame != finals[w->id]) return false;
        }
        return true;
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline) engine.runFor(0.01);
    EXPECT_TRUE(settled());
    bool idle = false;
    mover->whenQueuesIdle([&] {
        idle = true;
        engine.stop();
    });
    auto guard = mainQueue()->asyncAfter(10, [&] { engine.stop(); });
    engine.run();
    guard->cancel();
    EXPECT_TRUE(idle);

    for (const auto& w : responsive) {
        EXPECT_EQ(mover->appliedFrame(w->id), finals[w->id]);
        EXPECT_FALSE(mover->minimizedTabIDs().contains(w->id));
    }
    EXPECT_TRUE(desktop.application(pids[2])->enhancedUserInterface) << "restored when the queues drained";
    // Each window is read back a moment after its last move; on a busy machine the queues can fall
    // idle before that moment comes.
    const auto verifyDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (verified == 0 && std::chrono::steady_clock::now() < verifyDeadline) engine.runFor(0.01);
    EXPECT_GT(verified, 0);
    EXPECT_GT(hides.load(), 0);
}
