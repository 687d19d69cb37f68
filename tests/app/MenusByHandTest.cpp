// The program's menus and its running state used by hand, from the console as a person at the
// simulated desktop would: the status menu's Workspace submenu opened by pointing or clicking and
// chosen by click or keys, disabled items, the main menu's titles in the menu bar, the
// Accessibility permission granted and withdrawn while the program runs, opening the running
// program again, and the way back from an empty workspace. Alpha holds a and b.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/AppDelegate.hpp"
#include "app/AppServices.hpp"
#include "app/MainMenu.hpp"
#include "app/StatusItemController.hpp"
#include "app/TutorialWindowController.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/console/Console.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/ShortcutStatus.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

/// The first line holding `text`; empty when none does.
std::string lineWith(const std::vector<std::string>& lines, std::string_view text) {
    // Lines are tried in printing order and the first match wins, so a text that occurs in several
    // lines needs more of its surroundings. "✓ Workspace 1:" with its colon finds the submenu's
    // row, while "Workspace 1 ▸" finds the item that opens the submenu.
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return line;
    return {};
}

/// The console line a listed line names at its end ("...: click X Y"), as `verb` ("click",
/// "move"); empty when it names none.
std::string reaching(const std::string& line, std::string_view verb = "click") {
    // An empty line, as lineWith gives when nothing matched, has no click either and so comes back
    // empty; callers need only the one check.
    const auto at = line.rfind(": click ");
    if (at == std::string::npos) return {};
    // The skipped part is ": click" without its last space, so the space stays in front of the
    // numbers: "  Edit: click 90 12" with the verb "move" becomes "move 90 12".
    return std::string(verb) + line.substr(at + std::string_view(": click").size());
}

// Joins the delegate, status item, main menu, settings window and tutorial on one simulated
// desktop, with a console whose lines the tests read. The constructor only wires them together;
// the program runs from launch on, so a test first changes the settings or displays it wants found
// at the start.
class MenusByHandTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the members built from its settings, manager and
    // world.
    WindowManagerScene scene;
    // One object for the whole process: the delegate, main menu and appearance set on it are not
    // undone by destroying the fixture.
    platform::Application& application = platform::Application::shared();
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();
    std::shared_ptr<SettingsWindowController> settingsWindow;
    std::shared_ptr<TutorialWindowController> tutorial;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<platform::sim::console::Console> console;
    // Emptied by run before each line, so it holds what was printed since the latest console line
    // began.
    std::vector<std::string> printed;

    MenusByHandTest() {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        scene.openLetters("Alpha", "ab");
        // The permission test sets this back to pending before its launch and then finds the
        // tutorial window visible; the other tests start with the tutorial completed.
        scene.settings->tutorialState = TutorialState::completed;
        settingsWindow = SettingsWindowController::make(
            *scene.settings, std::make_shared<ShortcutStatus>(),
            std::make_shared<AppServices>([this] { return scene.manager.get(); }, scene.settings.get()));
        tutorial = TutorialWindowController::make(*scene.settings, scene.manager, settingsWindow);
        AppDelegate::Shell shell;
        // Runs when the delegate calls it, not here. The inner functions look up the manager,
        // settings window and tutorial through the fixture at the time of each call, so the
        // fixture has to outlive their use.
        shell.makeStatusItem = [this] {
            return StatusItemController::make({*scene.settings, [this]() -> WindowManager& { return *scene.manager; }, updates,
                                               [this] { return settingsWindow; }, [this] { tutorial->show(); }, [] {}});
        };
        shell.updates = updates;
        shell.showTutorial = [this] { tutorial->show(); };
        shell.showSettings = [this] { settingsWindow->show(); };
        // The shell is moved into the delegate, so each of its functions must be set before this
        // line.
        delegate = std::make_shared<AppDelegate>(scene.manager, std::nullopt, std::move(shell));
        application.setDelegate(delegate);
        application.setMainMenu(buildMainMenu(updates));
        platform::sim::console::Console::Options options;
        // The line comes as a view, which need not stay valid after the call, so a string is made
        // of it.
        options.print = [this](std::string_view line) { printed.emplace_back(line); };
        console = platform::sim::console::Console::create(scene.world, std::move(options));
    }
    ~MenusByHandTest() override {
        // The open menu is reached through a static call, not through the fixture. A test that
        // stops at a failed assertion can leave one open, and the next test would then start with
        // it.
        if (auto menu = platform::Menu::openMenu()) menu->cancel();
        // The window pointer can be null when a test never showed the window, here as for the
        // settings window below.
        if (tutorial->window()) tutorial->window()->orderOut();
        if (settingsWindow->window()) settingsWindow->window()->orderOut();
    }

    void launch(bool trusted = true) {
        // Set before the program runs, so that it meets the permission in this state from its
        // first moment.
        scene.desktop.setTrusted(trusted);
        application.run();
        scene.advance(0.01);
    }
    void launchPastStartup() {
        launch();
        // Waits in steps of 0.1 simulated seconds, 10 seconds at most, and stops as soon as
        // startup is done. Running out of steps is not reported here; the assertions that follow
        // in the test have to show it.
        for (int i = 0; i < 100 && !scene.manager->startupDone; ++i) scene.advance(0.1);
    }
    /// Runs a console line as typed and lets its input arrive; answers what it printed.
    std::vector<std::string> run(const std::string& line) {
        printed.clear();
        console->run(line);
        // Without this step the caller would look at menus and windows before the click or key had
        // reached them.
        scene.advance(0.05);
        // The caller gets a copy, so a listing kept in a variable survives later calls, which
        // clear the shared one.
        return printed;
    }
    /// Opens the status menu with the click `menu` lists for the item in the menu bar.
    void openStatusMenu() {
        const auto item = lineWith(run("menu"), "menu-bar item");
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // to its next line.
        ASSERT_FALSE(reaching(item).empty()) << item;
        run(reaching(item));
        ASSERT_TRUE(platform::Menu::openMenu());
    }
    /// Clicks the listed line that holds `text`, by the click it lists.
    void clickListed(std::string_view text) {
        // The place is read from a fresh listing each time, so it holds for the menus as they are
        // now, whatever was opened or chosen before.
        const auto line = lineWith(run("menu"), text);
        ASSERT_FALSE(reaching(line).empty()) << "no click listed for " << text << ": " << line;
        run(reaching(line));
    }
    /// A person clicks where the open menu (or its open submenu) draws the item, whether it
    /// takes the click or not.
    void clickRow(const std::string& title) {
        // The open menu comes before its submenus, so a title found in both is clicked in the
        // outer one: with workspace 1 current, "Workspace 1" would hit the item that opens the
        // submenu and not the row inside it.
        std::vector<platform::MenuRef> levels{platform::Menu::openMenu()};
        for (const auto& submenu : platform::Menu::openSubmenus()) levels.push_back(submenu);
        for (const auto& level : levels) {
            // With no menu open the first entry is null; the search then ends at the failure
            // below.
            if (!level) continue;
            for (const auto& [item, row] : level->itemRows()) {
                const auto shown = item->displayedTitle();
                // Only the part before a tab is compared. Without a tab, find gives npos and the
                // whole title is taken.
                if (shown.substr(0, shown.find('\t')) != title) continue;
                // The click goes straight to the input device at the row's centre, because a
                // disabled row is listed without a click that could be run.
                scene.world.input().click(row.center());
                scene.advance(0.05);
                return;
            }
        }
        FAIL() << "no row " << title;
    }
    std::string highlighted() const {
        // The innermost open submenu answers before the menu itself. With a submenu open but no
        // row of it highlighted, the result is empty even though the parent item may be lit.
        const auto submenus = platform::Menu::openSubmenus();
        const auto menu = submenus.empty() ? platform::Menu::openMenu() : submenus.back();
        const auto item = menu ? menu->highlightedItem() : nullptr;
        return item ? item->displayedTitle() : std::string();
    }
    bool buttonDimmed() const { return delegate->statusItem->statusItem()->button()->appearsDisabled; }
};

// Goes from workspace 1 to 2 with the pointer and back to 1 with the keys, checking after each
// choice that the menus are closed and that the windows followed.
TEST_F(MenusByHandTest, TheWorkspaceSubmenuOpensWhenPointedAtAndItsItemsAreChosenByClickOrKeys) {
    scene.settings->workspacesEnabled = true;
    scene.settings->workspaceCount = 3;
    launchPastStartup();
    ASSERT_EQ(scene.manager->currentWorkspaceNumber(), 1);

    openStatusMenu();
    const auto item = lineWith(run("menu"), "Workspace 1 ▸");
    ASSERT_THAT(item, HasSubstr(": click ")) << "an enabled item with a submenu is listed with its click";
    EXPECT_TRUE(platform::Menu::openSubmenus().empty());
    // The same coordinates with "move" put the pointer on the item without pressing, so what opens
    // the submenu can only be the pointing.
    run(reaching(item, "move"));
    ASSERT_EQ(platform::Menu::openSubmenus().size(), 1u) << "pointing at the item opens its submenu";
    auto listed = run("menu");
    EXPECT_THAT(lineWith(listed, "Workspace 1 ▸"), StartsWith("    Workspace 1 ▸: click"));
    EXPECT_THAT(lineWith(listed, "✓ Workspace 1:"), StartsWith("      ✓ Workspace 1: click ")) << "listed under its item";
    // Rows of the submenu line up at eight columns with or without a tick: six spaces and "✓ " for
    // the current workspace, eight spaces for the others.
    EXPECT_THAT(lineWith(listed, "  Workspace 3:"), StartsWith("        Workspace 3: click "));

    // The two spaces in front and the colon behind pick the submenu's row, not an item with the
    // triangle after its number.
    clickListed("  Workspace 2:");
    EXPECT_FALSE(platform::Menu::openMenu()) << "choosing closes the menu and its submenu";
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.manager->currentWorkspaceNumber(), 2);
    // Both windows belong to workspace 1, so leaving it minimizes them; choosing workspace 1 again
    // below brings them back.
    EXPECT_TRUE(scene.minimized(a) && scene.minimized(b));

    // A click on the item opens its submenu too; Left closes it, Right opens it with its first
    // item highlighted, the arrows move and Return chooses.
    openStatusMenu();
    // The item carries the current workspace's number, which the first half of the test changed
    // from 1 to 2.
    clickListed("Workspace 2 ▸");
    ASSERT_EQ(platform::Menu::openSubmenus().size(), 1u);
    run("key Left");
    EXPECT_TRUE(platform::Menu::openSubmenus().empty());
    ASSERT_TRUE(platform::Menu::openMenu()) << "only the submenu closes";
    run("key Right");
    ASSERT_EQ(platform::Menu::openSubmenus().size(), 1u);
    EXPECT_EQ(highlighted(), "Workspace 1");
    // From Workspace 1 three steps through three items go 2, 3 and again 3: the highlight stops at
    // the end instead of wrapping to the top. The two Ups that follow go 2, 1.
    run("key Down Down Down");
    EXPECT_EQ(highlighted(), "Workspace 3") << "the last item stays highlighted";
    run("key Up Up");
    EXPECT_EQ(highlighted(), "Workspace 1");
    run("key Return");
    EXPECT_FALSE(platform::Menu::openMenu());
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.manager->currentWorkspaceNumber(), 1);
    EXPECT_FALSE(scene.minimized(a) || scene.minimized(b));
}

TEST_F(MenusByHandTest, ItemsDisabledByValidationAreListedDisabledAndIgnoreClicks) {
    scene.settings->workspacesEnabled = true;
    scene.settings->workspaceCount = 2;
    launchPastStartup();
    // Turned off only after startup, so the menu has to reflect a change made while the program
    // runs.
    scene.settings->enabled = false;
    scene.advance(0.1);

    openStatusMenu();
    auto listed = run("menu");
    EXPECT_THAT(lineWith(listed, "Re-tile Windows"), HasSubstr("(disabled)"));
    EXPECT_THAT(lineWith(listed, "Enable Wideloom Windows"), HasSubstr(": click ")) << "enabled, never \"(disabled)\"";
    EXPECT_THAT(lineWith(listed, "Workspace 1 ▸"), HasSubstr(": click "));
    // Each printed line must be one of three things: disabled, reachable by a click, or a
    // separator ending in "-". An item that lost its click without being marked disabled fails
    // here.
    for (const auto& line : listed) {
        if (line.find("(disabled)") == std::string::npos) {
            EXPECT_THAT(line, ::testing::AnyOf(HasSubstr(": click "), ::testing::EndsWith("-")));
        }
    }

    clickRow("Re-tile Windows");
    EXPECT_TRUE(platform::Menu::openMenu()) << "a disabled item takes no click";
    // The earlier listing still serves, since the click on the disabled row left the same menu
    // open in the same place.
    run(reaching(lineWith(listed, "Workspace 1 ▸"), "move"));
    ASSERT_EQ(platform::Menu::openSubmenus().size(), 1u);
    listed = run("menu");
    EXPECT_THAT(lineWith(listed, "Workspace 2"), HasSubstr("(disabled)"));
    clickRow("Workspace 2");
    EXPECT_TRUE(platform::Menu::openMenu());
    // Choosing any item would close the menu, so a menu still open shows that Return had no
    // effect.
    run("key Down Return");
    EXPECT_TRUE(platform::Menu::openMenu()) << "nor does the keyboard choose it";
    // A switch that was merely slow to start would show within this second.
    scene.advance(1.0);
    EXPECT_EQ(scene.manager->currentWorkspaceNumber(), 1);
    EXPECT_FALSE(scene.minimized(a));
    run("key Escape");
    EXPECT_FALSE(platform::Menu::openMenu());
}

TEST_F(MenusByHandTest, TheMainMenusTitlesOpenTheirMenusByClick) {
    launchPastStartup();
    // The titles in the menu bar are listed only while the program is in front, so there is no
    // line to find yet.
    EXPECT_EQ(lineWith(run("menu"), "menu-bar menu"), "") << "another application is in front";
    settingsWindow->show(SettingsTab::rules);
    scene.advance(0.05);
    run("pasteboard org.example.Pasted");
    // The person clicks the Rules tab's field: the program comes to the front, the field takes the
    // keyboard.
    const auto frame = settingsWindow->window()->globalFrame();
    const auto content = settingsWindow->window()->contentRect().size;
    const auto field = settingsWindow->host()->control("Bundle identifier, e.g. com.apple.Preview");
    ASSERT_TRUE(field);
    // The form is laid out in the content's own size, and the resulting frame counts from the
    // content's top left corner, not from the window's or the screen's.
    const auto at = settingsWindow->host()->frameOf(*field, {0, 0, content.width, content.height});
    ASSERT_TRUE(at);
    // The content begins below the title bar, so the global place is the window's corner plus the
    // bar's height plus the field's offset within the content.
    for (int i = 0; i < 2; ++i) scene.world.input().click({frame.minX() + at->midX(), frame.minY() + platform::Window::titleBarHeight + at->midY()});
    scene.advance(0.05);
    // The menu titles clicked below depend on this, and Paste depends on the field having the
    // focus, so both are asserted before any menu opens.
    ASSERT_EQ(scene.desktop.frontmost(), scene.desktop.ownProcess());

    ASSERT_TRUE(settingsWindow->host()->focusedField());

    auto listed = run("menu");
    EXPECT_THAT(lineWith(listed, "menu-bar menu \"Sliverine\""), HasSubstr(": click "));
    clickListed("menu-bar menu \"Edit\"");
    listed = run("menu");
    EXPECT_THAT(lineWith(listed, "Copy"), HasSubstr("(disabled)")) << "nothing is selected";
    clickRow("Copy");
    EXPECT_TRUE(platform::Menu::openMenu());
    // Pasting is possible: the item is enabled and highlighted under the pointer.
    run(reaching(lineWith(listed, "Paste"), "move"));
    EXPECT_EQ(highlighted(), "Paste");
    clickListed("Paste");
    EXPECT_FALSE(platform::Menu::openMenu());
    // A closed menu alone would not prove the paste; the text shows that it reached the focused
    // field.
    EXPECT_EQ(settingsWindow->host()->control("Bundle identifier, e.g. com.apple.Preview")->text(), "org.example.Pasted");

    clickListed("menu-bar menu \"Sliverine\"");
    listed = run("menu");
    EXPECT_THAT(lineWith(listed, "Quit Sliverine"), HasSubstr(": click "));
    clickListed("Check for Updates…");
    EXPECT_FALSE(platform::Menu::openMenu());
    scene.advance(1.0);
    // Exactly one check: a single click must not trigger the item twice.
    ASSERT_EQ(scene.world.services().updateChecks().size(), 1u) << "the item was reached by pointer";
}

TEST_F(MenusByHandTest, AlongTheMenuBarThePointerTakesTheOpenMenuFromTitleToTitle) {
    launchPastStartup();
    // Brings the program to the front, without which its titles would not be in the listing that
    // follows.
    run("reopen");
    ASSERT_EQ(scene.desktop.frontmost(), scene.desktop.ownProcess());
    // Taken before a menu opens. The titles keep their places, so these lines still lead to them
    // while a menu is open.
    const auto bar = run("menu");
    clickListed("menu-bar menu \"Edit\"");
    const auto edit = platform::Menu::openMenu();
    ASSERT_TRUE(edit);
    // Only a move: the click that opened Edit is enough to carry the open menu along to the next
    // title.
    run(reaching(lineWith(bar, "menu-bar menu \"Sliverine\""), "move"));
    ASSERT_TRUE(platform::Menu::openMenu());
    EXPECT_NE(platform::Menu::openMenu(), edit);
    EXPECT_EQ(platform::Menu::openMenu()->title(), "Sliverine");
    run(reaching(lineWith(bar, "menu-bar menu \"Sliverine\"")));
    EXPECT_FALSE(platform::Menu::openMenu()) << "a click on its own title closes it";
}

TEST_F(MenusByHandTest, ThePermissionLineIsFollowedWithinASecond) {
    scene.settings->tutorialState = TutorialState::pending;
    // Plain launch, since without the permission the manager is not running and there is no
    // startup to wait for.
    launch(false);
    ASSERT_TRUE(tutorial->window() && tutorial->window()->isVisible());
    ASSERT_TRUE(tutorial->host()->hasText("Accessibility permission needed"));
    EXPECT_TRUE(buttonDimmed());
    EXPECT_FALSE(scene.manager->isRunning);

    EXPECT_EQ(lineWith(run("trust on"), "Accessibility"), "Accessibility permission: granted");
    // One simulated second is the longest the program may take to follow the change, here and
    // after the withdrawal below.
    scene.advance(1.0);
    EXPECT_TRUE(tutorial->host()->hasText("Accessibility permission granted")) << "the readiness row turns green";
    EXPECT_TRUE(scene.manager->isRunning);
    EXPECT_FALSE(buttonDimmed());

    EXPECT_EQ(lineWith(run("trust off"), "Accessibility"), "Accessibility permission: not granted");
    scene.advance(1.0);
    EXPECT_TRUE(tutorial->host()->hasText("Accessibility permission needed"));
    EXPECT_FALSE(scene.manager->accessibilityAllowsManagement) << "the manager pauses";
    EXPECT_TRUE(buttonDimmed());
    openStatusMenu();
    EXPECT_THAT(lineWith(run("menu"), "Grant Accessibility Access…"), HasSubstr(": click "));
    run("key Escape");

    // An unknown word is answered with a message and leaves the permission as it was; "trust" with
    // no word only prints it.
    EXPECT_THAT(lineWith(run("trust maybe"), "maybe"), HasSubstr("neither on nor off"));
    EXPECT_FALSE(scene.desktop.isTrusted());
    EXPECT_EQ(lineWith(run("trust"), "Accessibility"), "Accessibility permission: not granted");
}

TEST_F(MenusByHandTest, OpeningTheRunningProgramAgainReachesTheReopen) {
    launchPastStartup();
    ASSERT_FALSE(settingsWindow->window() && settingsWindow->window()->isVisible());
    run("reopen");
    ASSERT_TRUE(settingsWindow->window());
    EXPECT_TRUE(settingsWindow->window()->isVisible()) << "the delegate's reopen shows the settings window";
    EXPECT_EQ(scene.desktop.frontmost(), scene.desktop.ownProcess());
}

TEST_F(MenusByHandTest, FromAnEmptyWorkspaceTheWorkspaceSubmenuLeadsBackAfterAClickOnTheBackground) {
    // Begins at x 1440, where the first display ends, so the two lie side by side.
    testsupport::addDisplay(scene.desktop, {1440, 0, 1920, 1080});
    // Only the first display is managed. Window e, opened at x 1600 on the second one, is
    // therefore left alone when workspaces are switched.
    scene.settings->managedDisplayIDs = std::vector<std::string>{scene.displayIDs().front()};
    scene.settings->workspacesEnabled = true;
    scene.openLetters("Alpha", "e", {1600, 100, 600, 400});
    scene.desktop.activate(scene.pid("Alpha"));
    scene.desktop.focusWindow(b);
    launchPastStartup();
    scene.setStrip("[a] [b*]");
    ASSERT_TRUE(scene.settle());
    // Places the pointer on the managed display, at x 700 of 1440, on the spot that is clicked
    // once the workspace is empty.
    run("move 700 500");
    scene.press(Action::switchWorkspace2);
    ASSERT_TRUE(scene.settle());
    ASSERT_TRUE(scene.minimized(a) && scene.minimized(b));
    ASSERT_EQ(scene.desktop.application(scene.pid("Alpha"))->focusedWindow, e) << "the key window lies on the display beside";

    // Nothing covers this spot now that a and b are minimized, so the click lands on the
    // background and the desktop's own process comes to the front in place of Alpha.
    run("click 700 500");
    ASSERT_EQ(scene.desktop.frontmost(), scene.desktop.desktopProcess());
    openStatusMenu();
    run(reaching(lineWith(run("menu"), "Workspace 2 ▸"), "move"));
    clickListed("  Workspace 1:");
    ASSERT_TRUE(scene.settle());
    EXPECT_EQ(scene.state()->activeWorkspace, 1);
    EXPECT_FALSE(scene.minimized(a) || scene.minimized(b));
    // The strip returns in its old order and with b still marked as the focused window.
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[a] [b*]");
}

/// The red, green and blue of a pixel.
std::array<int, 3> rgb(std::uint32_t argb) { return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)}; }

TEST_F(MenusByHandTest, AnOpenSubmenuIsPicturedBesideItsItemInBothAppearances) {
    scene.settings->workspacesEnabled = true;
    scene.settings->workspaceCount = 3;
    launchPastStartup();
    const std::filesystem::path dir = std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "menus";
    std::filesystem::create_directories(dir);
    for (const auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
        const bool dark = appearance == platform::Appearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the menu opens, so that the menu and submenu are shown in this appearance
        // from the start.
        application.setSystemAppearance(appearance);
        openStatusMenu();
        const auto item = lineWith(run("menu"), "Workspace 1 ▸");
        run(reaching(item, "move"));
        ASSERT_EQ(platform::Menu::openSubmenus().size(), 1u);
        // Opened by pointing, the submenu needs two steps to reach its second row; opened with
        // Right it would start on the first and need one.
        run("key Down Down");
        ASSERT_EQ(highlighted(), "Workspace 2");

        const auto display = scene.desktop.displays().front();
        // At scale 1 a pixel is a point, and the only display begins at 0, 0, so screen
        // coordinates can be used to read the picture directly.
        platform::BitmapContext g(display.frame.size, 1, application.look());
        ASSERT_TRUE(platform::sim::ScreenImages::drawDisplay(scene.world, display.id, g));
        ASSERT_TRUE(g.writePng(dir / (std::string("submenu-") + (dark ? "dark" : "light") + ".png")));
        const auto at = [&](const platform::MenuRef& menu, const std::string& title) {
            // Reads one pixel per row, 8 points in from the left edge and half way down, to get
            // the row's background and not its title.
            for (const auto& [row, frame] : menu->itemRows())
                if (row->displayedTitle() == title) return rgb(g.pixel(int(frame.minX() + 8), int(frame.midY())));
            // ADD_FAILURE, since FAIL cannot be used in a function that returns a value. The black
            // returned afterwards only lets the test go on.
            ADD_FAILURE() << "no row " << title;
            return std::array<int, 3>{};
        };
        const auto submenu = platform::Menu::openSubmenus().front();
        const auto lit = at(submenu, "Workspace 2");
        // Compares blue with red instead of naming a colour, so one check serves both appearances:
        // 52, 120, 246 passes since 246 is more than 112, and any grey fails.
        EXPECT_GT(lit[2], lit[0] + 60) << "the highlighted row on the accent colour";
        const auto parent = at(platform::Menu::openMenu(), "Workspace 1");
        EXPECT_GT(parent[2], parent[0] + 60) << "the item whose submenu is open stays highlighted";
        const auto plain = at(submenu, "Workspace 3");
        // Each channel must be below 80 in the dark or above 216 in the light, so a menu drawn in
        // the wrong appearance fails.
        for (const int channel : plain) {
            if (dark) EXPECT_LT(channel, 0x50);
            else EXPECT_GT(channel, 0xD8);
        }
        const auto outer = platform::Menu::openMenu()->frameOnScreen();
        const auto inner = submenu->frameOnScreen();
        // The submenu may open on either side and overlap its menu by up to 4 points: beside a
        // menu ending at x 1150, one beginning at 1147 passes and one beginning at 1140 does not.
        EXPECT_TRUE(inner.minX() >= outer.maxX() - 4 || inner.maxX() <= outer.minX() + 4) << "beside its menu";
        EXPECT_TRUE(display.frame.contains(inner.origin) && inner.maxX() <= display.frame.maxX()) << "on the display";
        // Closed at the end of each round, so that the next one opens a new menu in the other
        // appearance.
        run("key Escape");
    }
    // The application is shared by the tests of this process, so the appearance has to be put
    // back.
    application.setSystemAppearance(platform::Appearance::light);
}

}  // namespace
}  // namespace sliverine::test
