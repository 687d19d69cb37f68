// The dock's main-queue work: one dock refresh of a real window manager with the program's dock
// (100 windows of 20 applications on two displays, linked scrolling) once per frame of a scroll
// animation; the refresh after one window joins or leaves a strip (the other icons keep their
// buttons); and one dock panel drawn into pixels. Goals: a refresh well under 0.1 ms, a panel
// under 2 ms (a frame at 120 Hz lasts 8.3 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ManagedDesktop.hpp"
#include "dock/WideloomDock.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/Animator.hpp"
#include "window_manager/WindowManager.hpp"

using namespace platform;

namespace {

struct DockDesk {
    LogCapture logs{true};
    sim::World world;
    std::shared_ptr<Defaults> db;
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    std::shared_ptr<sliverine::DisplayState> state;
    sliverine::StripRef strip;
    std::shared_ptr<sliverine::WideloomDock> dock;

    DockDesk() {
        auto& desktop = world.desktop();
        benchsupport::addDisplaysSideBySide(desktop, 2);
        const auto apps = benchsupport::launchApplications(desktop, 20);
        std::vector<std::vector<sliverine::WindowID>> byDisplay(2);
        for (std::size_t a = 0; a < apps.size(); ++a) {
            for (int i = 0; i < 5; ++i) {
                const std::size_t d = (a + static_cast<std::size_t>(i)) % 2;
                sim::WindowSpec w;
                w.title = "Window " + std::to_string(i);
                w.frame = {1440.0 * static_cast<double>(d) + 20.0 * i, 40.0 + 5.0 * static_cast<double>(a), 700, 500};
                byDisplay[d].push_back(desktop.openWindow(apps[a], w).value());
            }
        }
        db = benchsupport::defaultsOf(world);
        settings = benchsupport::settingsManagingEveryDisplay(db);
        sliverine::WideloomDockSettings dockSettings;
        dockSettings.enabled = true;
        dockSettings.scrolling = sliverine::WideloomDockSettings::Scrolling::linked;
        settings->wideloomDock = dockSettings;
        sliverine::WindowManager::installDockFactory(
            []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
        manager = sliverine::WindowManager::create(*settings, db);
        sliverine::WindowManager::installDockFactory(nullptr);
        dock = std::dynamic_pointer_cast<sliverine::WideloomDock>(manager->wideloomDock);
        benchsupport::startManager(*manager, world);
        world.advance(2);
        strip = benchsupport::emptiedFirstStrip(*manager, world, state);
        for (const auto id : byDisplay[0]) strip->columns.push_back(sliverine::Column::make({id}, 0.5));
        strip->focusedIndex = 25;
        manager->revealFocusedColumn(*state, false, true);
        manager->startAnimatorIfManaged();
        for (int i = 0; i < 600 && manager->animator->link; ++i) world.advance(1.0 / 60);
        world.advance(1);
        manager->refreshDock();
    }

    ~DockDesk() {
        manager.reset();
        world.advance(10);
    }
};

void BM_DockRefreshScrollFrame(benchmark::State& st) {
    DockDesk desk;
    const double target = desk.strip->scroll.target;
    double offset = 0;
    for (auto _ : st) {
        // A frame of a scroll animation: the spring has moved by a few points.
        offset = offset > 600 ? 0 : offset + 7.3;
        desk.strip->scroll.value = target - offset;
        desk.strip->scroll.velocity = -400;
        desk.manager->refreshDock();
    }
}
BENCHMARK(BM_DockRefreshScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_DockRefreshSettled(benchmark::State& st) {
    DockDesk desk;
    for (auto _ : st) desk.manager->refreshDock();
}
BENCHMARK(BM_DockRefreshSettled)->Unit(benchmark::kMicrosecond);

void BM_DockRefreshWindowAdded(benchmark::State& st) {
    DockDesk desk;
    // The last column leaves and comes back on alternate refreshes: one icon made or dropped,
    // every other button kept.
    const auto column = desk.strip->columns.back();
    bool present = true;
    for (auto _ : st) {
        if (present) desk.strip->columns.pop_back();
        else desk.strip->columns.push_back(column);
        present = !present;
        desk.manager->refreshDock();
    }
}
BENCHMARK(BM_DockRefreshWindowAdded)->Unit(benchmark::kMicrosecond);

/// One frame of a panel: its icon strip (the material under it is the platform's) drawn into
/// pixels at twice the point size, into a context reused from frame to frame.
void BM_DockPanelDraw(benchmark::State& st) {
    DockDesk desk;
    const auto& surfaces = desk.dock->surfaces();
    if (surfaces.empty()) {
        st.SkipWithError("no dock panel");
        return;
    }
    auto& slider = surfaces.begin()->second->slider();
    BitmapContext g(slider.frame().size, 2, SystemLook{});
    for (auto _ : st) {
        g.clearTo(Color::clear());
        slider.displayTree(g, AffineTransform{1, 0, 0, -1, 0, slider.frame().height()});
        benchmark::DoNotOptimize(g.pixel(10, 10));
    }
    st.counters["icons"] = static_cast<double>(slider.buttons().size());
}
BENCHMARK(BM_DockPanelDraw)->Unit(benchmark::kMicrosecond);

/// The whole panel as the screen shows it: the window's shadow and material included.
void BM_DockPanelWindow(benchmark::State& st) {
    DockDesk desk;
    const auto& surfaces = desk.dock->surfaces();
    if (surfaces.empty()) {
        st.SkipWithError("no dock panel");
        return;
    }
    const auto panel = surfaces.begin()->second->panel;
    const Rect frame = panel->frame();
    BitmapContext g(Size{frame.width(), frame.height()}, 2, SystemLook{});
    for (auto _ : st) {
        g.clearTo(Color::clear());
        panel->render(g, Rect(0, 0, frame.width(), frame.height()));
        benchmark::DoNotOptimize(g.pixel(10, 10));
    }
}
BENCHMARK(BM_DockPanelWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
