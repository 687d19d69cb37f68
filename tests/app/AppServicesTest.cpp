// The program's services as the settings window reaches them: the window manager, the version
// text, the privacy policy, the relaunch and the updater's section.

#include <gtest/gtest.h>

#include "app/AppDelegate.hpp"
#include "app/AppServices.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/sim/Services.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine::test {
namespace {

// Calls AppServices on a simulated desktop that has one display and a window manager made by the
// scene. The services reach the manager, and for the relaunch the delegate, through callables
// handed to the constructor, so a test decides what they find. A typical test sets how the
// simulation will answer, calls a service, then reads what the simulation recorded, such as
// launches, opened pages and beeps. Updater announcements and the end of the program need
// simulated time, so the scene is advanced before those are checked.
class AppServicesTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    AppServicesTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
    }
};

TEST_F(AppServicesTest, HotKeysAreTheRunningManagersAndNoneWithoutAManager) {
    WindowManager* current = nullptr;
    // The lambda reads the captured variable at call time, so this one services object sees the
    // change from null to a manager.
    AppServices services([&current] { return current; });
    EXPECT_EQ(services.hotKeys(), nullptr);
    EXPECT_EQ(services.applyRulesNow(), std::nullopt);
    current = scene.manager.get();
    EXPECT_EQ(services.hotKeys(), scene.manager->hotkeys);
    // The equality above would also hold if both sides were null; this rules that out.
    EXPECT_NE(services.hotKeys(), nullptr);
}

// Version and build fall back independently, and a value that is not a string counts as absent:
// the number 14 beside build "57" gives "— (57)".
TEST_F(AppServicesTest, TheVersionTextShowsTheBundlesVersionAndBuildOrADashEach) {
    struct Case {
        std::optional<platform::Value> version, build;
        std::string text;
    };
    const Case cases[] = {
        {platform::Value("1.4"), platform::Value("57"), "1.4 (57)"},
        {std::nullopt, std::nullopt, "— (—)"},
        {platform::Value(14), platform::Value("57"), "— (57)"},
        {platform::Value("2.0"), platform::Value(true), "2.0 (—)"},
    };
    AppServices services([] { return nullptr; });
    for (const auto& c : cases) {
        // Both keys are written in each round, empty ones included, so nothing from the previous
        // case shows through.
        scene.world.services().setMainBundleInfoValue("CFBundleShortVersionString", c.version);
        scene.world.services().setMainBundleInfoValue("CFBundleVersion", c.build);
        EXPECT_EQ(services.versionText(), c.text);
    }
}

TEST_F(AppServicesTest, ThePrivacyPolicyOpensThePageAmongTheResourcesInTheBrowser) {
    AppServices services([] { return nullptr; });
    // Without an application that opens pages, the page cannot be opened: an alert says so.
    services.openPrivacyPolicy();
    auto alerts = platform::Alert::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->messageText, "The privacy policy could not be opened.");
    // Answers the alert so that the later check for no alerts speaks only about the second
    // attempt.
    alerts[0]->pressReturn();
    EXPECT_TRUE(scene.desktop.openedURLs().empty());

    // The browser is installed after the services were made, and the next call finds it, so the
    // lookup happens per call.
    ASSERT_TRUE(scene.desktop.installApplication(
        {"org.example.WebBrowser", "Web Browser", "/Applications/Web Browser.app", {"http", "https"}, {"html"}}));
    services.openPrivacyPolicy();
    EXPECT_TRUE(platform::Alert::shownAlerts().empty());
    const auto opened = scene.desktop.openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    // Only the end of the address is compared, because the folder before it depends on where the
    // resources lie.
    EXPECT_TRUE(opened[0].url.ends_with("/PrivacyPolicy.html")) << opened[0].url;
    ASSERT_TRUE(opened[0].application);
    EXPECT_EQ(scene.desktop.frontmost(), opened[0].application);
    const auto windows = scene.desktop.windows(*opened[0].application);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "PrivacyPolicy.html");
}

// The order of the calls matters: the failed start must leave the program able to relaunch, while
// the successful one sets it terminating, after which a further call has no effect.
TEST_F(AppServicesTest, RelaunchStartsAShellThatWaitsForThisProcessThenQuitsOnce) {
    auto& application = platform::Application::shared();
    auto delegate = std::make_shared<AppDelegate>(scene.manager);
    application.setDelegate(delegate);
    scene.desktop.setTrusted(true);
    application.run();
    scene.advance(0.01);
    AppServices services([this] { return scene.manager.get(); }, scene.settings.get(), {}, nullptr,
                         [&delegate] { return delegate; });

    // A failed start beeps and the program runs on.
    scene.world.services().failNextLaunch("Permission denied");
    const int beeps = application.beepCount();
    services.relaunchApp();
    EXPECT_EQ(application.beepCount(), beeps + 1);
    EXPECT_FALSE(delegate->isTerminating);

    services.relaunchApp();
    const auto launches = scene.world.services().launches();
    // The failed attempt is recorded too: index 0 is the refused launch and index 1 the one that
    // started.
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].executable, "/bin/sh");
    const auto executable = platform::Bundle::main().executablePath();
    ASSERT_TRUE(executable);
    // After -c and the script, sh takes the next argument as $0 and the one after as $1, here the
    // program's path and this process's number. kill -0 sends no signal and only tells whether the
    // process exists, so the loop ends once it is gone and exec then starts the program. Passing
    // the path as an argument keeps blanks in it from being split by the shell.
    EXPECT_EQ(launches[1].arguments,
              (std::vector<std::string>{"-c", "while kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\"",
                                        executable->string(), std::to_string(platform::processIdentifier())}));
    EXPECT_TRUE(delegate->isTerminating) << "then the program quits the usual way";
    // isTerminating is set at once, but the application ends only after simulated time has passed.
    scene.advance(6.0);
    EXPECT_TRUE(application.isTerminated());

    services.relaunchApp();
    EXPECT_EQ(scene.world.services().launches().size(), 2u) << "a second relaunch starts nothing";
}

TEST_F(AppServicesTest, TheUpdaterSectionFollowsTheUpdateManager) {
    auto updates = std::make_shared<UpdateManager>();
    AppServices services([] { return nullptr; }, nullptr, {}, updates);
    int changes = 0;
    std::vector<UpdateState> seen;
    // Reads the section inside the announcement, as a listener would, so a notice sent before the
    // new values were stored would leave a stale state in the list.
    auto subscription = services.updatesChanged().sink([&](platform::Unit) {
        ++changes;
        seen.push_back(services.updates());
    });
    EXPECT_EQ(services.updates(), UpdateState{});
    // Neither call may leave a trace before the start, which is why the automatic check is
    // switched on again further down.
    services.setAutomaticallyChecksForUpdates(true);
    services.checkForUpdates();
    scene.advance(0.1);
    EXPECT_EQ(services.updates(), UpdateState{}) << "nothing before the updater started";

    updates->start();
    scene.advance(0.1);
    // The exact count also shows that the two calls before the start announced nothing.
    EXPECT_EQ(changes, 1) << "one announcement for the burst of the start";
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().isAvailable) << "read after the values are stored";
    EXPECT_TRUE(seen.back().canCheckForUpdates);

    services.setAutomaticallyChecksForUpdates(true);
    services.setAutomaticallyDownloadsUpdates(true);
    scene.advance(0.1);
    EXPECT_TRUE(services.updates().automaticallyChecksForUpdates);
    EXPECT_TRUE(services.updates().automaticallyDownloadsUpdates);
    EXPECT_EQ(seen.back(), services.updates());
}

TEST_F(AppServicesTest, AFailedUpdaterStartIsInTheSection) {
    // Has to be set before start(), which is when the updater meets the failure.
    scene.world.services().setUpdaterStartFailure("The updater is not configured.");
    auto updates = std::make_shared<UpdateManager>();
    AppServices services([] { return nullptr; }, nullptr, {}, updates);
    updates->start();
    scene.advance(0.1);
    EXPECT_FALSE(services.updates().isAvailable);
    EXPECT_FALSE(services.updates().canCheckForUpdates);
    ASSERT_TRUE(services.updates().startupError);
    // A substring search leaves room for other words around the reason; the next line compares the
    // whole text with the manager's own.
    EXPECT_NE(services.updates().startupError->find("The updater is not configured."), std::string::npos);
    EXPECT_EQ(services.updates().startupError, updates->startupError.get());
}

}  // namespace
}  // namespace sliverine::test
