// Screen images rendered on their own queue on a real thread while the main thread lays text out
// and the windows keep changing: text layout on the two threads shares nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/appkit/Application.hpp"
#include "platform/graphics/AttributedString.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"
#include "support/ScratchFolder.hpp"
#include "support/SimDesktop.hpp"

using namespace platform;

TEST(ScreenImagesThreads, ImagesRenderWhileTheMainThreadMeasuresText) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto& desktop = world.desktop();
    const auto display = testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    const auto pid = testsupport::launchApp(desktop, "Notes");
    auto open = [&](Rect frame, std::string title) {
        sim::WindowSpec w;
        w.frame = frame;
        w.title = std::move(title);
        return desktop.openWindow(pid, w).value();
    };
    const auto window = open({40, 60, 700, 500}, "日本語のメモ 😀");
    open({760, 60, 600, 500}, "Ünïcödé notes");
    Application::shared().setActivationPolicy(ActivationPolicy::accessory);

    const testsupport::ScratchFolder scratch("sliverine-threads-screen");
    const auto file = scratch / ("display-" + std::to_string(display) + ".png");
    auto writer = sim::ScreenImages::writeOnSettle(world, scratch.path(), 0.05);

    std::atomic<int> measured{0};
    int moves = 0;
    auto work = RepeatingTimer::schedule(0.01, mainQueue(), [&] {
        // Text is laid out on the main thread all along, as views do.
        for (const char* t : {"Focus window on the left", "左のウィンドウにフォーカス", "왼쪽 창에 초점"})
            if (measureText(AttributedString::plain(t)).width > 0) ++measured;
        // The screen changes for a while, then settles and is rendered while the measuring goes on.
        if (++moves % 15 == 0 && moves <= 90) desktop.moveWindow(window, Point{40.0 + moves, 60});
        if (moves >= 150 && std::filesystem::exists(file)) engine.stop();
    });
    auto guard = mainQueue()->asyncAfter(60, [&] { engine.stop(); });
    engine.run();
    guard->cancel();
    work->invalidate();
    writer.reset();

    EXPECT_GT(measured.load(), 0);
    const auto png = summarizePng(file);
    ASSERT_TRUE(png) << "an image was written";
    EXPECT_EQ(png->width, 1440);
    EXPECT_EQ(png->coverage, 1.0);
}
