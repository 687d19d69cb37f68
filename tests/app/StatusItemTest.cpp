// The status item on the simulated desktop: what the button and the menu show in each state, in
// English and in German, and what choosing each item does.

#include <gtest/gtest.h>

#include <functional>

#include "app/ShellDesktop.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/services/SettingsPanes.hpp"
#include "platform/sim/Services.hpp"
#include "support/ScratchFolder.hpp"

namespace sliverine::test {
namespace {

using platform::localized;

// Puts a simulated desktop into a known state, then reads the status button or opens the menu and
// clicks its rows, checking settings, windows and recorded services afterwards. Each test has its
// own ShellDesktop, while the language and the translation observer outlive a shell, so the
// fixture resets them around each test. The table from states() serves two tests: one compares the
// button and the menu with the exact English texts, the other walks the same states in German to
// find texts without an entry.
struct StatusItemTest : ::testing::Test {
    void SetUp() override { platform::setLanguage(std::string("en")); }
    // Runs even when an ASSERT has left the test early, so an observer that captures a test's
    // local list is not carried into the next test.
    void TearDown() override {
        platform::setMissingTranslationObserver(nullptr);
        platform::setLanguage(std::string("en"));
    }
};

// One row of the state table. The setup receives a shell that has not been launched, so each row
// decides whether and when to launch; the fields after it are what the button and the menu must
// show once the button has been refreshed.
struct ItemState {
    std::string name;
    std::function<void(ShellDesktop&)> setUp;
    std::string symbol;
    // Compared with the button's appearsDisabled. The slashed symbol goes with it in the table:
    // both appear when neither windows nor dock are being managed.
    bool dimmed;
    double length;
    std::string title;
    std::string tooltip;
    // One string for each menu row, in describeMenu's notation. A tab stands before the shortcut,
    // ✓ marks a checked row and [disabled] one that cannot be chosen, so "Carousel Mode\t⌃⌥S ✓
    // [disabled]" is checked and disabled at once. A submenu follows ▸ in brackets.
    std::vector<std::string> menu;
};

// The part of the menu after the status line that depends on nothing but the updater.
std::vector<std::string> tail(bool canCheck) {
    // Only the update row varies. The table expects it disabled in two cases: when the shell was
    // never launched and when a check is already running.
    return {"-", "Mac Setup…", "Tutorial…", "Settings…", "About Sliverine…",
            canCheck ? "Check for Updates…" : "Check for Updates… [disabled]", "Privacy Policy…", "-", "Quit Sliverine"};
}
// The head is taken by value, so it can be extended and returned without touching the caller's
// list.
std::vector<std::string> join(std::vector<std::string> head, const std::vector<std::string>& rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

// Shared by the tooltip and the menu's status line, so both must give the same count of windows
// and displays.
const std::string kRunning = "Running — 2 windows on 1 display";

// The table is built anew on each call, and its setups run later, on the shell they are given. The
// first row shows that a missing permission does not uncheck "Enable Wideloom Windows": the stored
// setting stays on while the button is dimmed and re-tiling is disabled.
std::vector<ItemState> states() {
    using platform::squareStatusItemLength;
    using platform::variableStatusItemLength;
    return {
        {"no permission", [](ShellDesktop& s) { s.scene.desktop.setTrusted(false); }, "rectangle.split.3x1.slash", true,
         squareStatusItemLength, "", "Sliverine — Waiting for Accessibility permission",
         join({"Waiting for Accessibility permission [disabled]", "-", "Grant Accessibility Access…", "-",
               "Enable Wideloom Windows\t⌃⌥P ✓", "Enable Wideloom Dock", "Re-tile Windows\t⌃⌥⇧T [disabled]",
               "Carousel Mode\t⌃⌥S [disabled]"},
              tail(false))},
        {"managing", [](ShellDesktop& s) { s.launch(); }, "rectangle.split.3x1", false, squareStatusItemLength, "",
         "Sliverine — " + kRunning,
         join({kRunning + " [disabled]", "-", "Enable Wideloom Windows\t⌃⌥P ✓", "Enable Wideloom Dock",
               "Re-tile Windows\t⌃⌥⇧T", "Carousel Mode\t⌃⌥S"},
              tail(true))},
        {"both off, carousel on",
         [](ShellDesktop& s) {
             s.launch();
             s.scene.settings->enabled = false;
             // The carousel setting is kept while tiling is off, so its row stays checked although
             // it cannot be chosen.
             s.scene.settings->carouselMode = true;
         },
         "rectangle.split.3x1.slash", true, squareStatusItemLength, "", "Sliverine — Paused",
         join({"Paused [disabled]", "-", "Enable Wideloom Windows\t⌃⌥P", "Enable Wideloom Dock",
               "Re-tile Windows\t⌃⌥⇧T [disabled]", "Carousel Mode\t⌃⌥S ✓ [disabled]"},
              tail(true))},
        {"dock only",
         [](ShellDesktop& s) {
             s.launch();
             s.scene.settings->enabled = false;
             // The dock's settings are stored as one value: take a copy, change a field and assign
             // the whole, which leaves the other fields as they were.
             auto dock = s.scene.settings->wideloomDock.get();
             dock.enabled = true;
             s.scene.settings->wideloomDock = dock;
         },
         "rectangle.split.3x1", false, squareStatusItemLength, "", "Sliverine — Wideloom Dock is active",
         join({"Wideloom Dock is active [disabled]", "-", "Enable Wideloom Windows\t⌃⌥P", "Enable Wideloom Dock ✓",
               "Focus Wideloom Dock", "Re-tile Windows\t⌃⌥⇧T [disabled]", "Carousel Mode\t⌃⌥S [disabled]"},
              tail(true))},
        {"workspace 3 of 4 with an error, retile unbound, the updater busy",
         [](ShellDesktop& s) {
             s.scene.settings->workspacesEnabled = true;
             s.scene.settings->workspaceCount = 4;
             auto bindings = s.scene.settings->bindings.get();
             // With no binding the re-tile row loses its tab and shortcut but stays enabled, since
             // the command itself is still available.
             bindings[Action::retile].clear();
             s.scene.settings->bindings = bindings;
             s.launch();
             // The number is written straight into the state without a real switch. The windows
             // stay with workspace 1, so the status line counts 0 windows instead of 2.
             s.scene.state()->activeWorkspace = 3;
             // Looked up when the setup runs and not when the table is built, so the German test
             // gets the German text here.
             s.scene.manager->workspaceError = localized("Sliverine could not confirm the workspace change.");
             // The check is still running when the menu opens, which is why this row ends with
             // tail(false) despite the launch.
             s.updates->checkForUpdates();
         },
         "rectangle.split.3x1", false, variableStatusItemLength, "3", "Workspace 3 — Running — 0 windows on 1 display",
         join({"Running — 0 windows on 1 display [disabled]", "-", "Enable Wideloom Windows\t⌃⌥P ✓", "Enable Wideloom Dock",
               "Re-tile Windows", "Carousel Mode\t⌃⌥S",
               "Workspace 3 ▸ [Workspace 1, Workspace 2, Workspace 3 ✓, Workspace 4]",
               "Sliverine could not confirm the workspace change. [disabled]"},
              tail(false))},
    };
}

TEST_F(StatusItemTest, TheButtonAndTheMenuShowEachState) {
    for (const auto& state : states()) {
        SCOPED_TRACE(state.name);
        ShellDesktop shell;
        state.setUp(shell);
        // Some setups change the state directly, as the workspace row does, so the button is
        // brought up to date by hand before it is read.
        shell.status->refreshButton();
        const auto& item = *shell.status->statusItem();
        const auto button = item.button();
        ASSERT_TRUE(button->image());
        EXPECT_EQ(button->image()->name(), state.symbol);
        // A template image is tinted by the system to suit the menu bar, so it works in light and
        // dark.
        EXPECT_TRUE(button->image()->isTemplate());
        EXPECT_EQ(button->image()->accessibilityDescription(), "Sliverine");
        EXPECT_EQ(button->appearsDisabled, state.dimmed);
        // The item is square while it shows only the symbol; the workspace number beside it needs
        // the variable length.
        EXPECT_EQ(item.length(), state.length);
        EXPECT_EQ(button->title(), state.title);
        EXPECT_EQ(button->toolTip(), state.tooltip);

        auto& menu = shell.openMenu();
        ASSERT_TRUE(menu.isOpen());
        EXPECT_EQ(describeMenu(menu), state.menu);
        // With automatic enabling, AppKit would decide for itself which rows are enabled and could
        // override the [disabled] states checked above.
        EXPECT_FALSE(menu.autoenablesItems);
    }
}

TEST_F(StatusItemTest, AShortcutIsShownInTheSecondaryColourAfterATab) {
    ShellDesktop shell;
    shell.launch();
    auto& menu = shell.openMenu();
    // The row is found by its whole shown text, tab and shortcut included, while its plain title
    // holds only the first part.
    const auto pause = menu.item("Enable Wideloom Windows\t⌃⌥P");
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->title(), "Enable Wideloom Windows");
    EXPECT_TRUE(pause->keyEquivalent().empty()) << "the hot key does the work, not the menu";
    const auto& runs = pause->attributedTitle()->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Enable Wideloom Windows");
    // No colour of its own: the label is left to the menu's normal text colour, and only the
    // shortcut run is given one.
    EXPECT_EQ(runs[0].attributes.color, std::nullopt);
    EXPECT_EQ(runs[1].text, "\t⌃⌥P");
    EXPECT_EQ(runs[1].attributes.color,
              platform::Application::shared().look().color(platform::SystemColor::secondaryLabel));
    // These two rows do have key equivalents, so the open menu itself answers ⌘, and ⌘Q.
    EXPECT_EQ(menu.item("Settings…")->keyEquivalent(), ",");
    EXPECT_EQ(menu.item("Quit Sliverine")->keyEquivalent(), "q");
}

TEST_F(StatusItemTest, EveryTextIsTranslated) {
    std::vector<std::string> missing;
    platform::setMissingTranslationObserver([&](std::string_view english) { missing.emplace_back(english); });
    for (const auto& state : states()) {
        SCOPED_TRACE(state.name);
        // Set before the shell is built, so that texts made during its construction are looked up
        // in German too.
        platform::setLanguage(std::string("de"));
        ShellDesktop shell;
        state.setUp(shell);
        shell.status->refreshButton();
        auto& menu = shell.openMenu();
        const auto lines = describeMenu(menu);
        // Guards the check below: if the menu had stayed English, an empty list of missing entries
        // would prove nothing.
        EXPECT_NE(lines, state.menu);
        EXPECT_TRUE(missing.empty()) << "no German entry for \"" << (missing.empty() ? "" : missing.front()) << "\"";
        missing.clear();
    }
    // Still in German, left so by the loop. With workspaces enabled the tooltip begins with the
    // workspace instead of the product's name.
    ShellDesktop shell;
    shell.scene.settings->workspacesEnabled = true;
    shell.launch();
    EXPECT_EQ(shell.status->statusItem()->button()->toolTip(), "Arbeitsbereich 1 — Läuft — 2 Fenster auf 1 Bildschirm");
    auto& menu = shell.openMenu();
    EXPECT_TRUE(menu.item("Sliverine beenden")) << "the product's name stays";
}

TEST_F(StatusItemTest, TheButtonFollowsTheWindowManager) {
    ShellDesktop shell;
    shell.launch();
    // The same button is kept throughout and refreshButton is not called, so it has to follow the
    // manager by itself.
    const auto button = shell.status->statusItem()->button();
    EXPECT_FALSE(button->appearsDisabled);
    // The permission goes: the manager pauses, says so, and the button shows it.
    shell.scene.desktop.setTrusted(false);
    // The desktop's trust and the manager's permission are separate here; it is this call that
    // makes the manager pause.
    shell.scene.manager->setAccessibilityAllowsManagement(false);
    EXPECT_TRUE(button->appearsDisabled);
    EXPECT_EQ(button->image()->name(), "rectangle.split.3x1.slash");
    EXPECT_EQ(button->toolTip(), "Sliverine — Waiting for Accessibility permission");
    shell.scene.desktop.setTrusted(true);
    shell.scene.manager->setAccessibilityAllowsManagement(true);
    EXPECT_FALSE(button->appearsDisabled);
    EXPECT_EQ(button->toolTip(), "Sliverine — " + kRunning);
}

TEST_F(StatusItemTest, TheTogglesStoreTheirSettingsAndRefreshTheButton) {
    ShellDesktop shell;
    shell.launch();
    auto dock = shell.scene.settings->wideloomDock.get();
    // Set beforehand so that the stored text can show later that the toggle changes "enabled" and
    // nothing else.
    dock.placement = WideloomDockSettings::Placement::floating;
    shell.scene.settings->wideloomDock = dock;
    const auto button = shell.status->statusItem()->button();

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Enable Wideloom Windows"));
    EXPECT_FALSE(shell.status->menu()->isOpen());
    EXPECT_FALSE(shell.scene.settings->enabled.get());
    // The live setting and the stored value are both checked, since a toggle that changed only the
    // first would be lost at the next start.
    EXPECT_EQ(shell.scene.db->objectForKey("enabled"), platform::Value(false));
    EXPECT_TRUE(button->appearsDisabled) << "both off";

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Enable Wideloom Dock"));
    // The dock's settings are one JSON text under one key, so the toggle has to write every field
    // again.
    const auto stored = shell.scene.storedText("wideloomDock.v1");
    ASSERT_TRUE(stored);
    const auto json = platform::parseJson(*stored);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["enabled"], true);
    EXPECT_EQ((*json)["placement"], "floating") << "the other fields stay";
    EXPECT_FALSE(button->appearsDisabled) << "the dock alone manages";

    auto& menu = shell.openMenu();
    // clickRow succeeds although the row is disabled: its result says that the row was clicked,
    // not that anything was chosen.
    ASSERT_TRUE(shell.clickRow("Carousel Mode"));
    EXPECT_TRUE(menu.isOpen()) << "disabled while tiling is off: the click chose nothing";
    EXPECT_FALSE(shell.scene.settings->carouselMode.get());
    // The refused click left the menu open, so it is closed by hand before the next one is opened.
    menu.cancel();
    shell.openMenu();
    // Tiling has to be on again before the carousel row can be chosen. Choosing closes the menu,
    // hence a fresh one for each click.
    ASSERT_TRUE(shell.clickRow("Enable Wideloom Windows"));
    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Carousel Mode"));
    EXPECT_TRUE(shell.scene.settings->carouselMode.get());
    EXPECT_EQ(shell.scene.db->objectForKey("carouselMode"), platform::Value(true));
}

TEST_F(StatusItemTest, ChoosingAWorkspaceSwitchesOnceTheMenuHasClosed) {
    ShellDesktop shell;
    shell.scene.settings->workspacesEnabled = true;
    shell.scene.settings->workspaceCount = 4;
    shell.launch();
    ASSERT_EQ(shell.scene.manager->currentWorkspaceNumber(), 1);
    auto& menu = shell.openMenu();
    ASSERT_TRUE(menu.choose("Workspace 2"));
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(shell.scene.manager->currentWorkspaceNumber(), 1) << "not while the menu tracks";
    // The switch was put off when the row was chosen. Running the queue starts it, and settling
    // lets it finish before the number and the windows are checked.
    shell.scene.world.runUntilIdle();
    shell.scene.settle();
    EXPECT_EQ(shell.scene.manager->currentWorkspaceNumber(), 2);
    EXPECT_TRUE(shell.scene.minimized(1)) << "workspace 1's windows leave";
    EXPECT_TRUE(shell.scene.minimized(2));
    shell.status->refreshButton();
    EXPECT_EQ(shell.status->statusItem()->button()->title(), "2");
}

TEST_F(StatusItemTest, TheOpenMenuTakesTheKeysWhicheverApplicationIsInFront) {
    ShellDesktop shell;
    shell.launch();
    auto& input = shell.scene.world.input();
    // The precondition of the test: if this application were in front, the keys could reach it
    // without the menu's help.
    ASSERT_NE(shell.scene.desktop.frontmost(), shell.scene.desktop.ownProcess());
    auto& menu = shell.openMenu();
    input.pressKey(53);  // Escape
    shell.scene.world.runUntilIdle();
    EXPECT_FALSE(menu.isOpen());
    // No settings window exists yet, so finding one after the second key press shows that the menu
    // carried out its command.
    EXPECT_FALSE(shell.settingsWindow->window());
    shell.openMenu();
    input.pressKey(43, platform::ModifierFlag::command);  // ⌘,
    shell.scene.world.runUntilIdle();
    EXPECT_FALSE(menu.isOpen());
    ASSERT_TRUE(shell.settingsWindow->window());
    EXPECT_TRUE(shell.settingsWindow->window()->isVisible());
}

TEST_F(StatusItemTest, FocusWideloomDockBeepsWhenTheDockCannotTakeTheKeyboard) {
    ShellDesktop shell;
    shell.launch();
    auto dock = shell.scene.settings->wideloomDock.get();
    // The "Focus Wideloom Dock" row is only in the menu while the dock is enabled.
    dock.enabled = true;
    shell.scene.settings->wideloomDock = dock;
    auto& application = platform::Application::shared();
    const auto recorded = std::dynamic_pointer_cast<RecordedDock>(shell.scene.manager->wideloomDock);
    ASSERT_TRUE(recorded);
    // Only a dock that would take the keyboard shows that practising alone refuses it.
    const struct {
        const char* name;
        bool takesKeyboard;
        bool practising;
        int beeps;
        int asked;
    } cases[] = {{"the dock declines", false, false, 1, 1}, {"the dock takes the keyboard", true, false, 0, 1},
                 {"while practising", true, true, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded->takesKeyboard = c.takesKeyboard;
        shell.scene.manager->setPracticing(c.practising);
        // Both counters run on through the loop, so each case compares with the value just before
        // its click. Over the three cases the beeps rise by two and the requests by two, but not
        // in the same cases: practising beeps without asking the dock.
        const int beeps = application.beepCount();
        const auto asked = recorded->keyboardRequests;
        shell.openMenu();
        ASSERT_TRUE(shell.clickRow("Focus Wideloom Dock"));
        shell.scene.world.runUntilIdle();
        EXPECT_EQ(application.beepCount(), beeps + c.beeps);
        EXPECT_EQ(recorded->keyboardRequests, asked + c.asked) << "a practising person's keys stay with the tutorial";
    }
}

TEST_F(StatusItemTest, GrantAccessPromptsEveryTimeAndOpensTheAccessibilityPane) {
    ShellDesktop shell;
    shell.scene.desktop.setTrusted(false);
    shell.status->refreshButton();
    for (int time = 1; time <= 2; ++time) {
        // The permission is still missing after the first click, so the row is there again, and
        // the prompt and the pane must both come a second time.
        shell.openMenu();
        ASSERT_TRUE(shell.clickRow("Grant Accessibility Access…"));
        EXPECT_EQ(shell.scene.desktop.trustPromptCount(), time);
        EXPECT_EQ(shell.scene.world.services().openedSettingsPanes().size(), static_cast<std::size_t>(time));
    }
    EXPECT_EQ(shell.scene.world.services().openedSettingsPanes().back(), platform::SettingsPane::accessibility);
}

TEST_F(StatusItemTest, TheOtherItemsOpenWhatTheyName) {
    ShellDesktop shell;
    shell.launch();
    auto& application = platform::Application::shared();

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Settings…"));
    ASSERT_TRUE(shell.settingsWindow->window());
    EXPECT_TRUE(shell.settingsWindow->window()->isVisible());
    EXPECT_EQ(application.keyWindow(), shell.settingsWindow->window());
    shell.settingsWindow->window()->orderOut();

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Mac Setup…"));
    // The same settings window serves this command; what differs is the tab it is sent to.
    EXPECT_EQ(shell.settingsWindow->navigation().tab.get(), SettingsTab::setup);

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Tutorial…"));
    EXPECT_EQ(shell.tutorials, 1);

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("About Sliverine…"));
    ASSERT_TRUE(application.aboutPanel());
    EXPECT_TRUE(application.aboutPanel()->isVisible());
    // Choosing a row of a status menu does not by itself bring the application forward, so the
    // About command has to activate it for its panel.
    EXPECT_TRUE(application.isActive());

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Privacy Policy…"));
    const auto opened = shell.scene.desktop.openedURLs();
    ASSERT_FALSE(opened.empty());
    // Only the end is compared, because the folder in front of it depends on where the resources
    // lie.
    EXPECT_TRUE(opened.back().url.ends_with("/PrivacyPolicy.html")) << opened.back().url;
    EXPECT_EQ(shell.scene.desktop.application(*shell.scene.desktop.frontmost())->name, "Web Browser");

    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Check for Updates…"));
    // The check takes simulated time, so the clock is moved on before the requests are counted.
    shell.scene.advance(1.0);
    ASSERT_EQ(shell.scene.world.services().updateChecks().size(), 1u);
    EXPECT_EQ(shell.scene.world.services().updateChecks().back().sender, std::nullopt);
    // Any alert left by the check is answered before the menu is opened again; with none shown the
    // loop does nothing.
    for (auto& alert : platform::Alert::shownAlerts()) alert->pressReturn();

    shell.openMenu();
    // Comes last because it ends the application; the simulation only records this, so the test
    // can still read it.
    ASSERT_TRUE(shell.clickRow("Quit Sliverine"));
    EXPECT_TRUE(application.isTerminated());
}

TEST_F(StatusItemTest, AMissingPrivacyPolicyIsReportedInAnAlert) {
    ShellDesktop shell;
    const testsupport::ScratchFolder empty("sliverine-no-resources");
    // An empty folder takes the place of the resources, so the policy file cannot be found when
    // the row is clicked.
    shell.scene.world.services().setMainBundleResourceDirectory(empty.path());
    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Privacy Policy…"));
    const auto alerts = platform::Alert::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->messageText, "The privacy policy could not be opened.");
    EXPECT_EQ(alerts[0]->informativeText, "Try opening Sliverine again.");
    EXPECT_EQ(alerts[0]->buttonTitles(), std::vector<std::string>{"OK"});
    // The missing file is noticed before anything is handed to the browser, so the alert is the
    // only result.
    EXPECT_TRUE(shell.scene.desktop.openedURLs().empty());
}

}  // namespace
}  // namespace sliverine::test
