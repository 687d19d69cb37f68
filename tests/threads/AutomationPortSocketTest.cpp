// The command port on its real socket, with the thread engine running the main queue: many
// command-line clients at once, and clients behind connections that send nothing.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/services/RuntimeDirectory.hpp"
#include "platform/sim/World.hpp"

namespace automation_port_socket_test {

using namespace sliverine;
using R = AutomationResult;

/// Lets the process hold at least `count` descriptors.
void allowDescriptors(rlim_t count) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < count) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, count);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

/// Sends `action` from `count` clients at once, on threads, while the main queue runs; their
/// results in order.
std::vector<R> sendAtOnce(platform::ThreadEngine& engine, int count, const std::function<Action(int)>& action) {
    std::vector<R> results(count, R::unconfirmed);
    std::latch ready(count);
    std::vector<std::thread> clients;
    for (int i = 0; i < count; ++i)
        clients.emplace_back([&, i] {
            ready.arrive_and_wait();
            results[i] = sendCommand(action(i), automationPortName());
        });
    std::thread waiter([&] {
        for (auto& client : clients) client.join();
        platform::mainQueue()->async([&engine] { engine.stop(); });
    });
    auto guard = platform::mainQueue()->asyncAfter(60, [&engine] { engine.stop(); });
    engine.run();
    guard->cancel();
    waiter.join();
    return results;
}

TEST(AutomationPortSocket, FiveHundredClientsAtOnceAreEachAnsweredServedOrBusy) {
    // Each client and its connection in the port hold a descriptor.
    allowDescriptors(2048);
    platform::sim::World world(platform::sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    // As the window manager answers: a little later, on the main queue, confirmed or no change.
    int handled = 0;  // main queue only
    auto port = AutomationPort::create(std::nullopt, [&handled](Action action, std::function<void(R)> done) {
        ++handled;
        platform::mainQueue()->asyncAfter(0.005, [action, done] {
            done(action == Action::focusLeft ? R::noChange : R::completed);
        });
    });
    ASSERT_TRUE(port);

    const auto results = sendAtOnce(engine, 500, [](int i) { return i % 2 ? Action::focusLeft : Action::focusRight; });

    std::map<int, int> byCode;
    for (const R result : results) ++byCode[code(result)];
    for (const auto& [number, count] : byCode)
        EXPECT_TRUE(number == 0 || number == 3 || number == 9) << count << " clients were answered " << number;
    EXPECT_GT(handled, 0);
    EXPECT_EQ(byCode[0] + byCode[3], handled) << "every request that ran was answered with its result";
}

TEST(AutomationPortSocket, ACrowdBehindAThousandSilentConnectionsHasItsResultsNotBusy) {
    allowDescriptors(4096);
    platform::sim::World world(platform::sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto port = AutomationPort::create(std::nullopt, [](Action, std::function<void(R)> done) { done(R::completed); });
    ASSERT_TRUE(port);
    // A stuck script's connections, opened first and never written to.
    const auto dir = platform::port_detail::privateRuntimeDirectory(false);
    ASSERT_TRUE(dir);
    const std::string path = (*dir / automationPortName()).string();
    std::vector<int> silent;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << i;
        silent.push_back(fd);
    }
    // Fifty clients at once: every request is taken up while it is fresh, so each has its result.
    const auto results = sendAtOnce(engine, 50, [](int) { return Action::focusRight; });
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], R::completed) << "client " << i;
    for (const int fd : silent) ::close(fd);
}

}  // namespace automation_port_socket_test
