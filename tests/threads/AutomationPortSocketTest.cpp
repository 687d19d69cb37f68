// The command port on its real socket, with the thread engine running the main queue: many
// command-line clients at once.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/World.hpp"

namespace automation_port_socket_test {

using namespace sliverine;
using R = AutomationResult;

TEST(AutomationPortSocket, FiveHundredClientsAtOnceAreEachAnsweredServedOrBusy) {
    // Each client and its connection in the port hold a descriptor.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2048) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2048);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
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

    constexpr int kClients = 500;
    std::vector<R> results(kClients, R::unconfirmed);
    std::latch ready(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            ready.arrive_and_wait();
            results[i] = sendCommand(i % 2 ? Action::focusLeft : Action::focusRight, automationPortName());
        });
    std::thread waiter([&] {
        for (auto& client : clients) client.join();
        platform::mainQueue()->async([&engine] { engine.stop(); });
    });
    auto guard = platform::mainQueue()->asyncAfter(60, [&engine] { engine.stop(); });
    engine.run();
    guard->cancel();
    waiter.join();

    std::map<int, int> byCode;
    for (const R result : results) ++byCode[code(result)];
    for (const auto& [number, count] : byCode)
        EXPECT_TRUE(number == 0 || number == 3 || number == 9) << count << " clients were answered " << number;
    EXPECT_GT(handled, 0);
    EXPECT_EQ(byCode[0] + byCode[3], handled) << "every request that ran was answered with its result";
}

}  // namespace automation_port_socket_test
