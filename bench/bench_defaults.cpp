// What a stored change costs the code that makes it. A settings assignment on the main queue and
// the window mover's hidden-tab record (rewritten while the mover's lock is held, which the layout
// pass takes for every window on every tick) both store through the defaults database, so the
// caller's share of a change must stay in microseconds however large the database grows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/foundation/Defaults.hpp"
#include "platform/sim/World.hpp"
#include "system/WindowMover.hpp"

using namespace platform;

namespace {

/// About 300 KB of stored values: saved strips, rules and records of a long-used database.
void fill(Defaults& db) {
    const std::string text(480, 'x');
    for (int i = 0; i < 600; ++i) db.set("record." + std::to_string(i), text);
}

}  // namespace

// One key set into a database of 300 KB, as the caller's thread sees it.
static void SetOneKeyInto300KBDatabase(benchmark::State& state) {
    sim::World world;
    auto db = Defaults::standard();
    fill(*db);
    db->flush();
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(db->filePath()));
    double gap = 0;
    for (auto _ : state) db->set("innerGap", gap += 1);
    db->flush();
}
BENCHMARK(SetOneKeyInto300KBDatabase)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// How long one hide holds the window mover's lock: recording the window and rewriting the
// hidden-tab record, over a 300 KB database holding 100 hidden tabs.
static void MoverLockHoldForOneHide(benchmark::State& state) {
    sim::World world;
    auto db = Defaults::standard();
    fill(*db);
    auto mover = sliverine::WindowMover::create(db);
    {
        std::lock_guard<Lock> g(mover->lock);
        for (int i = 0; i < 100; ++i) mover->minimizedTabs[std::to_string(1000 + i)] = 4242;
        mover->saveMinimizedTabs();
    }
    db->flush();
    std::uint32_t window = 5000;
    for (auto _ : state) {
        std::lock_guard<Lock> g(mover->lock);
        mover->minimizedTabs[std::to_string(window)] = 4242;
        mover->saveMinimizedTabs();
        mover->minimizedTabs.erase(std::to_string(window));
        ++window;
    }
    db->flush();
}
BENCHMARK(MoverLockHoldForOneHide)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
