// Screen images of a large desktop are abandoned part way when they are no longer wanted (the
// program stops): drawing is cancelled between two drawing steps, not only between displays.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/appkit/Application.hpp"
#include "platform/graphics/DisplayList.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"
#include "support/ScratchFolder.hpp"
#include "support/SimDesktop.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int kWindows = 2000;

/// A display crowded with overlapping windows of a few applications, as a large session has.
sim::DisplayID crowdedDisplay(sim::Desktop& desktop) {
    const auto display = testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    sim::Pid pids[4];
    for (int a = 0; a < 4; ++a) pids[a] = testsupport::launchApp(desktop, "Crowd" + std::to_string(a));
    for (int i = 0; i < kWindows; ++i) {
        sim::WindowSpec w;
        w.frame = Rect(20.0 * (i % 40), 40.0 + 20.0 * (i / 40 % 20), 600, 400);
        w.title = "Window " + std::to_string(i);
        desktop.openWindow(pids[i % 4], w).value();
    }
    return display;
}

}  // namespace

TEST(ScreenImagesStop, NoDrawingStepFollowsTheCancel) {
    sim::World world;
    const auto display = crowdedDisplay(world.desktop());
    DisplayList recorded;
    ASSERT_TRUE(sim::ScreenImages::drawDisplay(world, display, recorded));
    ASSERT_GT(recorded.size(), static_cast<std::size_t>(kWindows) * 5);

    // Cancelled at the hundredth step of one display: nothing is drawn, or even asked, after it.
    int asked = 0;
    DisplayList drawn;
    EXPECT_FALSE(sim::ScreenImages::replay(recorded, drawn, [&] { return ++asked > 100; }));
    EXPECT_EQ(asked, 101);
    EXPECT_EQ(drawn.size(), 100u);

    DisplayList whole;
    EXPECT_TRUE(sim::ScreenImages::replay(recorded, whole, [] { return false; }));
    EXPECT_EQ(whole.size(), recorded.size());
}

TEST(ScreenImagesStop, TheProgramsStopAbandonsTheImageBeingDrawn) {
    const testsupport::ScratchFolder scratch("sliverine-screen-stop");
    const fs::path folder = scratch / "images";
    ::setenv("SLIVERINE_SCREEN_DIR", folder.c_str(), 1);
    fs::path file;
    {
        sim::World world(sim::World::Options::threaded());
        auto& engine = *world.threadEngine();
        file = folder / ("display-" + std::to_string(crowdedDisplay(world.desktop())) + ".png");
        // The application object writes the screen images, into the folder the environment names.
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);
        // A render has begun once it made its folder; the loop stops then, as at a signal.
        auto watch = RepeatingTimer::schedule(0.01, mainQueue(), [&] {
            if (fs::exists(folder)) engine.stop();
        });
        auto guard = mainQueue()->asyncAfter(120, [&] { engine.stop(); });
        Application::shared().run();
        watch->invalidate();
        guard->cancel();
        EXPECT_TRUE(fs::exists(folder)) << "a render began";
    }  // the engine waits for its queues here
    ::unsetenv("SLIVERINE_SCREEN_DIR");
    EXPECT_FALSE(fs::exists(file)) << "the picture under way was abandoned, not finished";
}
