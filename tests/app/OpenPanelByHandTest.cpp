// "Add favorite…" worked by hand: the settings window's dock options open the open panel as a
// sheet of the settings window; the person chooses applications in it with the pointer and the
// keys, and opens or cancels. The favourites chosen are stored; the console lists the panel and
// its rows, and the screen shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "ShellDesktop.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/console/Console.hpp"

namespace sliverine::test {
namespace {

using platform::ModifierFlag::command;
using platform::ModifierFlag::shift;
// The virtual key codes of macOS, which name a key by its position and not by the character it
// types.
constexpr std::uint16_t kPanelReturn = 36, kPanelEscape = 53, kPanelDown = 125, kPanelUp = 126;

// Starts each test with the program launched, the dock and its favourites switched on, and the
// settings window opened through the status menu, so that "Add favorite…" can be reached at once.
class OpenPanelByHand : public ::testing::Test {
protected:
    ShellDesktop shell;
    platform::sim::World& world = shell.scene.world;

    OpenPanelByHand() {
        // Listed by name: Calendar, Mail, Maps, Notes, and the shell's Web Browser.
        for (const char* name : {"Notes", "Maps", "Mail", "Calendar"}) {
            // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used
            // in a constructor.
            EXPECT_TRUE(shell.scene.desktop.installApplication({std::string("org.example.") + name, name,
                                                                std::string("/Applications/") + name + ".app", {}, {}}));
        }
        shell.launch();
        // The setting is read as a copy and takes effect only when assigned back; changing the
        // copy's fields alone would store nothing.
        auto dock = settings().wideloomDock.get();
        dock.enabled = true;
        dock.showFavorites = true;
        settings().wideloomDock = dock;
        EXPECT_TRUE(shell.scene.settle());
        shell.openMenu();
        EXPECT_TRUE(shell.clickRow("Settings…"));
    }

    AppSettings& settings() const { return *shell.scene.settings; }
    std::vector<std::string> favorites() const { return settings().wideloomDock.get().favorites; }
    // The bytes as they lie in the database. Comparing them before and after shows whether
    // anything was written, which the decoded favourites alone would not.
    std::string stored() const {
        const auto data = shell.scene.db->dataForKey("wideloomDock.v1");
        return data ? std::string(data->begin(), data->end()) : std::string("(none)");
    }

    /// Clicks "Add favorite…" where the General tab shows it; the panel it opens.
    std::shared_ptr<platform::OpenPanel> openPanel() {
        // The button can lie below the visible part of the tab, so it is scrolled into view and
        // then clicked where it ended up.
        const auto at = shell.scrollToShow("Add favorite…");
        if (!at) {
            ADD_FAILURE() << "\"Add favorite…\" is not on screen";
            return nullptr;
        }
        shell.click(*at);
        const auto panels = platform::OpenPanel::shownPanels();
        // Both none and several count as failures. The null returned makes the caller's ASSERT
        // stop the test.
        if (panels.size() != 1) {
            ADD_FAILURE() << panels.size() << " panels are shown";
            return nullptr;
        }
        return panels.front();
    }
    static std::shared_ptr<platform::FormView> panelView(const platform::OpenPanel& panel) {
        return std::dynamic_pointer_cast<platform::FormView>(panel.window()->contentView());
    }
    /// Clicks a row or button of the panel, a moment after any click before (not a double-click).
    void clickIn(const platform::OpenPanel& panel, const std::string& name, std::uint64_t modifiers = 0) {
        world.advance(0.5);
        quickClickIn(panel, name, modifiers);
    }
    /// Clicks a row or button of the panel at once: right after a click, the second of a double-click.
    void quickClickIn(const platform::OpenPanel& panel, const std::string& name, std::uint64_t modifiers = 0) {
        // The place is looked up at each click, so it fits the panel as it is at that moment.
        const auto at = ShellDesktop::placeOf(*panelView(panel), name);
        ASSERT_TRUE(at) << name << " is not on screen";
        shell.click(*at, modifiers);
    }
};

TEST_F(OpenPanelByHand, ApplicationsAreChosenByClicksAndKeysAndOpenedOrCancelled) {
    // Each case works a newly opened panel by hand and names the favourites expected afterwards,
    // in the order they are stored.
    struct Case {
        const char* what;
        std::function<void(platform::OpenPanel&)> byHand;
        std::vector<std::string> chosen;  ///< the favourites stored; empty: cancelled
    };
    // The rows are Calendar, Mail, Maps, Notes and Web Browser, from top to bottom; the results
    // below follow from that order.
    const std::vector<Case> cases{
        {"a click and Return", [&](auto& p) {
             clickIn(p, "Mail");
             shell.key(kPanelReturn);
         }, {"org.example.Mail"}},
        {"a Shift-click takes the rows from the last one clicked, Open opens them", [&](auto& p) {
             // From Maps, the third row, up to Calendar, the first: the range takes in Mail
             // between them, and the favourites come in the order of the rows, not of the clicks.
             clickIn(p, "Maps");
             clickIn(p, "Calendar", shift);
             clickIn(p, "Open");
         }, {"org.example.Calendar", "org.example.Mail", "org.example.Maps"}},
        {"a Command-click adds a row or takes it away", [&](auto& p) {
             // The choice grows to Notes, Calendar and Maps; the second Command-click on Notes
             // takes it out again and leaves two.
             clickIn(p, "Notes");
             clickIn(p, "Calendar", command);
             clickIn(p, "Maps", command);
             clickIn(p, "Notes", command);
             clickIn(p, "Open");
         }, {"org.example.Calendar", "org.example.Maps"}},
        {"the arrows move the choice and Shift extends it", [&](auto& p) {
             // The first Down takes Calendar, the second moves to Mail, and with Shift the third
             // keeps Mail and adds Maps.
             shell.key(kPanelDown);
             shell.key(kPanelDown);
             shell.key(kPanelDown, shift);
             shell.key(kPanelReturn);
             (void)p;
         }, {"org.example.Mail", "org.example.Maps"}},
        {"Up with nothing chosen takes the last row", [&](auto&) {
             // With nothing chosen the first Up takes Web Browser at the bottom, and the second
             // moves to Notes.
             shell.key(kPanelUp);
             shell.key(kPanelUp);
             shell.key(kPanelReturn);
         }, {"org.example.Notes"}},
        {"a double-click opens its row", [&](auto& p) {
             // The plain click on Maps replaces Calendar, so the double-click opens Maps alone.
             clickIn(p, "Calendar");
             clickIn(p, "Maps");
             quickClickIn(p, "Maps");
         }, {"org.example.Maps"}},
        {"two quick clicks on two rows are two clicks", [&](auto& p) {
             clickIn(p, "Calendar");
             quickClickIn(p, "Notes");
             // Were the two clicks taken for a double-click, the panel would be closed by now. The
             // second one only moves the choice from Calendar to Notes.
             ASSERT_TRUE(p.isShown());
             shell.key(kPanelReturn);
         }, {"org.example.Notes"}},
        {"Escape cancels", [&](auto& p) {
             // A row is chosen first, so that an empty result shows the choice being dropped and
             // not merely missing.
             clickIn(p, "Mail");
             shell.key(kPanelEscape);
         }, {}},
        {"Cancel cancels", [&](auto& p) {
             clickIn(p, "Mail");
             clickIn(p, "Cancel");
         }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto dock = settings().wideloomDock.get();
        // The cases share one desktop, so the favourites of the case before are removed first.
        dock.favorites.clear();
        settings().wideloomDock = dock;
        // Lets the cleared setting reach the database, so that the bytes taken next are a settled
        // starting point for the comparison.
        world.runUntilIdle();
        const std::string before = stored();
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->window() && panel->window()->isVisible());
        EXPECT_TRUE(panel->window()->isKeyWindow());
        EXPECT_EQ(panel->sheetParent(), shell.settingsWindow->window());
        c.byHand(*panel);
        EXPECT_FALSE(panel->isShown());
        EXPECT_TRUE(platform::OpenPanel::shownPanels().empty());
        EXPECT_EQ(favorites(), c.chosen);
        if (c.chosen.empty()) {
            EXPECT_EQ(stored(), before) << "nothing is stored";
        }
        // The quotes around the identifier make sure that it is stored whole and not just as part
        // of a longer one.
        for (const auto& id : c.chosen) EXPECT_NE(stored().find("\"" + id + "\""), std::string::npos) << stored();
        // The sheet is gone from the screen; the settings window takes clicks again.
        world.advance(0.5);
        // The button can be found and scrolled to again, which the next case needs to open its own
        // panel.
        EXPECT_TRUE(shell.scrollToShow("Add favorite…"));
    }
}

TEST_F(OpenPanelByHand, TheSheetKeepsItsWindowFromClicksAndReturnWithNothingChosenOnlyBeeps) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    auto& application = platform::Application::shared();
    // A click on the settings window under the sheet's reach does nothing but beep.
    const auto toggle = ShellDesktop::placeOf(*shell.settingsView(), "Show favorites");
    ASSERT_TRUE(toggle);
    // The count runs on for the whole process, so only the difference from here is checked.
    const auto beeps = application.beepCount();
    world.advance(0.5);
    shell.click(*toggle);
    EXPECT_EQ(application.beepCount(), beeps + 1);
    // The constructor switched this on, so a click that got through to the toggle would have
    // turned it off.
    EXPECT_TRUE(settings().wideloomDock.get().showFavorites);
    EXPECT_TRUE(panel->window()->isKeyWindow());

    // The sheet hangs from the settings window, under its title bar.
    const auto sheet = panel->window()->globalFrame();
    const auto parent = shell.settingsWindow->window()->globalFrame();
    // The y axis runs downwards, so the sheet's top edge lies one title bar's height below the
    // window's.
    EXPECT_EQ(sheet.minY(), parent.minY() + platform::Window::titleBarHeight);
    // One point of tolerance, since centring a sheet in a window of odd width can leave half a
    // point.
    EXPECT_NEAR(sheet.midX(), parent.midX(), 1);

    EXPECT_FALSE(panelView(*panel)->host()->control("Open")->isEnabled()) << "while nothing is chosen";
    shell.key(kPanelReturn);
    // The second beep since the count was taken: one for the click beside the sheet, one for
    // Return.
    EXPECT_EQ(application.beepCount(), beeps + 2);
    EXPECT_TRUE(panel->isShown());
    shell.key(kPanelEscape);
    EXPECT_FALSE(panel->isShown());
    EXPECT_TRUE(favorites().empty());
}

TEST_F(OpenPanelByHand, TheConsoleListsThePanelAndItsRowsAndItsClicksChooseThem) {
    std::vector<std::string> printed;
    platform::sim::console::Console::Options options;
    options.print = [&](std::string_view line) { printed.emplace_back(line); };
    // The print function writes to the list above, which is declared earlier and so outlives the
    // console.
    auto console = platform::sim::console::Console::create(world, options);
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    const std::string number = std::to_string(panel->window()->windowNumber());
    const std::string parent = std::to_string(shell.settingsWindow->window()->windowNumber());
    // Finds the first printed line that begins with the text. It searches everything since the
    // last clear, so the list is emptied before each new listing.
    const auto line = [&](const std::string& start) -> std::string {
        for (const auto& l : printed)
            if (l.rfind(start, 0) == 0) return l;
        return {};
    };

    console->run("windows");
    EXPECT_NE(line("  " + number + " open panel \"Open\" (sheet of window " + parent + ")").find("nothing chosen, key"),
              std::string::npos);
    printed.clear();
    console->run("controls");
    EXPECT_NE(line("window " + number + " \"Open\":"), "");
    // The whole line is compared, so a disabled button must be listed without a click.
    EXPECT_EQ(line("  button \"Open\""), "  button \"Open\" (disabled)");
    EXPECT_EQ(line("window " + parent), "window " + parent + " \"Sliverine\": no clicks while its sheet, window " + number + ", is open");
    // The console's own click from the listed row chooses it.
    const std::string mail = line("  button \"Mail\": click ");
    std::smatch at;
    // Takes the two whole numbers at the end of the line, either of which may be negative: "click
    // 512 300" gives 512 and 300. The matches point into the string, so it is kept in a variable
    // until they have been used.
    ASSERT_TRUE(std::regex_search(mail, at, std::regex("click (-?[0-9]+) (-?[0-9]+)$"))) << mail;
    console->run("click " + at[1].str() + " " + at[2].str());
    world.runUntilIdle();
    // Rows count from 0, and Mail is the second by name, after Calendar.
    EXPECT_EQ(panel->selectedRows(), std::vector<std::size_t>{1});
    printed.clear();
    console->run("windows");
    EXPECT_NE(line("  " + number + " open panel").find(", chosen \"Mail\", key"), std::string::npos);

    // The screen shows the sheet with its rows over the settings window.
    platform::RecordingContext drawn;
    ASSERT_TRUE(platform::sim::ScreenImages::drawDisplay(world, world.desktop().displays().front().id, drawn));
    const auto texts = drawn.texts();
    for (const char* shown : {"Calendar", "Mail", "Maps", "Notes", "Web Browser", "Cancel", "Open"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;

    // The click and the key both came through the console here, and the favourite is stored just
    // as with the pointer and keys in the first test.
    console->run("key return");
    world.runUntilIdle();
    EXPECT_EQ(favorites(), std::vector<std::string>{"org.example.Mail"});
}

}  // namespace
}  // namespace sliverine::test
