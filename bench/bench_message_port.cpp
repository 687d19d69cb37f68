// The round trip of a refused command over the message port's socket (connect, the peer checks
// on both sides, the frame, a callout on the port's queue answering one byte, the reply, close)
// against a bare Unix-socket echo of the same bytes in the same run. Goal: median under 2 ms.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/foundation/Process.hpp"
#include "platform/services/MessagePort.hpp"
#include "platform/services/PortFrame.hpp"
#include "platform/sim/World.hpp"
#include "SocketEcho.hpp"

using namespace platform;

namespace {

const PortBytes kRequest = [] {
    const std::string json = R"({"action":"retile","expires":123456.789})";
    return PortBytes(json.begin(), json.end());
}();

void PortRefusedCommandRoundTrip(benchmark::State& state) {
    sim::World world(sim::World::Options::threaded());
    auto port = LocalMessagePort::create("org.sliverine.bench.v1", [](std::int32_t, const PortBytes&) -> std::optional<PortBytes> {
        return PortBytes{2};  // refused: the command is not public
    });
    if (!port) {
        state.SkipWithError("no port");
        return;
    }
    for (auto _ : state) {
        auto remote = RemoteMessagePort::open("org.sliverine.bench.v1");
        auto reply = remote ? remote->send(1, kRequest, 1, 8) : PortReply{};
        if (reply.data != PortBytes{2}) state.SkipWithError("no reply");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(PortRefusedCommandRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same bytes over a bare socket: one connection per message, one thread answering.
void BareSocketEcho(benchmark::State& state) {
    sim::World world(sim::World::Options::threaded());  // for the same private directory
    benchsupport::SocketEcho echo((runtimeDirectory().parent_path() / "bench-echo.sock").string(),
                                  *encodePortFrame(1, kRequest), *encodePortReply(PortBytes{2}));
    if (!echo.ok()) {
        state.SkipWithError("no socket");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(echo.roundTrip());
}
BENCHMARK(BareSocketEcho)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
