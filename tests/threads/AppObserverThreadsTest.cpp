// Application observers created, fed and released on their applications' queues on real
// threads while the main thread delivers their notifications: a released observer is never
// called (the sanitizers would see a call into a destroyed handler).

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "support/SimDesktop.hpp"
#include "system/AppObserver.hpp"
#include "system/AXWindowID.hpp"

using namespace platform;

TEST(AppObserverThreads, ObserversReleasedOnTheirQueuesWhileNotificationsArrive) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& desktop = world.desktop();
    testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    constexpr int kApps = 3;
    constexpr int kRounds = 40;
    constexpr int kMoves = 10;

    struct App {
        sim::Pid pid = 0;
        sim::WindowNumber window = 0;
        AXElement element;
        QueueRef queue;
    };
    std::vector<App> apps(kApps);
    for (int i = 0; i < kApps; ++i) {
        apps[i].pid = testsupport::launchApp(desktop, "App" + std::to_string(i));
        apps[i].window = testsupport::openWindow(desktop, apps[i].pid, {20.0 * i, 40, 500, 400});
        apps[i].element = testsupport::windowElement(apps[i].pid, apps[i].window).value();
        apps[i].queue = makeSerialQueue("org.example.App" + std::to_string(i) + ".ax");
    }

    // Notifications heard, per application; the handler runs on the main queue.
    std::array<std::atomic<int>, kApps> heard{};
    std::atomic<int> finished{0};
    std::atomic<int> failures{0};
    std::atomic<int> unheardRounds{0};
    for (int i = 0; i < kApps; ++i) {
        apps[i].queue->async([&, i] {
            const App& a = apps[i];
            auto running = RunningApplication::withProcessIdentifier(a.pid);
            for (int r = 0; r < kRounds; ++r) {
                // The handler owns a probe; calling it after the observer died would touch freed memory.
                auto probe = std::make_shared<int>(r);
                auto observer = sliverine::AppObserver::create(
                    *running, [&heard, i, probe](std::int32_t, const std::string&, const AXElement&) { heard[i] += *probe >= 0; });
                if (!observer) {
                    ++failures;
                    continue;
                }
                if (sliverine::axWindowID(a.element) != a.window) ++failures;
                observer->observe(a.element, a.window);
                // The first moves are heard before the observer goes; the last ones are still on
                // their way to the main queue when it is released.
                const int before = heard[i].load();
                for (int n = 0; n < kMoves; ++n) desktop.moveWindow(a.window, Point{20.0 * i + n + r, 40.0 + n});
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (heard[i].load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                if (heard[i].load() == before) ++unheardRounds;
                for (int n = 0; n < kMoves; ++n) desktop.moveWindow(a.window, Point{20.0 * i + n + r, 80.0 + n});
                observer.reset();
            }
            mainQueue()->async([&] {
                if (++finished == kApps) engine.stop();
            });
        });
    }
    auto guard = mainQueue()->asyncAfter(30, [&] { engine.stop(); });
    engine.run();
    guard->cancel();

    EXPECT_EQ(finished.load(), kApps);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(unheardRounds.load(), 0) << "every observer hears the moves of its window while it lives";
    for (int i = 0; i < kApps; ++i) EXPECT_GE(heard[i].load(), kRounds) << "App" << i;
    for (const auto& a : apps) EXPECT_EQ(desktop.observerCount(a.pid), 0u);
}
