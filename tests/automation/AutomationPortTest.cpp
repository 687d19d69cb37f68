// The command port and the client's side of it on the world's transport, in virtual time.

#include <gtest/gtest.h>

#include "automation/AutomationPort.hpp"
#include "automation/CommandLine.hpp"
#include "automation/CommandNames.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/MessagePort.hpp"
#include "platform/sim/World.hpp"

namespace sliverine {
namespace {

using platform::PortBytes;
using R = AutomationResult;

// Drives the command port from client queues in a simulated world and compares the result byte, if
// any, that comes back. A test queues its requests, runs virtual time and then reads the replies,
// since the clients send while the world runs. The fixture's handler records the action and either
// answers at once or keeps the completion for the test to call. The last test drops the port, puts
// a plain server under the same name and checks what the client prints and returns.
PortBytes bytes(std::string_view text) { return PortBytes(text.begin(), text.end()); }

struct Sent {
    // Stays empty when no port could be opened, which is different from a reply that carries no
    // data.
    std::optional<platform::PortReply> reply;
    double at = -1;
};

struct AutomationPortTest : ::testing::Test {
    platform::sim::World world;
    std::vector<Action> handled;
    std::vector<std::function<void(R)>> pending;
    /// How the handler answers: a result at once, or none (the completion is kept).
    std::optional<R> answer = R::completed;
    // The handler captures the fixture, so the port comes after the members it uses and is
    // destroyed before them.
    std::unique_ptr<AutomationPort> port = AutomationPort::create(std::nullopt, [this](Action a, std::function<void(R)> done) {
        EXPECT_TRUE(platform::isMainQueue());
        handled.push_back(a);
        if (answer) done(*answer);
        else pending.push_back(std::move(done));
    });

    /// Sends `body` (built when the client sends, from the uptime then) from a queue of its own.
    std::shared_ptr<Sent> send(std::function<PortBytes()> body, double delay = 0, std::int32_t id = 1) {
        auto sent = std::make_shared<Sent>();
        auto client = platform::makeSerialQueue("client");
        // The closure holds its own queue, so the queue lives until the send has run, and shares
        // the result with the test, which reads it after this call has returned.
        client->asyncAfter(delay, [sent, body = std::move(body), id, client] {
            if (auto remote = platform::RemoteMessagePort::open(automationPortName())) sent->reply = remote->send(id, body(), 1, 8);
            sent->at = platform::mediaTime();
        });
        return sent;
    }
    // The expiry is worked out when the client sends, so a delay does not eat into it: with left 7
    // and delay 0.6 the request leaves at 0.6 with its full 7 seconds.
    std::shared_ptr<Sent> sendCommandIn(Action action, double left, double delay = 0) {
        return send([action, left] { return encodeCommandRequest(action, platform::systemUptime() + left); }, delay);
    }
    static std::optional<PortBytes> dataOf(const std::shared_ptr<Sent>& sent) {
        return sent->reply ? sent->reply->data : std::nullopt;
    }
};

TEST_F(AutomationPortTest, RequestsThatCannotBeReadAreRefusedOnThePortsQueue) {
    ASSERT_TRUE(port);
    EXPECT_EQ(port->name(), automationPortName());
    // A request padded to exactly 128 bytes is read; one byte more is not.
    auto padded = [](std::size_t size) {
        return [size] {
            std::string text = "{\"action\":\"focusLeft\",\"expires\":" + std::to_string(platform::systemUptime() + 7) +
                               ",\"pad\":\"";
            // The 2 leaves room for the closing quote and brace, so the text has exactly the asked
            // size. The size must be at least what is already written plus 2, or the unsigned
            // subtraction wraps.
            text += std::string(size - text.size() - 2, 'x') + "\"}";
            return bytes(text);
        };
    };
    // Unreadable bodies are answered with 2, while a message sent with id 2 instead of 1, or with
    // an empty body, gets a reply without data.
    const std::vector<std::pair<std::shared_ptr<Sent>, std::optional<PortBytes>>> cases{
        {send(padded(128)), PortBytes{0}},
        {send(padded(129)), PortBytes{2}},
        {send([] { return bytes("{\"action\":\"retile\",\"expires\":1e9}"); }), PortBytes{2}},
        {send([] { return bytes("{\"action\":\"nothing\",\"expires\":1e9}"); }), PortBytes{2}},
        {send([] { return bytes("{\"action\":\"focusLeft\"}"); }), PortBytes{2}},
        {send([] { return bytes("{\"action\":\"focusLeft\",\"expires\":\"soon\"}"); }), PortBytes{2}},
        {send([] { return bytes("[\"focusLeft\"]"); }), PortBytes{2}},
        {send([] { return bytes("focusLeft"); }), PortBytes{2}},
        {send([] { return encodeCommandRequest(Action::focusLeft, platform::systemUptime() + 7); }, 0, 2), std::nullopt},
        {send([] { return PortBytes{}; }), std::nullopt},
    };
    world.runUntilIdle();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(cases[i].first->reply) << i;
        EXPECT_EQ(cases[i].first->reply->status, platform::PortSendStatus::success) << i;
        EXPECT_EQ(cases[i].first->reply->data, cases[i].second) << i;
    }
    EXPECT_EQ(handled, std::vector<Action>{Action::focusLeft}) << "only the 128-byte request reached the handler";
}

TEST_F(AutomationPortTest, OnlyRequestsWithFourAndAHalfToEightSecondsLeftReachTheHandler) {
    ASSERT_TRUE(port);
    answer = R::noChange;
    // Both bounds belong to the window: 4.5 and 8.0 get through, 4.4 and 8.1 are answered busy.
    const std::vector<std::pair<double, PortBytes>> cases{{4.4, {9}}, {4.5, {3}}, {8.0, {3}}, {8.1, {9}}, {7.0, {3}}};
    std::vector<std::shared_ptr<Sent>> sent;
    // One request a second, so none waits behind another and loses time from its allowance.
    for (std::size_t i = 0; i < cases.size(); ++i) sent.push_back(sendCommandIn(Action::focusRight, cases[i].first, double(i)));
    world.advance(10);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(dataOf(sent[i]), cases[i].second) << cases[i].first;
    EXPECT_EQ(handled.size(), 3u);
}

TEST_F(AutomationPortTest, ASilentHandlerIsAnsweredUnconfirmedAfterSixSecondsAndTheNextRequestIsServed) {
    ASSERT_TRUE(port);
    answer.reset();
    const double start = platform::mediaTime();
    auto silent = sendCommandIn(Action::focusLeft, 7);
    world.advance(10);
    EXPECT_EQ(dataOf(silent), PortBytes{10});
    EXPECT_DOUBLE_EQ(silent->at - start, 6);
    // The late answer changes nothing, and a second one is ignored.
    ASSERT_EQ(pending.size(), 1u);
    pending[0](R::completed);
    pending[0](R::busy);
    answer = R::completed;
    auto next = sendCommandIn(Action::focusRight, 7);
    world.runUntilIdle();
    EXPECT_EQ(dataOf(next), PortBytes{0});
    EXPECT_EQ(handled, (std::vector<Action>{Action::focusLeft, Action::focusRight}));
}

// The port takes one request at a time, and the wait counts against the expiry: 7 - 3 leaves 4
// seconds, less than the 4.5 a request needs, so the second gets 9 without reaching the handler.
TEST_F(AutomationPortTest, TwoClientsAtOnceAreServedInTurnAndALateOneIsBusy) {
    ASSERT_TRUE(port);
    answer.reset();
    auto first = sendCommandIn(Action::focusLeft, 7);
    auto second = sendCommandIn(Action::focusRight, 7);
    // The first is answered after three seconds: the second then has four seconds left.
    platform::mainQueue()->asyncAfter(3, [this] { pending.at(0)(R::completed); });
    world.runUntilIdle();
    EXPECT_EQ(dataOf(first), PortBytes{0});
    EXPECT_EQ(dataOf(second), PortBytes{9});
    EXPECT_EQ(handled, std::vector<Action>{Action::focusLeft});
}

TEST_F(AutomationPortTest, ANameIsHeldOnceAndAReleasedPortNeverCallsItsHandler) {
    ASSERT_TRUE(port);
    EXPECT_FALSE(AutomationPort::create(std::nullopt, [](Action, std::function<void(R)>) {}));
    EXPECT_TRUE(AutomationPort::create(std::string("org.example.other"), [](Action, std::function<void(R)>) {}));

    // The main queue is busy when the request arrives; the port goes away before it is taken up.
    platform::mainQueue()->asyncAfter(0.5, [] { platform::chargeCurrentQueue(1); });
    // Main is taken from 0.5 to 1.5, the request arrives at 0.6 and the port is released at 1.0,
    // so the handler call is still waiting for main at that moment.
    auto sent = sendCommandIn(Action::focusLeft, 7, 0.6);
    platform::makeSerialQueue("quit")->asyncAfter(1.0, [this] { port.reset(); });
    world.advance(10);
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(sent->reply);
    EXPECT_NE(dataOf(sent), PortBytes{0});
    auto after = sendCommandIn(Action::focusLeft, 7);
    world.advance(10);
    EXPECT_FALSE(after->reply) << "no port listens any more";
}

TEST_F(AutomationPortTest, TheClientReportsEveryReplyAsAnExitStatusOnOneStream) {
    // The name can be held once, so the port has to go before the server can take it.
    port.reset();
    // A server answering with what the test asks for.
    std::optional<PortBytes> reply;
    double delay = 0;
    // Reads reply and delay by reference, so changing them between runs changes the next answer.
    auto server = platform::LocalMessagePort::create(automationPortName(), [&](std::int32_t, const PortBytes&) {
        platform::chargeCurrentQueue(delay);
        return reply;
    });
    ASSERT_TRUE(server);
    auto run = [&](std::vector<std::string> words) {
        std::optional<ClientReport> report;
        auto client = platform::makeSerialQueue("client");
        client->async([&] { report = clientReport(words); });
        world.advance(20);
        return *report;
    };
    for (int byte = 0; byte < 256; ++byte) {
        reply = PortBytes{static_cast<std::uint8_t>(byte)};
        const auto report = run({"focusRight"});
        // A byte without a result, such as 1 or 4, counts as unconfirmed, so the exit status is
        // 10.
        const R result = resultFromCode(byte).value_or(R::unconfirmed);
        EXPECT_EQ(report.status, code(result)) << byte;
        if (result == R::completed) {
            EXPECT_EQ(report.out, "Sliverine confirmed the window operation.\n");
            EXPECT_EQ(report.err, "");
        } else {
            EXPECT_EQ(report.out, "") << byte;
            EXPECT_EQ(report.err, message(result) + "\n") << byte;
        }
    }
    struct Case {
        std::optional<PortBytes> reply;
        double delay;
        int status;
    };
    // Two bytes are no valid answer even though the first is 0, and a 0 after 8.5 seconds comes
    // too late while one after 7.5 still counts.
    for (const Case& c : {Case{std::nullopt, 0, 10}, Case{PortBytes{0, 0}, 0, 10}, Case{PortBytes{0}, 8.5, 10},
                          Case{PortBytes{0}, 7.5, 0}}) {
        reply = c.reply;
        delay = c.delay;
        EXPECT_EQ(run({"focusRight"}).status, c.status) << c.delay;
    }
    server->invalidate();
    const auto none = run({"focusRight"});
    EXPECT_EQ(none.status, 8);
    EXPECT_EQ(none.err, "Open Sliverine and wait for it to finish starting.\n");
    // These two are settled without a server; had they tried to reach one, the status would be 8.
    EXPECT_EQ(run({"list"}).status, 0);
    EXPECT_EQ(run({"retile"}).status, 2);
}

}  // namespace
}  // namespace sliverine
