// Application observers: what they register, what they deliver and in which order, and that a
// released observer hears nothing more.

#include <gtest/gtest.h>

#include "SystemFixture.hpp"
#include "platform/appkit/RunningApplication.hpp"
#include "platform/runtime/Runtime.hpp"
#include "system/AppObserver.hpp"

namespace sliverine::test {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::sim::WindowNumber;

struct Heard {
    std::int32_t pid;
    std::string name;
    AXElement element;
    friend bool operator==(const Heard&, const Heard&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Heard& h) {
        return o << h.name << " from " << h.pid << " on " << h.element.description();
    }
};

class AppObserverTest : public SystemFixture {
protected:
    std::shared_ptr<std::vector<Heard>> heard = std::make_shared<std::vector<Heard>>();
    platform::QueueRef appQueue = platform::makeSerialQueue("org.example.Alpha.ax");

    AppObserver::Handler recorder() {
        std::weak_ptr<std::vector<Heard>> log = heard;
        return [log](std::int32_t pid, const std::string& name, const AXElement& element) {
            EXPECT_TRUE(platform::isMainQueue());
            if (auto l = log.lock()) l->push_back({pid, name, element});
        };
    }
    /// Creates the observer on the application's queue, as its owner does.
    std::shared_ptr<AppObserver> create(platform::sim::Pid pid) {
        std::shared_ptr<AppObserver> made;
        auto application = platform::RunningApplication::withProcessIdentifier(pid);
        EXPECT_TRUE(application);
        if (!application) return nullptr;
        appQueue->async([&, application] { made = AppObserver::create(*application, recorder()); });
        world.runUntilIdle();
        return made;
    }
    void observe(const std::shared_ptr<AppObserver>& o, WindowNumber number) {
        appQueue->async([o, number, e = element(number)] { o->observe(e, number); });
        world.runUntilIdle();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& h : *heard) out.push_back(h.name);
        return out;
    }
};

TEST_F(AppObserverTest, DeliversApplicationAndWindowNotificationsInOrder) {
    const auto observer = create(app);
    ASSERT_TRUE(observer);
    EXPECT_EQ(observer->pid, app);
    EXPECT_EQ(observer->bundleID, "org.example.Alpha");
    EXPECT_EQ(observer->appName, "Alpha");
    EXPECT_TRUE(observer->launchDate.has_value());
    EXPECT_EQ(observer->element, AXElement::application(app));
    EXPECT_TRUE(observer->sourceAdded);

    // A new window takes the focus before its creation is announced; the focus notifications
    // carry the window.
    const WindowNumber w = open();
    world.runUntilIdle();
    ASSERT_EQ(heard->size(), 3u);
    EXPECT_EQ((*heard)[0], (Heard{app, "AXFocusedWindowChanged", element(w)}));
    EXPECT_EQ((*heard)[1], (Heard{app, "AXMainWindowChanged", element(w)}));
    EXPECT_EQ((*heard)[2], (Heard{app, "AXWindowCreated", element(w)}));

    observe(observer, w);
    const AXElement window = element(w);
    heard->clear();
    desktop.moveWindow(w, {200, 200});
    desktop.resizeWindow(w, {700, 500});
    desktop.setTitle(w, "Renamed");
    desktop.hide(app);
    desktop.setMinimized(w, true);
    desktop.closeWindow(w);
    world.runUntilIdle();
    // Minimizing the focused window also moves the application's focus.
    EXPECT_EQ(names(), (std::vector<std::string>{"AXWindowMoved", "AXWindowResized", "AXTitleChanged", "AXApplicationHidden",
                                                 "AXWindowMiniaturized", "AXFocusedWindowChanged", "AXMainWindowChanged",
                                                 "AXUIElementDestroyed"}));
    ASSERT_EQ(heard->size(), 8u);
    EXPECT_EQ((*heard)[0], (Heard{app, "AXWindowMoved", window}));
    EXPECT_EQ((*heard)[3], (Heard{app, "AXApplicationHidden", AXElement::application(app)}));
    EXPECT_EQ((*heard)[7], (Heard{app, "AXUIElementDestroyed", window}));
}

TEST_F(AppObserverTest, RegistrationAnswersDecideCreation) {
    struct Case {
        const char* name;
        std::function<void(platform::sim::ApplicationBehaviour&)> behaviour;
        bool created;
    };
    const Case cases[] = {
        {"everything registers", {}, true},
        {"window creation already registered",
         [](auto& b) { b.refusedNotifications["AXWindowCreated"] = AXError::notificationAlreadyRegistered; }, true},
        {"window creation refused",
         [](auto& b) { b.refusedNotifications["AXWindowCreated"] = AXError::notificationUnsupported; }, false},
        {"window creation cannot complete", [](auto& b) { b.refusedNotifications["AXWindowCreated"] = AXError::cannotComplete; },
         false},
        {"optional ones refused",
         [](auto& b) {
             for (const char* n : {"AXSheetCreated", "AXMenuOpened", "AXMenuClosed", "AXApplicationHidden"})
                 b.refusedNotifications[n] = AXError::notificationUnsupported;
         },
         true},
        {"application not ready", [](auto& b) { b.observerFailures = 1; }, false},
    };
    for (const auto& c : cases) {
        platform::sim::ApplicationBehaviour b;
        if (c.behaviour) c.behaviour(b);
        const auto pid = testsupport::launchApp(desktop, std::string("App") + std::to_string(&c - cases), b);
        const auto observer = create(pid);
        EXPECT_EQ(observer != nullptr, c.created) << c.name;
        // A failed creation leaves no observer of the process behind.
        EXPECT_EQ(desktop.observerCount(pid), c.created ? 1u : 0u) << c.name;
    }

    // An application that was not ready answers a later attempt.
    platform::sim::ApplicationBehaviour slow;
    slow.observerFailures = 1;
    const auto pid = testsupport::launchApp(desktop, "Slow", slow);
    EXPECT_FALSE(create(pid));
    EXPECT_TRUE(create(pid));

    // One that has just been launched refuses registrations until it has finished launching.
    platform::sim::ApplicationSpec fresh;
    fresh.name = "Fresh";
    const auto launched = desktop.launch(fresh).value();
    EXPECT_FALSE(create(launched));
    EXPECT_EQ(desktop.observerCount(launched), 0u);
    world.advance(fresh.launchDuration);
    EXPECT_TRUE(create(launched));

    // Without the permission there is no observer.
    desktop.setTrusted(false);
    EXPECT_FALSE(create(app));
}

TEST_F(AppObserverTest, EachWindowNumberIsRegisteredOnceUntilForgotten) {
    const auto observer = create(app);
    ASSERT_TRUE(observer);
    const WindowNumber w = open();
    observe(observer, w);
    observe(observer, w);
    EXPECT_EQ(observer->observedWindows, (std::unordered_set<std::uint32_t>{w}));

    // The window closes and a new one gets the same number: it is not registered while the old
    // number is remembered, and is once the number is forgotten.
    desktop.closeWindow(w);
    const WindowNumber again = open([&](platform::sim::WindowSpec& s) { s.number = w; });
    ASSERT_EQ(again, w);
    observe(observer, w);
    heard->clear();
    desktop.moveWindow(w, {300, 300});
    world.runUntilIdle();
    EXPECT_TRUE(names().empty());

    appQueue->async([observer, w] { observer->forget(w); });
    observe(observer, w);
    desktop.moveWindow(w, {320, 320});
    world.runUntilIdle();
    EXPECT_EQ(names(), std::vector<std::string>{"AXWindowMoved"});
}

TEST_F(AppObserverTest, NothingReachesAReleasedObserver) {
    auto observer = create(app);
    ASSERT_TRUE(observer);
    const WindowNumber w = open();
    observe(observer, w);
    world.runUntilIdle();
    heard->clear();

    // Notifications already on their way when the observer goes are dropped.
    desktop.moveWindow(w, {200, 200});
    observer.reset();
    world.runUntilIdle();
    EXPECT_TRUE(heard->empty());
    EXPECT_EQ(desktop.observerCount(app), 0u);

    // Even while the system's observer outlives it, a released observer hears nothing.
    observer = create(app);
    ASSERT_TRUE(observer);
    observe(observer, w);
    const auto systemObserver = observer->observer;
    observer.reset();
    desktop.moveWindow(w, {240, 240});
    open();
    world.runUntilIdle();
    EXPECT_TRUE(heard->empty());
}

}  // namespace
}  // namespace sliverine::test
