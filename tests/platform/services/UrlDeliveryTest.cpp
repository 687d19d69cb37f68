// URLs of the program's own scheme reach the program; settings links open the settings
// application's window at their panes.

#include <gtest/gtest.h>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/SettingsPanes.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

struct Recorder : ApplicationDelegate {
    std::vector<std::string> log;
    void applicationDidFinishLaunching() override { log.push_back("launched"); }
    void applicationOpenURLs(const std::vector<std::string>& urls) override {
        for (const auto& u : urls) log.push_back(u);
    }
};

struct UrlDeliveryTest : ::testing::Test {
    sim::World world;
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    UrlDeliveryTest() { Application::shared().setDelegate(delegate); }
};

TEST_F(UrlDeliveryTest, UrlsOpenedBeforeLaunchingFinishedArriveFirstAndTheRestInOrder) {
    auto& desktop = world.desktop();
    EXPECT_TRUE(desktop.openURL("sliverine://command/focusLeft"));
    world.runUntilIdle();
    EXPECT_TRUE(Workspace::openURL("SLIVERINE://command/focusRight")) << "the scheme in any case";
    EXPECT_TRUE(delegate->log.empty());
    Application::shared().run();
    EXPECT_TRUE(desktop.openURL("sliverine://command/moveLeft")) << "launching has not finished yet";
    world.runUntilIdle();
    EXPECT_TRUE(desktop.openURL("sliverine://command/moveRight"));
    EXPECT_TRUE(desktop.openURL("sliverine:x"));
    // From another queue, a URL reaches the program on the main queue.
    makeSerialQueue("browser")->async([&desktop] { desktop.openURL("sliverine://command/center"); });
    world.runUntilIdle();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"sliverine://command/focusLeft", "SLIVERINE://command/focusRight",
                                                        "sliverine://command/moveLeft", "launched", "sliverine://command/moveRight",
                                                        "sliverine:x", "sliverine://command/center"}));
    const auto opened = desktop.openedURLs();
    ASSERT_EQ(opened.size(), 6u);
    EXPECT_EQ(opened[0].url, "sliverine://command/focusLeft");
    EXPECT_EQ(opened[0].application, desktop.ownProcess());
}

TEST_F(UrlDeliveryTest, WithoutTheSchemeDeclaredNothingReachesTheProgram) {
    world.services().setMainBundleInfoValue("CFBundleURLTypes", std::nullopt);
    Application::shared().run();
    world.runUntilIdle();
    EXPECT_FALSE(world.desktop().openURL("sliverine://command/focusLeft"));
    EXPECT_FALSE(world.desktop().openURL("sliverinex://command/focusLeft"));
    world.runUntilIdle();
    EXPECT_EQ(delegate->log, std::vector<std::string>{"launched"});
}

TEST_F(UrlDeliveryTest, SettingsLinksOpenTheirPanesInTheSettingsWindowOrAreRefused) {
    auto& desktop = world.desktop();
    std::vector<sim::UrlOpening> told;
    const auto token = desktop.observeOpenings([&](const sim::UrlOpening& o) { told.push_back(o); });
    const std::vector<std::pair<SettingsPane, std::string>> panes = {{SettingsPane::accessibility, "Accessibility"},
                                                                     {SettingsPane::trackpad, "Trackpad"},
                                                                     {SettingsPane::desktopAndDock, "Desktop & Dock"},
                                                                     {SettingsPane::displays, "Displays"}};
    std::optional<sim::WindowNumber> settingsWindow;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const auto& [pane, title] = panes[i];
        EXPECT_EQ(settingsPaneForURL(settingsPaneURL(pane).text), pane);
        EXPECT_EQ(&settingsPaneURL(pane), &settingsPaneURL(pane)) << "built once";
        EXPECT_TRUE(Workspace::openURL(settingsPaneURL(pane).text));
        // The desktop's own settings application comes to the front, its one window at the pane.
        ASSERT_EQ(told.size(), i + 1);
        const auto& opening = told.back();
        ASSERT_TRUE(opening.application && opening.window) << title;
        EXPECT_EQ(desktop.application(*opening.application)->name, "System Settings");
        EXPECT_EQ(desktop.frontmost(), opening.application);
        EXPECT_EQ(desktop.window(*opening.window)->title, title);
        EXPECT_EQ(desktop.windows(*opening.application).size(), 1u);
        if (settingsWindow) {
            EXPECT_EQ(opening.window, settingsWindow) << "the same window shows the next pane";
        }
        settingsWindow = opening.window;
    }
    std::vector<SettingsPane> opened;
    for (const auto& p : panes) opened.push_back(p.first);
    EXPECT_EQ(world.services().openedSettingsPanes(), opened);

    // A settings window sent to the Dock comes back for the next pane.
    ASSERT_TRUE(desktop.setMinimized(*settingsWindow, true));
    EXPECT_TRUE(Workspace::openURL(settingsPaneURL(SettingsPane::trackpad).text));
    EXPECT_FALSE(desktop.window(*settingsWindow)->minimized);
    EXPECT_EQ(desktop.window(*settingsWindow)->title, "Trackpad");

    // A scene's own settings application, which declares the links' scheme, takes them instead.
    ASSERT_TRUE(desktop.installApplication(
        {"org.example.Preferences", "Preferences", "/System/Applications/Preferences.app", {"X-Apple.SystemPreferences"}, {}}));
    EXPECT_TRUE(Workspace::openURL(settingsPaneURL(SettingsPane::displays).text));
    EXPECT_EQ(desktop.application(*told.back().application)->name, "Preferences");
    EXPECT_EQ(desktop.window(*told.back().window)->title, "Displays");

    world.services().setSettingsRefuseToOpen(true);
    EXPECT_FALSE(Workspace::openURL(settingsPaneURL(SettingsPane::displays).text));
    EXPECT_EQ(world.services().openedSettingsPanes().size(), 6u);
    EXPECT_FALSE(told.back().application);
    EXPECT_FALSE(told.back().failure.empty());
    EXPECT_EQ(settingsPaneForURL(settingsPaneURL(SettingsPane::trackpad).text + "x"), std::nullopt);
}

// A program that runs for days opens links all along: the desktop keeps the latest links and
// panes it opened only, and the newest stay readable.
TEST_F(UrlDeliveryTest, TheRecordsOfOpenedLinksAndPanesStopAtTheirLimit) {
    Application::shared().run();
    world.runUntilIdle();
    auto& desktop = world.desktop();
    const std::size_t links = sim::Desktop::kOpenedURLRecord + 2;
    for (std::size_t i = 1; i <= links; ++i) desktop.openURL("sliverine://command/" + std::to_string(i));
    const auto opened = desktop.openedURLs();
    ASSERT_EQ(opened.size(), sim::Desktop::kOpenedURLRecord);
    EXPECT_EQ(opened.front().url, "sliverine://command/3") << "the oldest go first";
    EXPECT_EQ(opened.back().url, "sliverine://command/" + std::to_string(links));
    EXPECT_EQ(delegate->log.size(), links + 1) << "every link reached the program";

    for (std::size_t i = 0; i <= sim::Services::kRecord; ++i)
        Workspace::openURL(settingsPaneURL(i % 2 ? SettingsPane::trackpad : SettingsPane::displays).text);
    const auto panes = world.services().openedSettingsPanes();
    ASSERT_EQ(panes.size(), sim::Services::kRecord);
    EXPECT_EQ(panes.back(), SettingsPane::displays);
}

}  // namespace
}  // namespace platform
