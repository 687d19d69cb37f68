#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

namespace {

class App : public OpaqueObject {
public:
    explicit App(int pid) : pid(pid) {}
    bool equals(const OpaqueObject& o) const override {
        auto a = dynamic_cast<const App*>(&o);
        return a && a->pid == pid;
    }
    std::size_t hash() const override { return std::hash<int>{}(pid); }
    std::string typeName() const override { return "App"; }
    int pid;
};

struct NotificationCenterTest : ::testing::Test {
    sim::World world;
    NotificationCenter center;
    std::vector<std::string> log;

    NotificationCenter::Handler record(std::string who) {
        return [this, who](const Notification& n) {
            log.push_back(who + ":" + n.name + (isMainQueue() ? "" : " (off main)"));
        };
    }
};

}  // namespace

TEST_F(NotificationCenterTest, DeliversOnTheMainQueueInPostingAndRegistrationOrder) {
    auto first = center.addObserver("didLaunch", nullptr, record("a"));
    auto every = center.addObserver(std::nullopt, nullptr, record("b"));
    auto other = center.addObserver("didTerminate", nullptr, record("c"));

    auto worker = makeSerialQueue("worker");
    worker->async([&] { center.post("didLaunch"); });
    center.post("didTerminate");
    center.post("didHide");
    EXPECT_TRUE(log.empty()) << "posting never delivers at once";
    world.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"b:didTerminate", "c:didTerminate", "b:didHide", "a:didLaunch", "b:didLaunch"}));
}

TEST_F(NotificationCenterTest, FiltersBySenderAndCarriesUserInfo) {
    const OpaqueRef app42 = std::make_shared<App>(42);
    std::vector<std::int64_t> seen;
    auto onlyApp42 = center.addObserver("didActivate", std::make_shared<App>(42), [&](const Notification& n) {
        ASSERT_NE(n.userInfo.find("pid"), n.userInfo.end());
        seen.push_back(*n.userInfo.at("pid").integerValue());
        EXPECT_TRUE(sameObject(n.sender, app42));
    });
    center.post("didActivate", std::make_shared<App>(7), {{"pid", 7}});
    center.post("didActivate", app42, {{"pid", 42}});
    center.post("didActivate", nullptr, {{"pid", 0}});
    world.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::int64_t>{42});
}

TEST_F(NotificationCenterTest, AnObserverRemovedBeforeDeliveryReceivesNothing) {
    int owner = 0;
    auto kept = center.addObserver("screensChanged", nullptr, record("kept"));
    auto removed = center.addObserver("screensChanged", nullptr, record("removed"));
    std::optional<NotificationCenter::Observation> dropped = center.addObserver("screensChanged", nullptr, record("dropped"));
    center.addObserver(&owner, "screensChanged", nullptr, record("owned"));
    center.addObserver(&owner, "menuBegan", nullptr, record("owned"));
    // The first handler removes one that comes after it in the same delivery.
    std::optional<NotificationCenter::Observation> later;
    auto remover = center.addObserver("screensChanged", nullptr, [&](const Notification&) { later.reset(); });
    later = center.addObserver("screensChanged", nullptr, record("later"));

    center.post("screensChanged");
    center.post("menuBegan");
    removed.remove();
    dropped.reset();
    center.removeObserver(&owner);
    EXPECT_FALSE(removed.isActive());
    EXPECT_TRUE(kept.isActive());
    world.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"kept:screensChanged"});

    // A moved token keeps the registration; removing twice is harmless.
    NotificationCenter::Observation moved = std::move(kept);
    EXPECT_TRUE(moved.isActive());
    moved.remove();
    moved.remove();
    center.post("screensChanged");
    world.runUntilIdle();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(NotificationCenterTest, SharedCentresAreDistinct) {
    auto onWorkspace = NotificationCenter::workspaceCenter().addObserver("didLaunch", nullptr, record("workspace"));
    auto onDefault = NotificationCenter::defaultCenter().addObserver("didLaunch", nullptr, record("default"));
    NotificationCenter::workspaceCenter().post("didLaunch");
    world.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"workspace:didLaunch"});
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
