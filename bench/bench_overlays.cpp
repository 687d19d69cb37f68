// The overlays' main-queue work: one overlay refresh of a real window manager with the real
// overlays (100 windows of 10 applications in 50 columns, five of them tabbed), settled and once
// per frame of a scroll animation; and one minimap frame of a 300-window strip drawn into pixels
// with its icons cached. Goals: a refresh well under 0.2 ms, a minimap frame under 2 ms (a frame
// at 120 Hz lasts 8.3 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "overlays/MinimapView.hpp"
#include "ManagedDesktop.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/Animator.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

// Times overlay work on a simulated desktop. The fixture opens the windows, creates settings and
// manager, replaces the strip's columns by hand and runs the animator until it rests, because the
// refresh benchmarks need a strip that nothing else is moving. Both of them then call the
// manager's overlay refresh with the fixture's display state, and the scrolling one overwrites the
// strip's scroll spring before each call. The minimap benchmark needs no manager: it draws a
// hand-made snapshot into a bitmap.
struct OverlayDesk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::shared_ptr<sliverine::DisplayState> state;
    sliverine::StripRef strip;

    OverlayDesk() {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, 1);
        const auto apps = benchsupport::launchApplications(desktop, 10);
        std::vector<sliverine::WindowID> ids;
        for (int a = 0; a < 10; ++a) {
            const auto pid = apps[static_cast<std::size_t>(a)];
            for (int i = 0; i < 10; ++i) {
                sim::WindowSpec w;
                w.title = "Window " + std::to_string(i);
                w.frame = {20.0 * i, 40.0 + 5.0 * a, 700, 500};
                ids.push_back(desktop.openWindow(pid, w).value());
            }
        }
        db = benchsupport::defaultsOf(world);
        settings = std::make_unique<sliverine::AppSettings>(db, sliverine::currentDisplays().front().id);
        settings->showFocusBorder = true;
        settings->dimInactive = true;
        // The factory reads the settings through the captured fixture, so the settings must exist
        // before it is called. It is installed before the manager is created and stays installed
        // until the destructor clears it.
        sliverine::WindowManager::installOverlaysFactory(
            [this]() -> std::shared_ptr<sliverine::DisplayOverlays> { return sliverine::OverlayController::create(*settings); });
        manager = sliverine::WindowManager::create(*settings, db);
        benchsupport::startManager(*manager, world);
        strip = benchsupport::emptiedFirstStrip(*manager, world, state);
        // Ids were collected application by application, ten each, so both windows of a pair
        // belong to one application. The 100 ids make 50 columns, and the test on i marks i = 0,
        // 20, 40, 60 and 80 as tabbed, which are columns 0, 10, 20, 30 and 40.
        for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
            auto column = sliverine::Column::make({ids[i], ids[i + 1]}, 0.5);
            if (i % 20 == 0) column->presentation = sliverine::ColumnPresentation::tabbed;
            strip->columns.push_back(column);
        }
        strip->focusedIndex = 25;
        manager->revealFocusedColumn(*state, false, true);
        manager->startAnimatorIfManaged();
        // Steps one 60 Hz frame at a time until the animator drops its link, with a limit of 600
        // frames (ten simulated seconds) so that a spring that never rests cannot hang the set-up.
        for (int i = 0; i < 600 && manager->animator->link; ++i) world.advance(1.0 / 60);
        world.advance(1);
    }

    // The manager goes first, then the clock runs on so that work already queued can finish while
    // the world and settings still exist. The factory is cleared last because its lambda holds a
    // pointer to this fixture.
    ~OverlayDesk() {
        manager.reset();
        world.advance(10);
        sliverine::WindowManager::installOverlaysFactory(nullptr);
    }
};

void BM_RefreshSettled(benchmark::State& st) {
    OverlayDesk desk;
    for (auto _ : st) desk.manager->refreshOverlays(*desk.state);
}
BENCHMARK(BM_RefreshSettled)->Unit(benchmark::kMicrosecond);

void BM_RefreshScrollFrame(benchmark::State& st) {
    OverlayDesk desk;
    const double target = desk.strip->scroll.target;
    double offset = 0;
    for (auto _ : st) {
        // A frame of a scroll animation: the spring has moved by a few points.
        offset = offset > 600 ? 0 : offset + 7.3;
        // Only the current value moves; the target stays as read before the loop. The offset grows
        // by 7.3 up to 605.9, the first step above 600, and then starts again at 0, so the strip
        // stays near its target however many iterations run.
        desk.strip->scroll.value = target - offset;
        desk.strip->scroll.velocity = -400;
        desk.manager->refreshOverlays(*desk.state);
    }
}
BENCHMARK(BM_RefreshScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_MinimapFrame300(benchmark::State& st) {
    sim::World world;
    auto& desktop = world.desktop();
    benchsupport::addDisplaysSideBySide(desktop, 1);
    const auto pids = benchsupport::launchApplications(desktop, 10);
    sliverine::StripSnapshot s;
    for (int c = 0; c < 150; ++c) {
        sliverine::ColumnInfo column;
        column.x = 720.0 * c;
        column.width = 720;
        for (int r = 0; r < 2; ++r) {
            // Ids must differ between windows: they run from 1 (c = 0, r = 0) to 300 (c = 149, r =
            // 1).
            const auto id = static_cast<std::uint32_t>(2 * c + r + 1);
            column.windows.push_back(sliverine::WindowLabel{pids[static_cast<std::size_t>(c % 10)], "Window", "App", id});
        }
        column.windowCount = 2;
        s.columns.push_back(std::move(column));
    }
    s.viewportWidth = 1440;
    s.viewportHeight = 876;
    s.contentWidth = 720.0 * 150;
    // The scroll is the left edge of column 70, so the 1440-point viewport spans columns 70 and
    // 71, and the focused column 71 is in view.
    s.scroll = 720.0 * 70;
    s.focusedIndex = 71;
    auto view = sliverine::MinimapView::create();
    view->setSnapshot(s);
    const auto size = view->contentSize(view->scale());
    view->setFrame(Rect(0, 0, size.width + 20, size.blockHeight + 20));
    BitmapContext g(view->frame().size, 2);
    view->draw(g, view->bounds());  // fills the icon cache
    for (auto _ : st) {
        // The same bitmap serves every iteration, so it is cleared to keep each frame from being
        // drawn over the last one.
        g.clearTo(Color::clear());
        view->draw(g, view->bounds());
    }
}
BENCHMARK(BM_MinimapFrame300)->Unit(benchmark::kMicrosecond);

}  // namespace
