// A port command sent right after one that a hot key interrupted, on the default desktop with both
// displays managed: the interrupted one answers that it could not be confirmed, and the next is
// confirmed as soon as its windows have settled, never held to the full deadline by what is left
// of the one before.

#include <gtest/gtest.h>

#include "app/AppDelegate.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/runtime/Runtime.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

class InterruptedRequestDesktop {
public:
    WindowManagerScene scene{"default"};
    std::shared_ptr<AppDelegate> delegate;

    InterruptedRequestDesktop() {
        scene.makeManager();
        delegate = std::make_shared<AppDelegate>(scene.manager);
        platform::Application::shared().setDelegate(delegate);
        platform::Application::shared().run();
        for (int i = 0; i < 100 && !scene.manager->startupDone; ++i) scene.advance(0.1);
        EXPECT_TRUE(scene.settle());
    }

    /// A request through the port's door into the window manager; its answer arrives later,
    /// while virtual time runs. (A client blocked on the port would run virtual time on until the
    /// answer, so that no key could be pressed meanwhile.)
    struct Request {
        std::shared_ptr<std::optional<AutomationResult>> answer = std::make_shared<std::optional<AutomationResult>>();
        double sentAt = 0;
        double answeredAt = 0;
    };
    Request send(Action action) {
        Request request;
        request.sentAt = platform::mediaTime();
        platform::mainQueue()->async([manager = scene.manager, answer = request.answer, action] {
            manager->runPortCommand(action, [answer](AutomationResult result) { *answer = result; });
        });
        scene.world.runUntilIdle();
        return request;
    }
    /// Runs virtual time until the request is answered (at most `limit` seconds).
    std::optional<AutomationResult> await(Request& request, double limit = 6) {
        for (int i = 0; i < limit * 100 && !*request.answer; ++i) scene.advance(0.01);
        request.answeredAt = platform::mediaTime();
        return *request.answer;
    }
    std::optional<AutomationResult> run(Action action) {
        auto request = send(action);
        return await(request);
    }
};

TEST(InterruptedRequest, TheNextRequestIsConfirmedOnceItsWindowsSettle) {
    using R = AutomationResult;
    InterruptedRequestDesktop desktop;
    ASSERT_EQ(desktop.scene.settings->managedDisplayIDs.get().size(), 2u);
    desktop.run(Action::focusFirst);
    for (int i = 0; i < 20 && desktop.run(Action::widen) != R::noChange; ++i) {
    }
    desktop.run(Action::focusFirst);
    EXPECT_EQ(desktop.run(Action::moveToNextDisplay), R::completed);
    EXPECT_EQ(desktop.run(Action::moveToPreviousDisplay), R::completed);

    // The key comes while the focus request is still being confirmed: at once, a little later,
    // or just before the confirmation would have come.
    for (const double keyAfter : {0.01, 0.05, 0.2, 0.4}) {
        SCOPED_TRACE("key after " + std::to_string(keyAfter) + " s");
        desktop.run(Action::focusFirst);
        auto interrupted = desktop.send(Action::focusLast);
        desktop.scene.advance(keyAfter);
        desktop.scene.press(Action::focusLeft);
        EXPECT_EQ(desktop.await(interrupted), R::unconfirmed) << "a hot key pressed meanwhile moves on from the request";
        auto next = desktop.send(Action::focusFirst);
        EXPECT_EQ(desktop.await(next), R::completed);
        EXPECT_LT(next.answeredAt - next.sentAt, 1.5) << "the next request waits for nothing of the one before";
    }
}

}  // namespace
}  // namespace sliverine::test
