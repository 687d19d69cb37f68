// Message ports of a world on virtual time: registration by name, replies, a callout that
// blocks its queue, and time-outs in virtual time.

#include <gtest/gtest.h>

#include "platform/runtime/Runtime.hpp"
#include "platform/services/MessagePort.hpp"
#include "platform/sim/PortRegistry.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

constexpr const char* kName = "org.example.port";

struct Sent {
    std::optional<PortReply> reply;
    double at = -1;
};

struct MessagePortWorldTest : ::testing::Test {
    sim::World world;

    // Sends from a queue of its own, as another process would.
    std::shared_ptr<Sent> sendLater(std::int32_t id, PortBytes body, double delay = 0, double receiveTimeout = 8) {
        auto sent = std::make_shared<Sent>();
        auto client = makeSerialQueue("client");
        client->asyncAfter(delay, [sent, id, body = std::move(body), receiveTimeout, client] {
            auto remote = RemoteMessagePort::open(kName);
            if (!remote) {
                sent->at = mediaTime();
                return;
            }
            sent->reply = remote->send(id, body, 1, receiveTimeout);
            sent->at = mediaTime();
        });
        return sent;
    }
};

TEST_F(MessagePortWorldTest, AnswersOnItsOwnQueueWithNoDataOrAnyBytes) {
    bool onMain = true;
    auto port = LocalMessagePort::create(kName, [&](std::int32_t id, const PortBytes& body) -> std::optional<PortBytes> {
        onMain = isMainQueue();
        if (id != 1) return std::nullopt;
        return PortBytes(body.size(), 7);
    });
    ASSERT_TRUE(port);
    EXPECT_EQ(port->name(), kName);
    auto none = sendLater(2, {1});
    auto one = sendLater(1, {1});
    auto two = sendLater(1, {1, 2});
    world.runUntilIdle();
    ASSERT_TRUE(none->reply && one->reply && two->reply);
    EXPECT_EQ(none->reply->status, PortSendStatus::success);
    EXPECT_EQ(none->reply->data, std::nullopt);
    EXPECT_EQ(one->reply->data, PortBytes{7});
    EXPECT_EQ(two->reply->data, (PortBytes{7, 7}));
    EXPECT_FALSE(onMain);
}

TEST_F(MessagePortWorldTest, ANameIsHeldOnceAndNobodyListensAfterInvalidation) {
    auto callout = [](std::int32_t, const PortBytes&) -> std::optional<PortBytes> { return PortBytes{0}; };
    auto port = LocalMessagePort::create(kName, callout);
    ASSERT_TRUE(port);
    EXPECT_FALSE(LocalMessagePort::create(kName, callout)) << "this process holds the name";
    auto remote = RemoteMessagePort::open(kName);
    ASSERT_TRUE(remote);
    port->invalidate();
    EXPECT_FALSE(port->isValid());
    EXPECT_FALSE(RemoteMessagePort::open(kName));
    EXPECT_EQ(remote->send(1, {}, 1, 8).status, PortSendStatus::invalid);
    EXPECT_TRUE(LocalMessagePort::create(kName, callout)) << "the name is free again";

    world.services().ports()->holdElsewhere("org.example.other");
    EXPECT_FALSE(LocalMessagePort::create("org.example.other", callout)) << "another instance holds it";
    world.services().ports()->releaseElsewhere("org.example.other");
    EXPECT_TRUE(LocalMessagePort::create("org.example.other", callout));
    EXPECT_FALSE(RemoteMessagePort::open("org.example.nobody"));
}

TEST_F(MessagePortWorldTest, ACalloutThatBlocksItsQueueHoldsTheNextMessage) {
    std::vector<double> started;
    auto port = LocalMessagePort::create(kName, [&](std::int32_t, const PortBytes& body) -> std::optional<PortBytes> {
        started.push_back(mediaTime());
        if (body == PortBytes{1}) chargeCurrentQueue(3);  // the first message keeps the queue busy
        return body;
    });
    ASSERT_TRUE(port);
    auto first = sendLater(1, {1});
    auto second = sendLater(1, {2}, 0.5);
    world.advance(10);
    ASSERT_TRUE(first->reply && second->reply);
    EXPECT_EQ(first->reply->data, PortBytes{1});
    EXPECT_EQ(second->reply->data, PortBytes{2});
    ASSERT_EQ(started.size(), 2u);
    EXPECT_DOUBLE_EQ(started[1] - started[0], 3.0) << "the second waits for the first callout";
    EXPECT_DOUBLE_EQ(first->at, started[0] + 3);
    EXPECT_DOUBLE_EQ(second->at, started[1]);
}

TEST_F(MessagePortWorldTest, ACalloutWaitsForTheMainQueueWhileTwoClientsWait) {
    // The callout hands each message to the main queue and waits for its answer, which comes
    // two seconds later; both clients sent at the same moment.
    std::vector<double> answered;
    auto port = LocalMessagePort::create(kName, [&](std::int32_t, const PortBytes& body) -> std::optional<PortBytes> {
        auto ready = std::make_shared<Semaphore>();
        mainQueue()->asyncAfter(2, [ready] { ready->signal(); });
        if (!ready->wait(6)) return PortBytes{10};
        answered.push_back(mediaTime());
        return body;
    });
    ASSERT_TRUE(port);
    auto first = sendLater(1, {1});
    auto second = sendLater(1, {2});
    world.advance(10);
    ASSERT_TRUE(first->reply && second->reply);
    EXPECT_EQ(first->reply->data, PortBytes{1});
    EXPECT_EQ(second->reply->data, PortBytes{2});
    EXPECT_EQ(answered, (std::vector<double>{answered.at(0), answered.at(0) + 2})) << "one at a time";
}

TEST_F(MessagePortWorldTest, LateAndSilentServersTimeOutInVirtualTime) {
    auto port = LocalMessagePort::create(kName, [](std::int32_t, const PortBytes& body) -> std::optional<PortBytes> {
        chargeCurrentQueue(body.at(0));  // answering takes this many seconds
        return body;
    });
    ASSERT_TRUE(port);
    const double start = mediaTime();
    auto late = sendLater(1, {7});
    world.advance(20);
    ASSERT_TRUE(late->reply);
    EXPECT_EQ(late->reply->data, PortBytes{7}) << "seven seconds is within the eight-second wait";
    EXPECT_DOUBLE_EQ(late->at - start, 7);

    const double next = mediaTime();
    auto never = sendLater(1, {200});
    world.advance(300);
    ASSERT_TRUE(never->reply);
    EXPECT_EQ(never->reply->status, PortSendStatus::receiveTimeout);
    EXPECT_DOUBLE_EQ(never->at - next, 8);
}

}  // namespace
}  // namespace platform
