// The main menu: its items with their keys and targets in the interface language, "Check for
// Updates…" following the updater, and the Edit commands reaching the key window's text.

#include <gtest/gtest.h>

#include "app/MainMenu.hpp"
#include "app/UpdateManager.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/input/Event.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"
#include "support/SimDesktop.hpp"

namespace sliverine::test {
namespace {

using platform::ModifierFlag::command;
using platform::ModifierFlag::shift;

struct MainMenuTest : ::testing::Test {
    platform::sim::World world;
    std::shared_ptr<UpdateManager> updates = std::make_shared<UpdateManager>();

    MainMenuTest() { testsupport::addDisplay(world.desktop(), {0, 0, 1440, 900}); }
    void TearDown() override {
        platform::setMissingTranslationObserver(nullptr);
        platform::setLanguage(std::string("en"));
    }
};

// Title, key, modifiers, editing action; separators as "-".
struct Row {
    std::string title;
    std::string key;
    std::uint64_t mask;
    std::string action;
    friend bool operator==(const Row&, const Row&) = default;
};
std::ostream& operator<<(std::ostream& out, const Row& r) { return out << r.title << " " << r.key << " " << r.mask << " " << r.action; }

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
    const std::vector<Case> cases = {
        {"en",
         {{"Check for Updates…", "", 0, ""}, {"-", "", 0, ""}, {"Quit Sliverine", "q", command, ""}},
         "Edit",
         {{"Undo", "z", command, "undo:"},
          {"Redo", "z", shift | command, "redo:"},
          {"-", "", 0, ""},
          {"Cut", "x", command, "cut:"},
          {"Copy", "c", command, "copy:"},
          {"Paste", "v", command, "paste:"},
          {"Select All", "a", command, "selectAll:"}}},
        {"de",
         {{"Nach Updates suchen …", "", 0, ""}, {"-", "", 0, ""}, {"Sliverine beenden", "q", command, ""}},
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
    platform::setMissingTranslationObserver([&](std::string_view english) { missing.emplace_back(english); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        platform::setLanguage(c.language);
        const auto menu = buildMainMenu(updates);
        EXPECT_TRUE(missing.empty()) << missing.front();
        EXPECT_EQ(menu->title(), "");
        ASSERT_EQ(menu->items().size(), 2u);
        const auto app = menu->items()[0];
        const auto edit = menu->items()[1];
        EXPECT_EQ(app->title(), "Sliverine") << "the product's name stands in every language";
        EXPECT_EQ(app->submenu()->title(), "Sliverine");
        EXPECT_EQ(edit->title(), c.edit);
        EXPECT_EQ(edit->submenu()->title(), c.edit);
        for (const auto& top : {app, edit}) {
            EXPECT_TRUE(top->keyEquivalent().empty());
            EXPECT_FALSE(top->hasAction());
        }
        EXPECT_EQ(rows(*app->submenu()), c.app);
        EXPECT_EQ(rows(*edit->submenu()), c.editRows);
    }
}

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
    bool acceptsFirstResponder() const override { return true; }
    bool respondsToAction(const std::string& action) const override { return action == "copy:" || action == "paste:"; }
    bool performAction(const std::string& action) override {
        performed.push_back(action);
        return true;
    }
    std::vector<std::string> performed;
};

TEST_F(MainMenuTest, CommandKeysInTheProgramsWindowEditItsTextAndQuit) {
    auto& application = platform::Application::shared();
    application.setMainMenu(buildMainMenu(updates));
    auto window = std::make_shared<platform::Window>(platform::Rect(200, 200, 400, 300), platform::StyleMask::titled);
    auto text = std::make_shared<TextView>(platform::Rect(0, 0, 400, 300));
    window->setContentView(text);
    application.activate();
    window->makeKeyAndOrderFront();
    window->makeFirstResponder(text);
    world.runUntilIdle();
    for (const std::uint16_t key : {8, 9, 7}) {  // c, v, x
        world.input().pressKey(key, command);
        world.runUntilIdle();
    }
    EXPECT_EQ(text->performed, (std::vector<std::string>{"copy:", "paste:"})) << "cut: finds no taker and is disabled";
    EXPECT_FALSE(application.isTerminated());
    world.input().pressKey(12, command);  // q
    world.runUntilIdle();
    EXPECT_TRUE(application.isTerminated()) << "the application asks its delegate, here none, and ends";
    window->orderOut();
}

}  // namespace
}  // namespace sliverine::test
