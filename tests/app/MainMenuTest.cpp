// The main menu: its items with their keys and targets in the interface language, "Check for
// Updates…" following the updater, and the Edit commands reaching the key window's text, also
// the settings window's text fields, and the window taking the keys again once the alert a menu
// item raised is answered.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/MainMenu.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/sim/console/ConsoleText.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"
#include "ShellDesktop.hpp"
#include "support/FormByHand.hpp"
#include "support/SimDesktop.hpp"

namespace sliverine::test {
namespace {

using platform::ModifierFlag::command;
using platform::ModifierFlag::shift;

// Checks the menu made by buildMainMenu first as data, item by item in two languages, and then in
// use. Command keys go to a small text view in a plain window, and later to the real settings
// window, where simulated clicks and key presses stand in for a person. Input takes effect when
// the simulated world runs, so the tests let it run before they read a result. An item's enabled
// state is likewise read after the menu has been updated.
struct MainMenuTest : ::testing::Test {
    platform::sim::World world;
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();

    MainMenuTest() { testsupport::addDisplay(world.desktop(), {0, 0, 1440, 900}); }
    void TearDown() override {
        // The observer set by the language test refers to a local list of that test, so it must be
        // removed before anything else can look up a text.
        platform::setMissingTranslationObserver(nullptr);
        // The language is set for the whole process, so it goes back to English for the tests that
        // follow, also when an assertion ended the test early.
        platform::setLanguage(std::string("en"));
    }
};

// Title, key, modifiers, editing action; separators as "-".
struct Row {
    std::string title;
    std::string key;
    std::uint64_t mask;
    std::string action;
    // Comparing whole vectors of rows in the tests rests on this.
    friend bool operator==(const Row&, const Row&) = default;
};
// GoogleTest finds this operator and prints readable rows when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& r) { return out << r.title << " " << r.key << " " << r.mask << " " << r.action; }

// Flattens a menu into rows that can be compared in one step, in menu order. An item without a key
// gets mask 0 whatever modifiers it holds, so the expected tables need not state a mask that has
// no effect.
std::vector<Row> rows(const platform::Menu& menu) {
    std::vector<Row> out;
    for (const auto& i : menu.items())
        out.push_back(i->isSeparatorItem() ? Row{"-", "", 0, ""}
                                           : Row{i->title(), i->keyEquivalent(), i->keyEquivalent().empty() ? 0 : i->keyEquivalentModifierMask(),
                                                 i->responderAction()});
    return out;
}

TEST_F(MainMenuTest, TheItemsTheirKeysAndTargetsInTheInterfaceLanguage) {
    struct Case {
        std::string language;
        std::vector<Row> app;
        std::string edit;
        std::vector<Row> editRows;
    };
    // An empty action marks items that do not go to the responder chain, such as the update check
    // and Quit, while Close and the Edit commands name the action they send. Undo and Redo share
    // the letter z and differ only by shift in the mask.
    const std::vector<Case> cases = {
        {"en",
         {{"Check for Updates…", "", 0, ""}, {"-", "", 0, ""}, {"Close", "w", command, "performClose:"}, {"Quit Sliverine", "q", command, ""}},
         "Edit",
         {{"Undo", "z", command, "undo:"},
          {"Redo", "z", shift | command, "redo:"},
          {"-", "", 0, ""},
          {"Cut", "x", command, "cut:"},
          {"Copy", "c", command, "copy:"},
          {"Paste", "v", command, "paste:"},
          {"Select All", "a", command, "selectAll:"}}},
        {"de",
         {{"Nach Updates suchen …", "", 0, ""}, {"-", "", 0, ""}, {"Schließen", "w", command, "performClose:"}, {"Sliverine beenden", "q", command, ""}},
         "Bearbeiten",
         {{"Widerrufen", "z", command, "undo:"},
          {"Wiederholen", "z", shift | command, "redo:"},
          {"-", "", 0, ""},
          {"Ausschneiden", "x", command, "cut:"},
          {"Kopieren", "c", command, "copy:"},
          {"Einsetzen", "v", command, "paste:"},
          {"Alles auswählen", "a", command, "selectAll:"}}},
    };
    std::vector<std::string> missing;
    // Collects each English text that has no translation, so a forgotten entry fails by name even
    // if the tables below would not show it.
    platform::setMissingTranslationObserver([&](std::string_view english) { missing.emplace_back(english); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        platform::setLanguage(c.language);
        // Built anew in each round, after the language is set, so the titles are made in that
        // language.
        const auto menu = buildMainMenu(updates);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(missing.empty()) << missing.front();
        EXPECT_EQ(menu->title(), "");
        ASSERT_EQ(menu->items().size(), 2u);
        const auto app = menu->items()[0];
        const auto edit = menu->items()[1];
        EXPECT_EQ(app->title(), "Sliverine") << "the product's name stands in every language";
        EXPECT_EQ(app->submenu()->title(), "Sliverine");
        EXPECT_EQ(edit->title(), c.edit);
        EXPECT_EQ(edit->submenu()->title(), c.edit);
        // The two top items only carry their submenus, so they have neither a key nor an action of
        // their own.
        for (const auto& top : {app, edit}) {
            EXPECT_TRUE(top->keyEquivalent().empty());
            EXPECT_FALSE(top->hasAction());
        }
        EXPECT_EQ(rows(*app->submenu()), c.app);
        EXPECT_EQ(rows(*edit->submenu()), c.editRows);
    }
}

// Follows the item through one whole check: disabled before the start, enabled after it, disabled
// while the check runs and enabled again once it is done. Each update() has the menu work out the
// enabled state afresh; without it the item would be read as it was last left.
TEST_F(MainMenuTest, CheckForUpdatesFollowsTheUpdater) {
    const auto menu = buildMainMenu(updates);
    const auto app = menu->items()[0]->submenu();
    const auto check = app->items()[0];
    app->update();
    EXPECT_FALSE(check->isEnabled()) << "before the updater started";
    updates->start();
    app->update();
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(check->perform());
    EXPECT_FALSE(updates->canCheckForUpdates) << "a check runs";
    app->update();
    EXPECT_FALSE(check->isEnabled());
    // Gives the running check time to finish, which makes a further check possible.
    world.advance(1.0);
    ASSERT_EQ(world.services().updateChecks().size(), 1u);
    EXPECT_EQ(world.services().updateChecks()[0].sender, "Check for Updates…") << "the item is the sender";
    app->update();
    EXPECT_TRUE(check->isEnabled());
}

// A text view of the program's that takes the editing commands.
class TextView : public platform::View {
public:
    using View::View;
    // Lets the window make this view its first responder, where the menu's editing actions are
    // sent.
    bool acceptsFirstResponder() const override { return true; }
    // "cut:" is left out on purpose of the test below, which presses command-x and expects nothing
    // to arrive.
    bool respondsToAction(const std::string& action) const override { return action == "copy:" || action == "paste:"; }
    bool performAction(const std::string& action) override {
        // Keeps the order of arrival, so the test can compare the entire sequence.
        performed.push_back(action);
        return true;
    }
    std::vector<std::string> performed;
};

// Follows a command key from the simulated keyboard to the menu item with that key, and from there
// to the first responder as an action. Quit has no responder action and ends the application
// itself.
TEST_F(MainMenuTest, CommandKeysInTheProgramsWindowEditItsTextAndQuit) {
    auto& application = platform::Application::shared();
    application.setMainMenu(buildMainMenu(updates));
    auto window = std::make_shared<platform::Window>(platform::Rect(200, 200, 400, 300), platform::StyleMask::titled);
    auto text = std::make_shared<TextView>(platform::Rect(0, 0, 400, 300));
    window->setContentView(text);
    application.activate();
    window->makeKeyAndOrderFront();
    // The view has to be in the window before it can become first responder, so this follows
    // setContentView.
    window->makeFirstResponder(text);
    world.runUntilIdle();
    for (const std::uint16_t key : {8, 9, 7}) {  // c, v, x
        world.input().pressKey(key, command);
        // Runs after each key, so one command is finished before the next key is pressed.
        world.runUntilIdle();
    }
    EXPECT_EQ(text->performed, (std::vector<std::string>{"copy:", "paste:"})) << "cut: finds no taker and is disabled";
    EXPECT_FALSE(application.isTerminated());
    world.input().pressKey(12, command);  // q
    world.runUntilIdle();
    EXPECT_TRUE(application.isTerminated()) << "the application asks its delegate, here none, and ends";
    window->orderOut();
}


// The settings window as a person meets it, with the program's main menu: opened from the
// status item's menu, clicked and typed into, and edited with the Edit menu's command keys.
class SettingsFieldsTest : public ::testing::Test {
protected:
    ShellDesktop shell;
    platform::Application& application = platform::Application::shared();

    SettingsFieldsTest() {
        shell.launch();
        // The menu gets the shell's own update manager, so "Check for Updates…" acts on the
        // updater that the launched program uses.
        application.setMainMenu(buildMainMenu(shell.updates));
        shell.openMenu();
        // An ASSERT returns from its function and cannot be used in a constructor, so a failure
        // here is reported and the test goes on.
        EXPECT_TRUE(shell.clickRow("Settings…"));
    }
    platform::forms::FormHost& host() { return *shell.settingsWindow->host(); }
    void settle() { shell.scene.world.runUntilIdle(); }

    /// A person clicks at a point of the settings window's content.
    void clickInWindow(platform::Point p) {
        const auto frame = shell.settingsWindow->window()->globalFrame();
        // A point below the visible content would click whatever lies behind the window. The
        // failed assertion leaves only this helper, not the test that called it.
        ASSERT_LT(p.y, frame.height() - platform::Window::titleBarHeight) << "inside the window";
        // Moves a point of the content to the screen: the window's corner is added, and the title
        // bar's height to y, because the content starts beneath it.
        shell.scene.world.input().click({frame.minX() + p.x, frame.minY() + platform::Window::titleBarHeight + p.y});
        settle();
    }
    // The layout rectangle for frameOf, placed at 0,0 so that the frames it yields can go straight
    // to clickInWindow.
    platform::Rect content() const {
        const auto size = shell.settingsWindow->window()->contentRect().size;
        return platform::Rect(0, 0, size.width, size.height);
    }
    /// A person clicks a tab's item in the tab bar.
    void clickTab(const std::string& title) {
        const auto view = testsupport::formView(*shell.settingsWindow->window());
        ASSERT_TRUE(view);
        ASSERT_TRUE(testsupport::clickTab(shell.scene.world, *view, title)) << title;
    }
    /// A person clicks the control with this title or label, in the view or in a sheet.
    void clickControl(const std::string& name) {
        const auto control = host().control(name);
        ASSERT_TRUE(control) << name;
        // The frame is looked up at the moment of the click, so a control that moved with a new
        // tab, a sheet or an added rule is still hit.
        const auto r = host().frameOf(*control, content());
        ASSERT_TRUE(r) << name;
        clickInWindow(r->center());
    }
    // Turns each character into the key and modifiers that type it and lets the world run once at
    // the end. The text must keep to characters that keyTyping has a key for.
    void type(std::string_view text) {
        for (const char c : text) {
            const auto key = platform::sim::console::keyTyping(c);
            shell.scene.world.input().pressKey(key->keyCode, key->flags);
        }
        settle();
    }
    void command(char letter) {
        // Takes only the key code of the letter; its own modifiers are replaced by command.
        shell.scene.world.input().pressKey(platform::sim::console::keyTyping(letter)->keyCode, command_);
        settle();
    }
    void press(std::uint16_t key) {
        shell.scene.world.input().pressKey(key);
        settle();
    }
    // "?" stands for a control that has no text at all, which keeps it apart from an empty field.
    std::string rulesField() { return host().control(kIdentifierField)->text().value_or("?"); }
    /// The stored record of a key, as the defaults database holds it.
    std::string storedRecord(std::string_view key) {
        const auto data = shell.scene.db->dataForKey(key);
        // A key without a record gives an empty string, so a search in it simply finds nothing.
        return data ? std::string(data->begin(), data->end()) : std::string();
    }

    // Has the trailing underscore because the method command() hides the imported modifier of that
    // name inside this class.
    static constexpr std::uint64_t command_ = platform::ModifierFlag::command;
    // Controls are found by title or label, so this must match the form's text exactly.
    static constexpr const char* kIdentifierField = "Bundle identifier, e.g. com.apple.Preview";
};

// Carries text by pasteboard within one field and then to a field on another tab, checking the
// stored settings along the way. Each copy or cut follows a select all, since without a selection
// there is nothing to take.
TEST_F(SettingsFieldsTest, CommandKeysCutCopyAndPasteBetweenTheSettingsWindowsTextFields) {
    auto& pasteboard = platform::Pasteboard::general();
    ASSERT_EQ(application.keyWindow(), shell.settingsWindow->window());
    clickTab("Rules");
    clickControl(kIdentifierField);
    ASSERT_TRUE(host().focusedField());
    type("org.example.Notes");
    command('a');
    command('c');
    EXPECT_EQ(pasteboard.string(), "org.example.Notes");
    press(51);  // delete: the selection goes
    EXPECT_EQ(rulesField(), "");
    command('v');
    EXPECT_EQ(rulesField(), "org.example.Notes");
    // Counted before Add, so the test does not depend on how many rules the program starts with.
    const auto rules = shell.scene.settings->appRules.get().size();
    clickControl("Add");
    ASSERT_EQ(shell.scene.settings->appRules.get().size(), rules + 1);
    EXPECT_EQ(shell.scene.settings->appRules.get().back().bundleID, "org.example.Notes");
    EXPECT_NE(storedRecord("appRules.v1").find("\"org.example.Notes\""), std::string::npos) << "stored as every setting is";

    // Cut here, paste into the custom width field of the Layout tab's sheet.
    clickControl(kIdentifierField);
    // The number is typed here only to be cut; it never becomes a rule, which the last expectation
    // of the test confirms.
    type("45");
    command('a');
    command('x');
    EXPECT_EQ(rulesField(), "");
    EXPECT_EQ(pasteboard.string(), "45");
    clickTab("Layout");
    clickControl("Add Custom Width…");
    clickControl("Width in percent");
    ASSERT_TRUE(host().focusedField());
    command('v');
    EXPECT_EQ(host().control("Width in percent")->text(), "45");
    press(36);  // return
    EXPECT_TRUE(host().sheets().empty());
    // The field takes percent and the setting holds a fraction, so the pasted 45 is stored as
    // 0.45.
    EXPECT_EQ(shell.scene.settings->customWidths.get(), std::vector<double>{0.45});
    EXPECT_EQ(shell.scene.settings->appRules.get().size(), rules + 1) << "the cut added no rule";
}

TEST_F(SettingsFieldsTest, CopyNeedsASelectionAndPasteKeepsTheFieldOneLine) {
    auto& pasteboard = platform::Pasteboard::general();
    // A known text on the pasteboard shows whether a refused copy left it alone.
    shell.scene.world.services().setPasteboardString(std::string("kept"));
    clickTab("Rules");
    const auto copyItem = application.mainMenu()->item("Copy", true);
    const int beeps = application.beepCount();
    command('c');
    EXPECT_EQ(pasteboard.string(), "kept") << "no field has the keyboard";
    EXPECT_FALSE(copyItem->isEnabled());
    // The key of a disabled item does nothing but beep once.
    EXPECT_EQ(application.beepCount(), beeps + 1);

    clickControl(kIdentifierField);
    type("org.example");
    command('c');
    EXPECT_EQ(pasteboard.string(), "kept") << "a caret selects nothing";
    EXPECT_FALSE(copyItem->isEnabled());

    // A paste of several lines is one line of blanks: the Add button refuses it.
    shell.scene.world.services().setPasteboardString(std::string("org.example.A\norg.example.B\n"));
    command('a');
    command('v');
    // Each line break turns into one blank, the last one too, so the two lines become one with a
    // trailing blank.
    EXPECT_EQ(rulesField(), "org.example.A org.example.B ");
    EXPECT_FALSE(host().control("Add")->isEnabled());

    // More than a field holds is refused whole, with a beep.
    shell.scene.world.services().setPasteboardString(std::string(platform::forms::FormHost::kLongestFieldText + 1, 'a'));
    // A fresh count, because the earlier command keys may have beeped already.
    const int before = application.beepCount();
    command('v');
    EXPECT_EQ(rulesField(), "org.example.A org.example.B ");
    EXPECT_EQ(application.beepCount(), before + 1);
}

// Checks that the keyboard goes from the settings window to the alert and back, and that the field
// keeps both its focus and its caret. "org." typed before the alert and "example" after it must
// join to "org.example".
TEST_F(SettingsFieldsTest, AfterTheAlertAMenuItemRaisedIsAnsweredTypingGoesOnIntoTheField) {
    clickTab("Rules");
    clickControl(kIdentifierField);
    type("org.");
    // Sliverine › Check for Updates… by pointer: the menu closes, and the answer is an alert that
    // takes the keys.
    const auto display = shell.scene.desktop.displays().front();
    // The titles are laid out in the menu bar's strip: the display's left and top edge, its full
    // width and the height of the menu bar.
    const auto titles = platform::Menu::mainMenuTitles(
        platform::Rect(display.frame.minX(), display.frame.minY(), display.frame.width(), display.menuBarHeight));
    ASSERT_FALSE(titles.empty());
    // The first title is the program's own menu, and the second part of the pair is the area it
    // takes on the screen.
    shell.scene.world.input().click(titles.front().second.center());
    settle();
    const auto menu = platform::Menu::openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(application.keyWindow(), shell.settingsWindow->window()) << "an open menu leaves the key window as it is";
    for (const auto& [item, row] : menu->itemRows())
        if (item->title() == "Check for Updates…") shell.scene.world.input().click(row.center());
    // The check needs simulated time to answer, and only then does the alert appear.
    shell.scene.world.advance(1.0);
    const auto alerts = platform::Alert::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(application.keyWindow(), alerts.front()->window());
    press(36);  // return: OK
    EXPECT_TRUE(platform::Alert::shownAlerts().empty());
    EXPECT_EQ(application.keyWindow(), shell.settingsWindow->window()) << "the window that was key before is key again";
    type("example");
    EXPECT_EQ(rulesField(), "org.example");
    // The command key passes through the menu to the key window, so this works only if the
    // settings window has become key again.
    command('w');
    EXPECT_FALSE(shell.settingsWindow->window()->isVisible()) << "the Close item reaches it";
}

}  // namespace
}  // namespace sliverine::test
