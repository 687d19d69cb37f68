// Links out of the program clicked by hand in the settings window: the Mac Setup tab's fix
// buttons open the desktop's settings application at their panes, "Privacy Policy…" opens the
// page in the web browser, and a page nothing can open is reported in the program's alert. Each
// link is told on the console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellDesktop.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/sim/console/Console.hpp"

namespace sliverine::test {
namespace {

class LinksByHand : public ::testing::Test {
protected:
    ShellDesktop shell;
    platform::sim::World& world = shell.scene.world;
    platform::sim::Desktop& desktop = shell.scene.desktop;
    std::vector<std::string> printed;
    std::shared_ptr<platform::sim::console::Console> console;

    LinksByHand() {
        shell.launch();
        platform::sim::console::Console::Options options;
        options.print = [this](std::string_view line) { printed.emplace_back(line); };
        console = platform::sim::console::Console::create(world, options);
        showSettings();
    }
    ~LinksByHand() override {
        for (const auto& alert : platform::Alert::shownAlerts()) alert->pressReturn();
    }

    /// The settings window from the status menu, in front again after another application came forward.
    void showSettings() {
        shell.openMenu();
        EXPECT_TRUE(shell.clickRow("Settings…"));
    }
    /// The front application's name and its focused window's title.
    std::pair<std::string, std::string> front() const {
        const auto pid = desktop.frontmost();
        if (!pid) return {};
        const auto app = desktop.application(*pid);
        const auto window = app->focusedWindow ? desktop.window(*app->focusedWindow) : std::nullopt;
        return {app->name.value_or(""), window && window->title ? *window->title : ""};
    }
    /// Turns the wheel until a control of the settings window shows, and clicks it.
    void clickShown(const std::string& name) {
        const auto at = shell.scrollToShow(name);
        ASSERT_TRUE(at) << name << " never shows";
        world.advance(0.5);
        shell.click(*at);
    }
    /// The last line the console printed about a link.
    std::string linkLine() const {
        for (auto it = printed.rbegin(); it != printed.rend(); ++it)
            if (it->rfind("opened ", 0) == 0 || it->rfind("could not open ", 0) == 0) return *it;
        return {};
    }
};

TEST_F(LinksByHand, MacSetupButtonsOpenTheSettingsApplicationAtTheirPanes) {
    ASSERT_TRUE(shell.clickTab("Mac Setup"));
    clickShown("Open Desktop & Dock");
    EXPECT_EQ(front(), (std::pair<std::string, std::string>{"System Settings", "Desktop & Dock"}));
    // In front of the settings window where they overlap.
    const auto pane0 = desktop.windows(*desktop.frontmost()).front();
    const auto own = shell.settingsWindow->window()->globalFrame();
    const auto overlap = pane0.frame.intersection(own);
    ASSERT_FALSE(overlap.isEmpty());
    EXPECT_EQ(world.input().windowAt(overlap.center()), pane0.number);
    const auto settingsApp = *desktop.frontmost();
    const auto pane = desktop.windows(settingsApp);
    ASSERT_EQ(pane.size(), 1u);
    EXPECT_EQ(linkLine(), "opened x-apple.systempreferences:com.apple.preference.dock in \"System Settings\", window " +
                              std::to_string(pane[0].number) + " \"Desktop & Dock\"");

    // Back in the program, the trackpad's button: the same settings window shows its pane.
    showSettings();
    clickShown("Open Trackpad Settings");
    EXPECT_EQ(front(), (std::pair<std::string, std::string>{"System Settings", "Trackpad"}));
    EXPECT_EQ(desktop.frontmost(), settingsApp);
    ASSERT_EQ(desktop.windows(settingsApp).size(), 1u);
    EXPECT_EQ(linkLine(), "opened x-apple.systempreferences:com.apple.preference.trackpad in \"System Settings\", window " +
                              std::to_string(pane[0].number) + " \"Trackpad\"");
}

TEST_F(LinksByHand, ThePrivacyPolicyOpensInTheBrowserOrSaysItCannotBeOpened) {
    ASSERT_TRUE(shell.clickTab("General"));
    clickShown("Privacy Policy…");
    EXPECT_EQ(front(), (std::pair<std::string, std::string>{"Web Browser", "PrivacyPolicy.html"}));
    const auto browser = *desktop.frontmost();
    const auto page = desktop.windows(browser);
    ASSERT_EQ(page.size(), 1u);
    ASSERT_TRUE(page[0].document);
    EXPECT_TRUE(page[0].document->ends_with("/PrivacyPolicy.html")) << *page[0].document;
    EXPECT_EQ(linkLine(), "opened " + *page[0].document + " in \"Web Browser\", window " + std::to_string(page[0].number) +
                              " \"PrivacyPolicy.html\"");
    EXPECT_TRUE(platform::Alert::shownAlerts().empty());

    // On a desktop where no application opens pages, the program says the page cannot be opened.
    ASSERT_TRUE(desktop.quit(browser));
    ASSERT_TRUE(desktop.uninstallApplication("/Applications/Web Browser.app"));
    showSettings();
    clickShown("Privacy Policy…");
    const auto alerts = platform::Alert::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->messageText, "The privacy policy could not be opened.");
    EXPECT_EQ(alerts[0]->informativeText, "Try opening Sliverine again.");
    EXPECT_TRUE(alerts[0]->window()->isKeyWindow());
    EXPECT_EQ(linkLine(), "could not open " + *page[0].document + ": no application opens .html files");
    printed.clear();
    console->run("windows");
    bool listed = false;
    for (const auto& line : printed) listed = listed || line.find("alert \"The privacy policy could not be opened.\"") != std::string::npos;
    EXPECT_TRUE(listed);
    shell.key(36);  // Return: its one button
    EXPECT_TRUE(platform::Alert::shownAlerts().empty());
}

}  // namespace
}  // namespace sliverine::test
