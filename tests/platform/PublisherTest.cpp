/*
 * Checks publishers, their operators and published properties by recording what a sink receives
 * and comparing the whole record. A test subscribes lambdas, sends or assigns values, then cancels
 * or destroys subscriptions to see delivery end. Plain subjects deliver inside send; debounced and
 * queue-bound values arrive only once the test moves the clock with advance or drains the queues
 * with runUntilIdle. The returned subscription has to be kept in a local, since destroying it ends
 * delivery.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Publisher.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

namespace {

struct PublisherTest : ::testing::Test {
    sim::World world;
};

// A settings-like object: two published properties and the object-wide stream.
class Settings : public ObservableObject {
public:
    // The owner is passed in so that assigning the property can also raise the object-wide stream.
    // The base class is built before its members, so *this already refers to a complete
    // ObservableObject here.
    Published<bool> enabled{*this, true};
    Published<double> innerGap{*this, 8};
};

}  // namespace

TEST_F(PublisherTest, SubscriptionsEndWhenCancelledOrDestroyed) {
    PassthroughSubject<int> subject;
    std::vector<std::string> log;
    auto a = subject.publisher().sink([&](int v) { log.push_back("a" + std::to_string(v)); });
    std::optional<Subscription> b = subject.publisher().sink([&](int v) { log.push_back("b" + std::to_string(v)); });
    // Declared empty and assigned afterwards so the lambda can capture it by reference. That works
    // because a PassthroughSubject sends nothing on subscribing; the first call comes after the
    // assignment.
    Subscription selfCancelling;
    selfCancelling = subject.publisher().sink([&](int v) {
        log.push_back("c" + std::to_string(v));
        selfCancelling.cancel();
    });
    subject.send(1);
    // Destroying the subscription must work like cancel, which is why b sits in an optional.
    b.reset();
    subject.send(2);
    a.cancel();
    EXPECT_FALSE(a.isActive());
    subject.send(3);
    // Delivery follows subscription order. By the second send b is destroyed and c has cancelled
    // itself, and the third reaches nobody.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c1", "a2"}));

    CurrentValueSubject<std::string> current("single");
    std::vector<std::string> values;
    auto s = current.publisher().sink([&](const std::string& v) { values.push_back(v); });
    current.send("perDisplay");
    EXPECT_EQ(current.value(), "perDisplay");
    EXPECT_EQ(values, (std::vector<std::string>{"single", "perDisplay"}));
}

TEST_F(PublisherTest, DropFirstAndRemoveDuplicatesKeepStatePerSubscription) {
    CurrentValueSubject<int> subject(0);
    // Only a recipe: the dropped count and the last value seen belong to each sink made from it.
    const auto distinctChanges = subject.publisher().dropFirst().removeDuplicates();
    std::vector<int> first, second;
    auto s1 = distinctChanges.sink([&](int v) { first.push_back(v); });
    // The drop uses up the initial 0. Only neighbours are compared, so 1, 1, 2, 2, 1 comes out as
    // 1, 2, 1.
    for (int v : {1, 1, 2, 2, 1}) subject.send(v);
    auto s2 = distinctChanges.sink([&](int v) { second.push_back(v); });  // drops the current value, 1
    for (int v : {1, 3, 3}) subject.send(v);
    EXPECT_EQ(first, (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(second, (std::vector<int>{1, 3}));

    std::vector<int> dropped;
    // The current value, 3, counts towards the three dropped: 3, 4 and 5 go, 6 arrives.
    auto s3 = subject.publisher().dropFirst(3).sink([&](int v) { dropped.push_back(v); });
    for (int v : {4, 5, 6}) subject.send(v);
    EXPECT_EQ(dropped, (std::vector<int>{6}));
}

TEST_F(PublisherTest, DebounceWaitsForQuietInVirtualTime) {
    PassthroughSubject<int> subject;
    std::vector<std::pair<int, double>> out;  // value, delay after the start
    const double t0 = mediaTime();
    auto s = subject.publisher().debounce(0.06, mainQueue()).sink([&](int v) {
        EXPECT_TRUE(isMainQueue());
        out.emplace_back(v, mediaTime() - t0);
    });
    subject.send(1);
    world.advance(0.03);
    subject.send(2);
    world.advance(0.02);
    subject.send(3);  // t = 0.05: the quiet period restarts
    // Reaches t = 0.109, just short of 0.05 + 0.06 = 0.11.
    world.advance(0.059);
    EXPECT_TRUE(out.empty());
    world.advance(0.002);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, 3);
    // The clock stands at 0.111 by now, but the sink read it when the value fell due.
    EXPECT_NEAR(out[0].second, 0.11, 1e-9);

    world.advance(1);
    EXPECT_EQ(out.size(), 1u) << "nothing more without new values";
    subject.send(4);
    world.advance(0.03);
    s.cancel();  // a pending value is dropped with the subscription
    world.advance(1);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(PublisherTest, ReceiveOnDeliversLaterOnTheQueueInOrder) {
    PassthroughSubject<int> subject;
    auto queue = makeSerialQueue("settings.consumer");
    std::vector<int> got;
    auto s = subject.publisher().receiveOn(queue).sink([&](int v) {
        EXPECT_TRUE(queue->isCurrent());
        got.push_back(v);
    });
    for (int v : {1, 2, 3}) subject.send(v);
    EXPECT_TRUE(got.empty());
    world.runUntilIdle();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    // Already handed to the queue when cancel comes, and still not delivered.
    subject.send(4);
    s.cancel();
    world.runUntilIdle();
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(PublisherTest, AssignmentEmitsWillChangeThenValueThenStores) {
    Settings settings;
    std::vector<std::string> log;
    auto will = settings.objectWillChange().sink([&](Unit) {
        log.push_back(std::string("will change, gap still ") + std::to_string(int(settings.innerGap.get())));
    });
    auto gap = settings.innerGap.publisher().sink([&](double v) {
        log.push_back("gap " + std::to_string(int(v)) + ", stored " + std::to_string(int(settings.innerGap.get())));
    });
    EXPECT_EQ(log, (std::vector<std::string>{"gap 8, stored 8"})) << "a new subscriber gets the current value";
    log.clear();
    settings.innerGap = 12;
    settings.innerGap = 12;  // an unchanged value still publishes
    // Reaches only the object-wide sink, because gap follows innerGap alone.
    settings.enabled = false;
    EXPECT_EQ(log, (std::vector<std::string>{"will change, gap still 8", "gap 12, stored 8", "will change, gap still 12",
                                             "gap 12, stored 12", "will change, gap still 12"}));
    EXPECT_FALSE(settings.enabled);
}

TEST_F(PublisherTest, CoalescedWillChangeReadsTheNewValues) {
    // How the window manager follows settings: the object-wide stream, debounced for 60 ms.
    Settings settings;
    std::vector<std::pair<bool, double>> applied;
    // The stream carries no value and fires before the store, so the sink reads the properties
    // itself; the delay makes sure they are stored by then.
    auto s = settings.objectWillChange().debounce(0.06, mainQueue()).sink([&](Unit) {
        applied.emplace_back(settings.enabled.get(), settings.innerGap.get());
    });
    settings.enabled = false;
    world.advance(0.01);
    settings.innerGap = 16;
    settings.innerGap = 20;
    // The last change came at 0.01, so quiet ends at 0.07; this stops at 0.069. The single entry
    // holds 20, and 16 is never seen.
    world.advance(0.059);
    EXPECT_TRUE(applied.empty());
    world.advance(0.001);
    EXPECT_EQ(applied, (std::vector<std::pair<bool, double>>{{false, 20}}));
}
