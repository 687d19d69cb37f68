// An interrupt, a termination signal and a hang-up each ask the application to terminate: the
// delegate stops the manager and the application ends once the stop has completed; a second
// signal while stopping changes nothing.

#include <gtest/gtest.h>

#include <csignal>

#include "platform/runtime/VirtualEngine.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "app/AppDelegate.hpp"
#include "app/QuitSignals.hpp"
#include "platform/appkit/Application.hpp"

namespace sliverine::test {
namespace {

class QuitSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalsTest, StopsTheManagerAndEndsTheLoopOnce) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    const auto app = testsupport::launchApp(scene.desktop, "Alpha");
    testsupport::openWindow(scene.desktop, app, {0, 30, 700, 500});
    scene.start();
    scene.advance(1.0);
    // The application is busy for two seconds: the loop must not end before its queue drained.
    scene.manager->mover->runOnAppQueue(app, [] { platform::chargeCurrentQueue(2.0); });

    std::vector<int> received;
    std::vector<int> repeated;
    auto delegate = std::make_shared<AppDelegate>(scene.manager);
    auto& application = platform::Application::shared();
    application.setDelegate(delegate);
    auto sources = routeQuitSignals([&](int s) { received.push_back(s); }, [&](int s) { repeated.push_back(s); });
    scene.world.virtualEngine()->deliverSignal(GetParam());
    scene.advance(0.1);
    EXPECT_FALSE(scene.manager->isRunning);
    EXPECT_TRUE(delegate->isTerminating);
    EXPECT_FALSE(application.isTerminated());
    scene.world.virtualEngine()->deliverSignal(SIGTERM);
    scene.advance(2.5);
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(received, std::vector<int>{GetParam()}) << "the repeated signal changed nothing";
    EXPECT_EQ(repeated, std::vector<int>{SIGTERM}) << "but it is said";
    scene.advance(5.0);
    EXPECT_TRUE(application.isTerminated());
}

INSTANTIATE_TEST_SUITE_P(EachSignal, QuitSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
}  // namespace sliverine::test
