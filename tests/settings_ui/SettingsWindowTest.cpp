/*
 * Checks the life of the settings window and the tables behind its tabs. The window tests share a
 * fixture that drives a controller on a simulated desktop: they show the window, act on it through
 * the host, then compare the controller's window with the rows the desktop lists. Window numbers
 * and frames serve as identity, so a rebuilt window would be noticed. The last two tests need no
 * window and check the measured size per language and the tabs' raw values, titles and symbols.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings_ui/SettingsView.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

struct SettingsWindow : SettingsWindowFixture {
    /// The program's on-screen windows in the world's list.
    std::vector<platform::sim::WindowListRow> ownRows() {
        // The desktop lists windows of other processes too, such as the "Mail" launched in a later
        // test, so rows are filtered by process id before they are counted.
        platform::sim::WindowListQuery q;
        q.onScreenOnly = true;
        std::vector<platform::sim::WindowListRow> rows;
        for (const auto& r : desktop.windowList(q)) {
            if (r.pid == desktop.ownProcess()) rows.push_back(r);
        }
        return rows;
    }
};

}  // namespace

// The first show creates the window. Closing hides it without destroying it, so the second show
// must bring back the same object, number, frame and tab.
TEST_F(SettingsWindow, FirstShowBuildsOneWindowAtGeneralThenKeepsTheLastTab) {
    EXPECT_FALSE(controller->window()) << "nothing is built before the first show";
    auto& h = show();
    auto window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Sliverine");
    EXPECT_EQ(window->contentRect().size, (platform::Size{820, 600}));
    EXPECT_EQ(window->contentMinSize(), (platform::Size{820, 600}));
    EXPECT_FALSE(window->isReleasedWhenClosed);
    using namespace platform::StyleMask;
    EXPECT_EQ(window->styleMask(), titled | closable | miniaturizable | resizable | fullSizeContentView);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(platform::Application::shared().isActive());
    auto rows = ownRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, window->windowNumber());
    EXPECT_EQ(rows[0].title, "Sliverine");
    EXPECT_EQ(h.tabs(), (std::vector<std::string>{"General", "Layout", "Gestures", "Shortcuts", "Appearance", "Rules", "Mac Setup"}));
    EXPECT_EQ(h.selectedTab(), "General");

    // The user picks a tab, closes the window, and opens it again without naming a tab.
    ASSERT_TRUE(h.selectTab("Appearance"));
    EXPECT_EQ(controller->navigation().tab.get(), SettingsTab::appearance);
    window->setFrameOrigin({40, 60});
    window->setContentSize({900, 640});
    // Taken after both the move and the resize, so the later comparison fails if showing again
    // resets either one.
    const auto frame = window->frame();
    window->performClose();
    world.runUntilIdle();
    EXPECT_TRUE(ownRows().empty());
    show();
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(controller->window()->windowNumber(), rows[0].number);
    EXPECT_EQ(window->frame(), frame) << "neither re-centred nor resized";
    EXPECT_EQ(host().selectedTab(), "Appearance");

    // The minimum content size holds.
    window->setContentSize({500, 300});
    EXPECT_GE(window->contentRect().size.width, 820);
    EXPECT_GE(window->contentRect().size.height, 600);
}

TEST_F(SettingsWindow, ShowingATabSwitchesAnOpenWindowWithoutASecondOne) {
    show(SettingsTab::gestures);
    EXPECT_EQ(host().selectedTab(), "Gestures");
    const auto number = controller->window()->windowNumber();
    // Another program comes to the front; the status item asks for Mac Setup.
    auto other = testsupport::launchApp(desktop, "Mail");
    // Takes the front away from the program first. Otherwise the key-window and frontmost checks
    // below would pass even if show() activated nothing.
    desktop.activate(other);
    world.runUntilIdle();
    show(SettingsTab::setup);
    EXPECT_EQ(host().selectedTab(), "Mac Setup");
    EXPECT_EQ(ownRows().size(), 1u);
    EXPECT_EQ(controller->window()->windowNumber(), number);
    EXPECT_TRUE(controller->window()->isKeyWindow());
    EXPECT_EQ(desktop.frontmost(), desktop.ownProcess());
}

TEST_F(SettingsWindow, ClosingEndsTheHotKeySuspensionOfARecording) {
    settings->bindings = defaultBindings();
    world.runUntilIdle();
    const auto registered = services->manager->refs().size();
    ASSERT_GT(registered, 0u);
    show(SettingsTab::shortcuts);
    services->manager->setSuspended(true, HotKeySuspension::recording);
    services->manager->setSuspended(true, HotKeySuspension::tutorial);
    controller->window()->performClose();
    // Read straight after performClose(), without running the world, so the suspension has to end
    // within the close itself.
    EXPECT_EQ(services->manager->suspensions(), std::set<HotKeySuspension>{HotKeySuspension::tutorial})
        << "only the recording's suspension ends";
    services->manager->setSuspended(false, HotKeySuspension::tutorial);
    // The hot keys return once the last suspension reason is gone. Ending the recording's reason
    // alone was not enough while the tutorial's still stood.
    EXPECT_EQ(services->manager->refs().size(), registered);

    // Without a running window manager closing does nothing more.
    services->manager = nullptr;
    show();
    controller->window()->performClose();
}

TEST(SettingsWindowSize, FollowsTheTitlesOfEachLanguage) {
    platform::sim::World world;
    for (const auto& language : platform::catalogueLanguages()) {
        platform::setLanguage(language);
        const auto size = measureSettingsWindowSize();
        EXPECT_GE(size.width, 820) << language;
        EXPECT_LE(size.width, 1100) << language;
        EXPECT_EQ(size.height, 600);
        // Expected width is 40 plus, for each tab, its title width rounded up plus 52, held
        // between 820 and 1100. Seven tabs give 40 + 7 × 52 = 404 before any text, so titles
        // totalling 400 give 804, raised to 820, and titles totalling 500 give 904.
        double sum = 40;
        for (SettingsTab tab : allCases<SettingsTab>()) {
            sum += std::ceil(platform::measureText(platform::AttributedString::plain(title(tab))).width) + 52;
        }
        EXPECT_EQ(size.width, std::max(820.0, std::min(1100.0, sum))) << language;
    }
    // The loop leaves the last catalogue language set. English is put back for the check below and
    // for tests that run later and compare English titles.
    platform::setLanguage(std::string("en"));
    EXPECT_EQ(measureSettingsWindowSize(), (platform::Size{820, 600}));
}

TEST(SettingsTabs, RawValuesTitlesAndSymbols) {
    EXPECT_EQ(fromRaw<SettingsTab>("setup"), SettingsTab::setup);
    // Raw values match exactly, including case, and are separate from the displayed title: "setup"
    // is the raw value of the tab titled "Mac Setup".
    EXPECT_EQ(fromRaw<SettingsTab>("Setup"), std::nullopt);
    EXPECT_EQ(fromRaw<SettingsTab>("macSetup"), std::nullopt);
    EXPECT_EQ(title(SettingsTab::setup), "Mac Setup");
    EXPECT_EQ(symbolName(SettingsTab::rules), "list.bullet.rectangle");
}
