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
    const auto path = (runtimeDirectory().parent_path() / "bench-echo.sock").string();
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 64) != 0) {
        state.SkipWithError("no socket");
        return;
    }
    const auto frame = *encodePortFrame(1, kRequest);
    const auto reply = *encodePortReply(PortBytes{2});
    std::atomic<bool> stop{false};
    std::thread server([&] {
        std::vector<std::uint8_t> buffer(frame.size());
        while (!stop) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            std::size_t got = 0;
            while (got < buffer.size()) {
                const ssize_t n = ::recv(c, buffer.data() + got, buffer.size() - got, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    });
    std::array<std::uint8_t, 5> in{};
    for (auto _ : state) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < in.size()) {
            const ssize_t n = ::recv(fd, in.data() + got, in.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(in);
    }
    stop = true;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    server.join();
    ::unlink(path.c_str());
}
BENCHMARK(BareSocketEcho)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
