// The load of the layout pass on the window mover: every display-link tick hands it a frame for
// every window. Frames a window already has must cost no Accessibility write and next to no time;
// frames that change must cost exactly the writes they need. Writes are counted in the simulated
// desktop's write record and reported as counters.

#include <benchmark/benchmark.h>

#include <mutex>

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "system/ManagedWindow.hpp"
#include "system/WindowMover.hpp"

using namespace platform;
using sliverine::ManagedWindow;
using sliverine::ManagedWindowRef;
using sliverine::WindowMover;

namespace {

constexpr int kApps = 10;
constexpr int kWindowsPerApp = 10;

std::optional<AXElement> elementOf(sim::Pid pid, sim::WindowNumber number) {
    std::optional<Value> list;
    if (AXElement::application(pid).copyAttributeValue("AXWindows", list) != AXError::success || !list || !list->array())
        return std::nullopt;
    auto lookup = axResolveWindowNumberFunction();
    for (const auto& v : *list->array()) {
        auto e = AXElement::fromValue(v);
        std::uint32_t n = 0;
        if (e && lookup && lookup(*e, &n) == AXError::success && n == number) return e;
    }
    return std::nullopt;
}

/// 100 windows of 10 applications on one display, each already moved to its column frame.
struct Desk {
    sim::World world;
    std::shared_ptr<WindowMover> mover;
    std::vector<ManagedWindowRef> windows;
    std::vector<Rect> frames;

    Desk() {
        sim::DisplaySpec d;
        d.frame = {0, 0, 1440, 900};
        world.desktop().addDisplay(d);
        for (int a = 0; a < kApps; ++a) {
            sim::ApplicationSpec spec;
            spec.name = "App" + std::to_string(a);
            const auto pid = world.desktop().launch(spec).value();
            for (int i = 0; i < kWindowsPerApp; ++i) {
                sim::WindowSpec w;
                w.frame = {100, 100, 700, 500};
                const auto number = world.desktop().openWindow(pid, w).value();
                windows.push_back(std::make_shared<ManagedWindow>(number, pid, elementOf(pid, number).value(),
                                                                  AXElement::application(pid), std::nullopt, std::nullopt));
            }
        }
        mover = WindowMover::create(Defaults::standard());
        for (std::size_t i = 0; i < windows.size(); ++i) frames.push_back({static_cast<double>(i) * 14, 30, 600, 800});
        tick();
        world.advance(1);
        world.desktop().clearAXWrites();
    }

    /// One layout pass: every window's frame handed over the way the window manager does it.
    void tick() {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const auto& w = windows[i];
            bool start;
            QueueRef queue;
            {
                std::lock_guard<Lock> g(mover->lock);
                start = mover->scheduleMove(w, frames[i], std::nullopt, {});
                if (start) queue = mover->appQueue(w->pid);
            }
            if (start) {
                std::weak_ptr<WindowMover> weak = mover;
                queue->async([weak, id = w->id] {
                    if (auto m = weak.lock()) m->runPendingMove(id);
                });
            }
        }
    }

    double writes() { return static_cast<double>(world.desktop().axWrites().size()); }
};

}  // namespace

// Every tick hands each window the frame it already has.
static void LayoutTickWithUnchangedFrames(benchmark::State& state) {
    Desk desk;
    for (auto _ : state) desk.tick();
    desk.world.advance(1);
    state.counters["windows"] = static_cast<double>(desk.windows.size());
    state.counters["axWrites"] = desk.writes();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(desk.windows.size()));
}
BENCHMARK(LayoutTickWithUnchangedFrames);

// Every window moves once to a new origin (its size stays): one position write each.
static void MoveEveryWindowOnce(benchmark::State& state) {
    Desk desk;
    double moves = 0;
    for (auto _ : state) {
        for (auto& f : desk.frames) f.origin.x += 1;
        desk.tick();
        desk.world.advance(0.2);  // attempts and their verification
        moves += static_cast<double>(desk.windows.size());
    }
    state.counters["axWrites"] = desk.writes();
    state.counters["writesPerMove"] = desk.writes() / moves;
    state.SetItemsProcessed(static_cast<std::int64_t>(moves));
}
BENCHMARK(MoveEveryWindowOnce);

// Every window alternately narrows and widens: narrowing shrinks before it moves (three writes),
// widening moves and then sizes (two writes).
static void ResizeEveryWindowOnce(benchmark::State& state) {
    Desk desk;
    double moves = 0;
    bool narrow = true;
    for (auto _ : state) {
        for (auto& f : desk.frames) f.size.width = narrow ? 500 : 600;
        narrow = !narrow;
        desk.tick();
        desk.world.advance(0.2);
        moves += static_cast<double>(desk.windows.size());
    }
    state.counters["axWrites"] = desk.writes();
    state.counters["writesPerMove"] = desk.writes() / moves;
    state.SetItemsProcessed(static_cast<std::int64_t>(moves));
}
BENCHMARK(ResizeEveryWindowOnce);
