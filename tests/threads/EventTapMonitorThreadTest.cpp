#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
#include "system/EventTapMonitor.hpp"

using namespace platform;
using sliverine::EventTapMonitor;
using sliverine::ScrollSample;
using To = sim::InputDevices::Delivery::To;

// The window manager starts and stops the taps on the main thread while the person scrolls with
// Control and Option held and the dock rewrites the interception areas from elsewhere. Stops that
// come before the scroll thread has set up its tap, second starts, and retries of refused taps that
// fire after their stop must leave exactly the taps of the last start, and none after the last stop.
TEST(EventTapMonitorThreads, StartAndStopWhileThePersonScrolls) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& input = world.input();
    input.setTapTimeout(60);  // timing is not under test; a slow sanitizer build must not trip it
    LogCapture capture;

    constexpr int kEvents = 1000;
    constexpr int kCycles = 300;
    constexpr std::uint64_t kCtrlOpt = ModifierFlag::control | ModifierFlag::option;

    auto monitor = EventTapMonitor::create();
    int samples = 0;  // main thread only
    monitor->onModifierScroll = [&](const ScrollSample&) {
        EXPECT_TRUE(isMainQueue());
        ++samples;
    };
    monitor->setInterceptScroll(true);
    monitor->setScrollFrames({Rect(0, 0, 1000, 1000)});
    input.movePointer({10, 10});
    world.desktop().setTrusted(false);  // the first cycles' taps are refused and retried

    std::thread person([&] {
        for (int i = 0; i < kEvents; ++i) {
            sim::InputDevices::Scroll s;
            s.deltaY = i;
            s.flags = (i % 2) ? kCtrlOpt : 0;
            input.scroll(s);
        }
    });
    std::atomic<bool> stopDock{false};
    std::thread dock([&] {
        for (int i = 0; !stopDock; ++i) {
            monitor->setExcludedScrollFrames({Rect(2000 + i % 7, 0, 100, 100)});
            monitor->setScrollFrames({Rect(0, 0, 1000, 1000), Rect(1000, 0, 500, 500)});
            (void)monitor->excludedScrollFrames();
            std::this_thread::yield();
        }
    });

    // Stage 1: start and stop in every order the main thread can produce.
    int cycle = 0;
    std::function<void()> step = [&] {
        if (cycle == kCycles) {
            engine.stop();
            return;
        }
        if (cycle == kCycles / 4) world.desktop().setTrusted(true);
        monitor->startListenTap();
        monitor->startScrollTap();
        switch (cycle % 4) {
            case 0:  // before the scroll thread got going
                monitor->stop();
                mainQueue()->async(step);
                break;
            case 1:  // a second start while the thread runs
                monitor->startScrollTap();
                mainQueue()->async([&] {
                    monitor->stop();
                    step();
                });
                break;
            case 2:
                mainQueue()->asyncAfter(0.001, [&] {
                    monitor->stop();
                    step();
                });
                break;
            default:  // stop, start again at once, stop on the next turn
                monitor->stop();
                monitor->startScrollTap();
                mainQueue()->async([&] {
                    monitor->stop();
                    step();
                });
                break;
        }
        ++cycle;
    };
    mainQueue()->async(step);
    auto guard = mainQueue()->asyncAfter(120, [&] { engine.stop(); });
    engine.run();
    guard->cancel();
    ASSERT_EQ(cycle, kCycles);

    // Every cycle ended with a stop: once the threads started by the cycles have finished and the
    // retries of the refused taps have fired, no tap is left.
    engine.runFor(2.5);
    EXPECT_TRUE(input.eventTaps().empty());
    EXPECT_FALSE(monitor->hasScrollThread());

    // Stage 2: a last start gives one tap of each kind.
    monitor->startListenTap();
    monitor->startScrollTap();
    monitor->startScrollTap();
    for (int i = 0; i < 200 && !monitor->hasScrollTap(); ++i) engine.runFor(0.01);
    int scrollTaps = 0;
    int listenTaps = 0;
    for (const auto& t : input.eventTaps()) {
        if (t.listenOnly) {
            ++listenTaps;
        } else {
            ++scrollTaps;
        }
    }
    EXPECT_EQ(scrollTaps, 1);
    EXPECT_EQ(listenTaps, 1);
    EXPECT_TRUE(monitor->hasScrollTap());

    // Stage 3: the last stop; every scroll arrives somewhere, and each swallowed one as a sample.
    monitor->stop();
    person.join();
    stopDock = true;
    dock.join();
    const auto scrolls = [&] {
        std::vector<sim::InputDevices::Delivery> out;
        for (const auto& d : input.deliveries()) {
            if (d.event.type() == EventType::scrollWheel) out.push_back(d);
        }
        return out;
    };
    for (int i = 0; i < 400 && scrolls().size() < static_cast<std::size_t>(kEvents); ++i) engine.runFor(0.05);
    engine.runFor(0.1);
    const auto deliveries = scrolls();
    ASSERT_EQ(deliveries.size(), static_cast<std::size_t>(kEvents));
    int swallowed = 0;
    for (const auto& d : deliveries) {
        if (d.to == To::tap) {
            ++swallowed;
            EXPECT_EQ(d.event.flags(), kCtrlOpt) << "only Control-Option scrolls are swallowed";
        }
    }
    EXPECT_EQ(samples, swallowed);
    EXPECT_TRUE(input.eventTaps().empty());
    for (const auto& line : capture.lines()) {
        EXPECT_TRUE(line == "Sliverine: could not create listen event tap, retrying" ||
                    line == "Sliverine: could not create scroll event tap, retrying")
            << line;
    }
    monitor.reset();
}
