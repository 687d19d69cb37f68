// Dispatch and timer throughput of both engines.

#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/runtime/VirtualEngine.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

// Measures how fast closures and timer ticks pass through the engines. Each benchmark creates its
// own world, queues work and then drives the engine until that work has run. The closures capture
// local counters by reference, so an iteration must drain its queues before it ends. Three
// benchmarks move a virtual clock, and the last one runs real threads.
static void VirtualAsyncToMain(benchmark::State& state) {
    sim::World world;
    const auto n = state.range(0);
    for (auto _ : state) {
        std::int64_t ran = 0;
        for (std::int64_t i = 0; i < n; ++i) mainQueue()->async([&] { ++ran; });
        world.runUntilIdle();
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VirtualAsyncToMain)->Arg(1000);

static void VirtualDelayedAcrossQueues(benchmark::State& state) {
    sim::World world;
    std::vector<QueueRef> queues;
    for (int i = 0; i < 50; ++i) queues.push_back(makeSerialQueue("app." + std::to_string(i)));
    const auto n = state.range(0);
    for (auto _ : state) {
        std::int64_t ran = 0;
        // Delays run from 0 to 0.099 seconds, so advancing one second reaches them all. With 1,000
        // items each of the 50 queues gets 20.
        for (std::int64_t i = 0; i < n; ++i)
            queues[static_cast<size_t>(i) % queues.size()]->asyncAfter(0.001 * static_cast<double>(i % 100), [&] { ++ran; });
        world.advance(1);
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VirtualDelayedAcrossQueues)->Arg(1000);

static void VirtualTimerTicks(benchmark::State& state) {
    sim::World world;
    std::int64_t fired = 0;
    auto timer = RepeatingTimer::schedule(1.0 / 120, mainQueue(), [&] { ++fired; });
    for (auto _ : state) world.advance(1);  // 120 ticks
    timer->invalidate();
    // The count adds up over all iterations, so it is already the total.
    state.SetItemsProcessed(fired);
}
BENCHMARK(VirtualTimerTicks);

static void ThreadRoundTripThroughSerialQueue(benchmark::State& state) {
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto q = makeSerialQueue("app");
    const auto n = state.range(0);
    for (auto _ : state) {
        std::int64_t replies = 0;
        for (std::int64_t i = 0; i < n; ++i)
            q->async([&] {
                mainQueue()->async([&] {
                    // Replies are counted on the main queue alone, so a plain integer is enough.
                    // The last one stops the engine, which lets the run below return.
                    if (++replies == n) engine.stop();
                });
            });
        engine.run();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// The work is spread over other threads, which this thread's processor time would miss.
BENCHMARK(ThreadRoundTripThroughSerialQueue)->Arg(1000)->UseRealTime();
