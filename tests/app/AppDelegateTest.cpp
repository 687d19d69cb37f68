// The application's delegate on the simulated desktop: URL commands opened through the desktop
// (the setting, launching, retries, refusals, quitting), the command port it opens at launch and
// closes when the program quits. Alpha holds a and b: the strip is [a*] [b].

#include <gtest/gtest.h>

#include "app/AppDelegate.hpp"
#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/sim/PortRegistry.hpp"
#include "platform/sim/Services.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

using R = AutomationResult;

class AppDelegateTest : public ::testing::Test {
protected:
    // Built first and destroyed last, since the delegate is made from its manager.
    WindowManagerScene scene;
    std::shared_ptr<AppDelegate> delegate;
    platform::Application& application = platform::Application::shared();

    AppDelegateTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.settings->acceptsURLCommands = true;  // off by default
        // No shell is passed, so these tests cover the delegate without a status item, tutorial or
        // settings window.
        delegate = std::make_shared<AppDelegate>(scene.manager);
        application.setDelegate(delegate);
    }
    /// Launches the application: the delegate starts the manager and opens the port.
    void launch() {
        scene.desktop.setTrusted(true);
        application.run();
        scene.advance(0.01);
    }
    // Waits up to ten simulated seconds for start-up, then half a second more, before setting the
    // strip, so that start-up work does not overwrite the known order.
    void settleStrip() {
        for (int i = 0; i < 100 && !scene.manager->startupDone; ++i) scene.advance(0.1);
        scene.advance(0.5);
        scene.setStrip("[a*] [b]");
        ASSERT_TRUE(scene.settle());
    }
    void open(std::initializer_list<const char*> urls) {
        // True means that the desktop took the URL, not that its command worked; refusals are read
        // from the log. Time advances only after the last URL, so several in one call arrive
        // together.
        for (const char* url : urls) EXPECT_TRUE(scene.desktop.openURL(url)) << url;
        scene.advance(0.01);
    }
    std::vector<std::string> automationErrors() const {
        std::vector<std::string> lines;
        // Keeps the messages in the order logged, so tests can check both which errors came and
        // their sequence.
        for (const auto& entry : scene.logs.entries())
            if (entry.category == "automation" && entry.level == platform::LogLevel::error) lines.push_back(entry.message);
        return lines;
    }
    std::string strip() const { return printStrip(*scene.state()->currentStrip()); }
    /// Sends a command from a client queue, as the command-line client does.
    std::shared_ptr<std::optional<R>> sendFromClient(Action action) {
        // The result is shared with the queued block and stays empty until the reply arrives. The
        // send runs on its own queue, leaving the test's thread free to serve the command; the
        // block also holds that queue alive.
        auto result = std::make_shared<std::optional<R>>();
        auto client = platform::makeSerialQueue("client");
        client->async([result, action, client] { *result = sendCommand(action, automationPortName()); });
        return result;
    }
};

TEST_F(AppDelegateTest, URLCommandsRunOnceEachAndSayWhyWhenTheyCannot) {
    launch();
    settleStrip();
    open({"sliverine://command/focusRight"});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(strip(), "[a] [b*]");
    EXPECT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, b);
    EXPECT_TRUE(automationErrors().empty()) << "success is not logged";

    // Three URLs give three lines: retile is not accepted, FocusLeft fails because case matters,
    // and focusRight is valid but b is already the last window.
    open({"sliverine://command/retile", "sliverine://command/FocusLeft", "sliverine://command/focusRight"});
    ASSERT_TRUE(scene.settle());
    const std::string invalid = "Unknown command or invalid arguments. Use sliverine --cli list to see the available commands.";
    EXPECT_EQ(automationErrors(), (std::vector<std::string>{invalid, invalid,
                                                            "focusRight: The command made no applicable window change."}));

    scene.settings->acceptsURLCommands = false;
    // Handed over in one call, unlike open(), which passes URLs one at a time. Three refused links
    // add a single line, taking the total from three to four.
    application.openURLs({"sliverine://command/focusLeft", "sliverine://command/focusLeft", "sliverine://command/focusLeft"});
    scene.advance(1);
    EXPECT_EQ(automationErrors().size(), 4u) << "one line for the batch";
    EXPECT_EQ(automationErrors().back(),
              "Commands from sliverine:// links are turned off. Turn them on in Settings › General › Automation.");
    EXPECT_EQ(strip(), "[a] [b*]") << "nothing ran";
}

TEST_F(AppDelegateTest, TheFirstCommandOfTheLaunchRunsAfterItAndALaterOneIsBusy) {
    open({"sliverine://command/focusRight", "sliverine://command/focusLeft"});
    EXPECT_EQ(delegate->launchCommand, std::nullopt) << "the application hands URLs over once launching finished";
    launch();
    // Both URLs were waiting when the launch finished: focusRight took the one place for a launch
    // command, and focusLeft found it taken and was refused.
    EXPECT_EQ(automationErrors(),
              std::vector<std::string>{"Sliverine is handling another action. Try the command again."});
    EXPECT_TRUE(delegate->didFinishLaunching);
    EXPECT_FALSE(delegate->launchCommand);
    // The manager is still starting: the command waits for it, every 0.2 s.
    settleStrip();
    scene.advance(1);
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(automationErrors().size(), 1u);
    EXPECT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, b) << "focusRight ran";
}

TEST_F(AppDelegateTest, ACommandForAManagerThatIsNotReadyGivesUpAfterFiveSeconds) {
    launch();
    // Stopping after the launch leaves the delegate and its URL handling alive while the manager
    // refuses, so the command is retried until its time runs out. The checks at about 4.9 s and
    // 5.3 s bracket the limit.
    scene.stopAndWait();  // the manager stopped: it answers that it is not ready
    const double start = platform::mediaTime();
    open({"sliverine://command/focusLeft"});
    scene.advance(4.9);
    EXPECT_TRUE(automationErrors().empty());
    scene.advance(0.4);
    EXPECT_EQ(automationErrors(), std::vector<std::string>{"focusLeft: Open Sliverine and wait for it to finish starting."});
    EXPECT_GE(platform::mediaTime() - start, 5.0);
}

TEST_F(AppDelegateTest, ThePortAnswersUntilQuittingBeginsAndURLsAreIgnoredThen) {
    launch();
    settleStrip();
    ASSERT_TRUE(delegate->automationPort);
    auto first = sendFromClient(Action::focusRight);
    // Gives the client's queue and the manager time to exchange the command and its reply, so the
    // result is filled in before it is read.
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(*first, R::completed);

    application.terminate();
    EXPECT_TRUE(delegate->isTerminating);
    EXPECT_FALSE(delegate->automationPort) << "the port closes as quitting begins";
    EXPECT_EQ(delegate->applicationShouldTerminate(), platform::TerminateReply::terminateLater);
    auto late = sendFromClient(Action::focusLeft);
    open({"sliverine://command/focusLeft"});
    // Six seconds outlast both the quit limit and the five seconds a URL command may be retried,
    // so a late error or focus change would have appeared by now.
    scene.advance(6);
    EXPECT_EQ(*late, R::unavailable);
    EXPECT_TRUE(automationErrors().empty()) << "a URL while quitting is dropped silently";
    EXPECT_TRUE(application.isTerminated());
    EXPECT_EQ(strip(), "[a] [b*]");
}

TEST_F(AppDelegateTest, APortNameHeldElsewhereIsLoggedAndTheProgramRunsOn) {
    // The name is taken before the launch because that is when the delegate tries to open its
    // port.
    scene.world.services().ports()->holdElsewhere(automationPortName());
    launch();
    EXPECT_FALSE(delegate->automationPort);
    EXPECT_EQ(automationErrors(), std::vector<std::string>{"Could not start the local command port"});
    settleStrip();
    open({"sliverine://command/focusRight"});
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(strip(), "[a] [b*]") << "URL commands still run";
}

}  // namespace
}  // namespace sliverine::test
