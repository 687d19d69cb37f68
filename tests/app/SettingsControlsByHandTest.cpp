// Every kind of control of the settings window worked by hand in the program's shell: the window
// opened from the status item's menu at its default size, each control clicked, dragged or chosen
// through the simulated desktop's pointer, the result stored in the defaults and taken up by the
// running window manager. The pop-up menus keep to the display wherever the window is dragged and
// scroll when they are taller, and the window takes the keys again after the colour panel closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ShellDesktop.hpp"
#include "app/MainMenu.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/ColorPanel.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "support/FormByHand.hpp"
#include "support/StripNotation.hpp"

namespace sliverine::test {
namespace {

namespace forms = platform::forms;
using platform::Point;

constexpr std::uint16_t kPageDownKey = 121, kPageUpKey = 116, kDeleteKey = 51, kReturnKey = 36, kEscapeKey = 53;
using platform::Rect;

class SettingsControlsByHand : public ::testing::Test {
protected:
    ShellDesktop shell;
    platform::sim::World& world = shell.scene.world;

    SettingsControlsByHand() {
        shell.launch();
        shell.scene.setStrip("[a*] [b]");
        EXPECT_TRUE(shell.scene.settle());
        shell.openMenu();
        EXPECT_TRUE(shell.clickRow("Settings…"));
    }
    ~SettingsControlsByHand() override { platform::ColorPanel::shared().close(); }

    std::shared_ptr<platform::FormView> view() const {
        return std::dynamic_pointer_cast<platform::FormView>(shell.settingsWindow->window()->contentView());
    }
    forms::FormHost& host() const { return *shell.settingsWindow->host(); }

    /// Where on screen a control takes a click at one of its places; none when it is not on
    /// screen.
    std::optional<Point> place(const platform::FormView& v, const std::string& name, const std::string& target = {},
                               int occurrence = 0) const {
        world.runUntilIdle();
        return testsupport::placeOnScreen(v, name, target, occurrence);
    }
    void click(Point p) { testsupport::clickAt(world, p); }
    /// Clicks a place of a control of the settings window, paging down to it when it is below
    /// the fold; fails when it is out of reach.
    void clickOn(const std::string& name, const std::string& target = {}, int occurrence = 0) {
        auto p = place(*view(), name, target, occurrence);
        for (int page = 0; !p && page < 10; ++page) {
            world.input().pressKey(kPageDownKey);
            p = place(*view(), name, target, occurrence);
        }
        ASSERT_TRUE(p) << name << " " << target << " is not on screen";
        click(*p);
    }
    void tab(const std::string& title) { ASSERT_TRUE(testsupport::clickTab(world, *view(), title)) << title; }
    /// Takes a slider's knob and drags it to a share of its track.
    void drag(const std::string& name, double share) {
        const auto control = host().control(name);
        ASSERT_TRUE(control) << name;
        const auto knob = place(*view(), name, "knob");
        ASSERT_TRUE(knob) << name << " is not on screen";
        const Rect track = view()->rectOnScreen(*view()->frameInView(*control));
        world.input().movePointer(*knob);
        world.input().mouseDown();
        world.runUntilIdle();
        const Point to{track.minX() + 9 + (track.width() - 18) * share, knob->y};
        world.input().movePointer(Point{(knob->x + to.x) / 2, to.y});
        world.input().movePointer(to);
        world.input().mouseUp();
        world.runUntilIdle();
    }
    /// Chooses a row of the open pop-up menu by its click.
    void chooseRow(const std::string& title) {
        const auto menu = platform::Menu::openMenu();
        ASSERT_TRUE(menu) << "no menu is open";
        for (const auto& [item, row] : menu->itemRows()) {
            if (!item->isSeparatorItem() && item->title() == title) {
                click(row.center());
                return;
            }
        }
        FAIL() << "the menu has no row " << title;
    }
    std::string stored(const std::string& key) const {
        if (auto data = shell.scene.db->dataForKey(key)) return std::string(data->begin(), data->end());
        if (!shell.scene.db->hasValue(key)) return "(none)";
        const auto v = shell.scene.db->objectForKey(key);
        if (!v) return "(none)";
        if (const auto* t = v->text()) return *t;
        if (auto b = v->boolValue()) return *b ? "true" : "false";
        if (auto d = v->numberValue()) return std::to_string(*d);
        return "?";
    }
    AppSettings& settings() const { return *shell.scene.settings; }

    void key(std::uint16_t code, std::uint64_t flags = 0) {
        world.input().pressKey(code, flags);
        world.runUntilIdle();
    }
    /// The display's visible frame, in global coordinates.
    Rect visibleFrame() const { return shell.scene.desktop.displays().front().visibleFrame; }
    /// The person takes the settings window by its title bar and drags it `dy` points down.
    void dragWindowBy(double dy) {
        const Rect frame = shell.settingsWindow->window()->globalFrame();
        const Point from{frame.midX(), frame.minY() + platform::Window::titleBarHeight / 2};
        world.input().movePointer(from);
        world.input().mouseDown();
        world.runUntilIdle();
        world.input().movePointer(Point{from.x, from.y + dy / 2});
        world.input().movePointer(Point{from.x, from.y + dy});
        world.input().mouseUp();
        world.runUntilIdle();
    }
    /// Scrolls the settings form by the wheel over the part of it on the display, `dy` points
    /// towards its end.
    void wheel(double dy) {
        const Rect frame = shell.settingsWindow->window()->globalFrame();
        const Rect content(frame.minX(), frame.minY() + platform::Window::titleBarHeight, frame.width(),
                           frame.height() - platform::Window::titleBarHeight);
        const Rect shown = content.intersection(visibleFrame());
        world.input().movePointer(shown.center());
        world.input().scroll({0, -dy});
        world.runUntilIdle();
    }
    /// The person scrolls the form until the control is in view and brings it near the top of the
    /// display (the window's title bar under the menu bar, the form scrolled to put the control
    /// just below the tab bar) or near its bottom edge (the window dragged down until the control's middle lies
    /// 12 points above it).
    void bringControlNear(const std::string& name, bool top) {
        wheel(-10000);
        for (int i = 0; i < 40 && !place(*view(), name); ++i) wheel(60);
        auto at = place(*view(), name);
        ASSERT_TRUE(at) << name << " never came into view";
        if (top) {
            dragWindowBy(visibleFrame().minY() - shell.settingsWindow->window()->globalFrame().minY());
            at = place(*view(), name);
            ASSERT_TRUE(at);
            // Just below the tab bar, which stays at the top of the window while the form scrolls:
            // still close enough to the top that the rows above a checked row would leave it.
            wheel(at->y - (visibleFrame().minY() + 120));
        } else {
            dragWindowBy(visibleFrame().maxY() - 12 - at->y);
        }
        ASSERT_TRUE(place(*view(), name)) << name << " left the window's view";
    }
    std::string highlighted() const {
        const auto menu = platform::Menu::openMenu();
        const auto item = menu ? menu->highlightedItem() : nullptr;
        return item ? item->title() : std::string();
    }
    /// What the open menu shows of its rows: their titles, and the arrows as "▲" and "▼".
    std::vector<std::string> shownRows() const {
        std::vector<std::string> out;
        const auto menu = platform::Menu::openMenu();
        if (!menu) return out;
        if (menu->scrollArrow(true)) out.emplace_back("▲");
        for (const auto& [item, row] : menu->itemRows()) out.push_back(item->isSeparatorItem() ? "-" : item->title());
        if (menu->scrollArrow(false)) out.emplace_back("▼");
        return out;
    }
    /// Every row the open menu lists lies within the display's visible frame, and so does the
    /// menu.
    void expectMenuOnTheDisplay() const {
        const auto menu = platform::Menu::openMenu();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(visibleFrame().contains(menu->frameOnScreen())) << menu->frameOnScreen().minY() << " " << menu->frameOnScreen().maxY();
        for (const auto& [item, row] : menu->itemRows())
            EXPECT_TRUE(visibleFrame().contains(row)) << item->title() << " at y " << row.minY() << " to " << row.maxY();
    }
};

TEST_F(SettingsControlsByHand, EveryKindOfControlTakesAPersonsClickAndTheProgramFollows) {
    const double leftOfB = shell.scene.frame(2).minX() - shell.scene.frame(1).maxX();
    const double heightBefore = shell.scene.frame(1).height();
    struct Row {
        const char* tab;
        const char* what;
        std::function<void()> byHand;
        std::function<void()> check;
    };
    const std::vector<Row> rows{
        {"General", "a switch: the dock",
         [&] { clickOn("Enable Wideloom Dock"); },
         [&] {
             EXPECT_NE(stored("wideloomDock.v1").find("\"enabled\":true"), std::string::npos) << stored("wideloomDock.v1");
             ASSERT_TRUE(shell.scene.settle());
             EXPECT_TRUE(shell.scene.manager->isDockActive());
             EXPECT_LT(shell.scene.frame(1).height(), heightBefore) << "the strip makes room for the dock";
         }},
        {"General", "a slider's knob dragged",
         [&] { drag("Animation speed", 0.9); },
         [&] {
             EXPECT_NEAR(settings().animationSpeed.get(), 2.8, 1e-9);
             EXPECT_EQ(stored("animationSpeed").substr(0, 3), "2.8");
         }},
        {"General", "a switch off disables its slider, which then ignores the pointer",
         [&] {
             clickOn("Animate scrolling and rearranging");
             drag("Animation speed", 0.1);
         },
         [&] {
             EXPECT_EQ(stored("animations"), "false");
             EXPECT_NEAR(settings().animationSpeed.get(), 2.8, 1e-9);
         }},
        {"General", "a pop-up picker's menu",
         [&] {
             const auto options = host().control("Window transfer target")->options();
             ASSERT_EQ(options.size(), 2u);
             clickOn("Window transfer target");
             chooseRow(options[1]);
         },
         [&] {
             EXPECT_EQ(settings().windowTransferDisplayID.get(), shell.scene.displayIDs().front());
             EXPECT_EQ(stored("windowTransferDisplayID.v1"), shell.scene.displayIDs().front());
         }},
        {"Appearance", "a segmented picker",
         [&] { clickOn("Appearance", "Dark"); },
         [&] {
             EXPECT_EQ(stored("appearance"), "dark");
             EXPECT_EQ(settings().appearance.get(), AppAppearance::dark);
         }},
        {"Appearance", "a switch enables a segmented picker",
         [&] {
             clickOn("Show a focus indicator");
             clickOn("Style", "Soft halo");
         },
         [&] {
             EXPECT_EQ(stored("showFocusBorder"), "true");
             EXPECT_EQ(stored("focusIndicatorStyle"), "halo");
         }},
        {"Appearance", "a colour well through the colour panel",
         [&] {
             clickOn("Custom color");
             auto& panel = platform::ColorPanel::shared();
             ASSERT_TRUE(panel.isVisible());
             const auto panelView = std::dynamic_pointer_cast<platform::FormView>(panel.window()->contentView());
             ASSERT_TRUE(panelView);
             const auto green = place(*panelView, "Green");
             ASSERT_TRUE(green);
             click(*green);
         },
         [&] {
             const auto color = settings().indicatorColor.get().customValue();
             ASSERT_TRUE(color) << stored("indicatorColor");
             EXPECT_NEAR(color->green, 0.78, 0.01);
             EXPECT_NE(stored("indicatorColor"), "accent");
             // Holding the custom colour, the well is ringed and keeps its label, by which it is found.
             const auto well = host().control("Custom color");
             ASSERT_TRUE(well) << "the well lost its label once it held the colour";
             EXPECT_TRUE(place(*view(), "Custom color"));
         }},
        {"Appearance", "a slider's track clicked",
         [&] {
             const auto control = host().control("Thickness");
             ASSERT_TRUE(control);
             const Rect track = view()->rectOnScreen(*view()->frameInView(*control));
             click(Point{track.minX() + 9 + (track.width() - 18) * (5.0 / 7.0), track.midY()});
         },
         [&] { EXPECT_EQ(settings().focusBorderWidth.get(), 6); }},
        {"Layout", "a gap slider: the strip lays out again",
         [&] { drag("Between windows", 1.0); },
         [&] {
             EXPECT_GT(settings().innerGap.get(), 8);
             EXPECT_NE(stored("innerGap"), "(none)");
             ASSERT_TRUE(shell.scene.settle());
             EXPECT_NEAR(shell.scene.frame(2).minX() - shell.scene.frame(1).maxX(), settings().innerGap.get(), 1) << leftOfB;
         }},
        {"Layout", "a stepper's upper half",
         [&] {
             clickOn("Top edge", "+", 1);
             clickOn("Top edge", "+", 1);
             clickOn("Top edge", "-", 1);
         },
         [&] {
             EXPECT_EQ(settings().reservedEdges.get().top, 1);
             EXPECT_NE(stored("reservedEdges.v1").find("\"top\":1"), std::string::npos) << stored("reservedEdges.v1");
         }},
        {"Gestures", "an inline-list picker's option",
         [&] { clickOn("When you let go", settings().swipeRelease.get() == SwipeRelease::snap ? "Stop where released" : "Snap to a window"); },
         [&] {
             EXPECT_EQ(settings().swipeRelease.get(), SwipeRelease::free);
             EXPECT_EQ(stored("swipeRelease"), "free");
         }},
        {"Rules", "a text field typed into and submitted by its button",
         [&] {
             clickOn("Bundle identifier, e.g. com.apple.Preview");
             ASSERT_TRUE(host().focusedField());
             testsupport::typeText(world, "org.example.Typed");
             EXPECT_EQ(host().control("Bundle identifier, e.g. com.apple.Preview")->text(), "org.example.Typed");
             clickOn("Add");
         },
         [&] {
             ASSERT_FALSE(settings().appRules.get().empty());
             EXPECT_EQ(settings().appRules.get().back().bundleID, "org.example.Typed");
             EXPECT_NE(stored("appRules.v1").find("org.example.Typed"), std::string::npos);
         }},
        {"Rules", "a menu button's pop-up menu",
         [&] {
             clickOn("Add a Running App");
             chooseRow("Alpha");
         },
         [&] {
             ASSERT_FALSE(settings().appRules.get().empty());
             EXPECT_EQ(settings().appRules.get().back().bundleID, "org.example.Alpha");
             EXPECT_NE(stored("appRules.v1").find("org.example.Alpha"), std::string::npos);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.tab) + ": " + row.what);
        tab(row.tab);
        row.byHand();
        row.check();
        EXPECT_FALSE(platform::Menu::openMenu());
    }
}

TEST_F(SettingsControlsByHand, PopUpMenusKeepToTheDisplayWhereverTheWindowIsDragged) {
    settings().workspacesEnabled = true;
    settings().workspaceCount = 9;
    struct Case {
        const char* picker;
        bool nearTop;
        const char* checked;
    };
    // The checked row opens over the picker: nine workspaces put eight rows above it, the
    // transfer target's display a row below it.
    const std::vector<Case> cases{{"Number of workspaces", true, "9"},
                                  {"Number of workspaces", false, "9"},
                                  {"Window transfer target", true, "Choose a display"},
                                  {"Window transfer target", false, "Choose a display"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picker) + (c.nearTop ? " near the top" : " near the bottom"));
        tab("General");
        bringControlNear(c.picker, c.nearTop);
        clickOn(c.picker);
        ASSERT_TRUE(platform::Menu::openMenu());
        expectMenuOnTheDisplay();
        EXPECT_EQ(highlighted(), c.checked);
        const auto rows = shownRows();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "▲") + std::count(rows.begin(), rows.end(), "▼"), 0) << "the menu fits";
        key(53);  // Escape
        EXPECT_FALSE(platform::Menu::openMenu());
    }
    EXPECT_EQ(settings().workspaceCount.get(), 9);
}

TEST_F(SettingsControlsByHand, AMenuTallerThanTheDisplayScrollsByItsArrowsTheWheelAndTheKeys) {
    // Forty-five applications run besides Alpha: "Add a Running App" lists them all.
    std::vector<std::string> names;
    for (int i = 1; i <= 45; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "App %02d", i);
        names.emplace_back(name);
        platform::sim::ApplicationSpec spec;
        spec.name = name;
        spec.bundleIdentifier = std::string("org.example.App") + std::to_string(i);
        ASSERT_TRUE(shell.scene.desktop.launch(spec));
    }
    world.runUntilIdle();
    std::vector<std::string> printed;
    platform::sim::console::Console::Options options;
    options.print = [&](std::string_view line) { printed.emplace_back(line); };
    const auto console = platform::sim::console::Console::create(world, std::move(options));
    const auto menuLines = [&] {
        printed.clear();
        console->run("menu");
        world.runUntilIdle();
        return printed;
    };
    const auto drawnTexts = [&] {
        platform::RecordingContext g;
        EXPECT_TRUE(platform::sim::ScreenImages::drawDisplay(world, shell.scene.desktop.displays().front().id, g));
        return g.texts();
    };
    const auto drawn = [&](const std::string& text) {
        const auto texts = drawnTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };

    tab("Rules");
    clickOn("Add a Running App");
    const auto menu = platform::Menu::openMenu();
    ASSERT_TRUE(menu);
    expectMenuOnTheDisplay();
    EXPECT_NEAR(menu->frameOnScreen().height(), visibleFrame().height(), 0.5) << "it fills the display's height";
    auto rows = shownRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "Alpha");
    EXPECT_EQ(rows.back(), "▼") << "more below, behind the arrow at its end";
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "App 45"), 0);
    EXPECT_FALSE(drawn("App 45")) << "the screen shows only what the menu shows";
    auto listed = menuLines();
    ASSERT_FALSE(listed.empty());
    EXPECT_NE(listed.back().find("▼ more below"), std::string::npos) << listed.back();
    for (const auto& line : listed) EXPECT_EQ(line.find("App 45"), std::string::npos) << line;

    // The pointer resting on the arrow scrolls the menu to its end, where the arrow goes.
    world.input().movePointer(menu->scrollArrow(false)->center());
    shell.scene.advance(0.1);
    EXPECT_GT(menu->scrollOffset(), 0);
    shell.scene.advance(3.0);
    rows = shownRows();
    EXPECT_EQ(rows.front(), "▲");
    EXPECT_EQ(rows.back(), "App 45");
    EXPECT_TRUE(drawn("App 45"));
    EXPECT_FALSE(drawn("Alpha"));
    expectMenuOnTheDisplay();

    // The wheel scrolls it back a little; the keys keep the highlight in view.
    world.input().movePointer(menu->frameOnScreen().center());
    world.input().scroll({0, 30});
    world.runUntilIdle();
    EXPECT_EQ(shownRows().back(), "▼");
    for (std::size_t i = 0; i < names.size(); ++i) key(126);  // Up, to the first row
    EXPECT_EQ(highlighted(), "Alpha");
    EXPECT_EQ(menu->scrollOffset(), 0);
    EXPECT_EQ(shownRows().front(), "Alpha");
    for (int i = 0; i < 44; ++i) key(125);  // Down, to App 44
    EXPECT_EQ(highlighted(), "App 44");
    rows = shownRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "App 44"), rows.end()) << "the highlighted row shows";
    expectMenuOnTheDisplay();
    key(36);  // Return
    EXPECT_FALSE(platform::Menu::openMenu());
    ASSERT_FALSE(settings().appRules.get().empty());
    EXPECT_EQ(settings().appRules.get().back().bundleID, "org.example.App44");

    // A row a click on the arrow brought into view is chosen by its click.
    clickOn("Add a Running App");
    ASSERT_TRUE(platform::Menu::openMenu());
    const auto arrow = platform::Menu::openMenu()->scrollArrow(false);
    ASSERT_TRUE(arrow);
    for (int i = 0; i < 10 && platform::Menu::openMenu()->scrollArrow(false); ++i) click(arrow->center());
    EXPECT_TRUE(platform::Menu::openMenu()) << "a click on an arrow scrolls and leaves the menu open";
    chooseRow("App 45");
    EXPECT_EQ(settings().appRules.get().back().bundleID, "org.example.App45");
}

TEST_F(SettingsControlsByHand, APressOnAPickerDraggedToARowAndReleasedThereChoosesIt) {
    const auto displayID = shell.scene.displayIDs().front();
    struct Case {
        const char* tab;
        const char* control;
        const char* row;
        std::function<bool()> chosen;
    };
    const std::vector<Case> cases{
        {"General", "Window transfer target", nullptr, [&] { return settings().windowTransferDisplayID.get() == displayID; }},
        {"Rules", "Add a Running App", "Alpha",
         [&] { return !settings().appRules.get().empty() && settings().appRules.get().back().bundleID == "org.example.Alpha"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        tab(c.tab);
        const std::string row = c.row ? c.row : host().control(c.control)->options().at(1);
        // A click without movement leaves the menu open.
        clickOn(c.control);
        ASSERT_TRUE(platform::Menu::openMenu());
        key(53);
        const auto at = place(*view(), c.control);
        ASSERT_TRUE(at);
        world.input().movePointer(*at);
        world.input().mouseDown();
        world.runUntilIdle();
        const auto menu = platform::Menu::openMenu();
        ASSERT_TRUE(menu) << "the press opens the menu";
        Rect target;
        for (const auto& [item, r] : menu->itemRows())
            if (item->title() == row) target = r;
        ASSERT_FALSE(target.isEmpty()) << row;
        world.input().movePointer(Point{at->x, (at->y + target.midY()) / 2});
        world.input().movePointer(target.center());
        world.runUntilIdle();
        EXPECT_EQ(highlighted(), row) << "the row under the dragged pointer is highlighted";
        world.input().mouseUp();
        world.runUntilIdle();
        EXPECT_FALSE(platform::Menu::openMenu()) << "the release on the row chooses it";
        EXPECT_TRUE(c.chosen());
    }
    // Dragged off the menu, the release closes it without a choice.
    tab("General");
    const auto at = place(*view(), "Window transfer target");
    ASSERT_TRUE(at);
    world.input().movePointer(*at);
    world.input().mouseDown();
    world.runUntilIdle();
    ASSERT_TRUE(platform::Menu::openMenu());
    world.input().movePointer(Point{at->x - 300, at->y});
    world.input().mouseUp();
    world.runUntilIdle();
    EXPECT_FALSE(platform::Menu::openMenu());
    EXPECT_EQ(settings().windowTransferDisplayID.get(), displayID);
}

TEST_F(SettingsControlsByHand, AfterTheColorPanelClosesTheSettingsWindowIsKeyAgainAndTakesTheKeys) {
    auto& application = platform::Application::shared();
    application.setMainMenu(buildMainMenu(shell.updates));
    const auto window = shell.settingsWindow->window();
    auto& panel = platform::ColorPanel::shared();
    const auto closeButton = [](const platform::Window& w) {
        const Rect r = *w.titleBarButtonFrame(platform::FramePart::closeButton);
        const Rect global = w.globalFrame();
        return Point{global.minX() + r.midX(), global.maxY() - r.midY()};
    };
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    const std::vector<Case> cases{
        {"Escape", [&] { key(53); }},
        {"its close button", [&] { click(closeButton(*panel.window())); }},
    };
    tab("Appearance");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        clickOn("Custom color");
        ASSERT_TRUE(panel.isVisible());
        ASSERT_EQ(application.keyWindow(), panel.window());
        c.close();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(application.keyWindow(), window) << "the window that was key before is key again";
        // Page Down scrolls its form, Home takes it back.
        key(121);
        EXPECT_GT(view()->scrollOffset(), 0);
        key(115);
        EXPECT_EQ(view()->scrollOffset(), 0);
    }
    key(13, platform::ModifierFlag::command);  // ⌘W
    EXPECT_FALSE(window->isVisible()) << "the Close item reaches the settings window";
}

// The custom width sheet by the keys and the pointer alone: its stepper lands in its range from a
// typed number outside it, and the field keeps the keyboard across a click on the stepper.
TEST_F(SettingsControlsByHand, TheCustomWidthSheetTakesTypingAroundItsStepperWhichStaysInRange) {
    tab("Layout");
    clickOn("Add Custom Width…");
    ASSERT_EQ(host().sheets().size(), 1u);
    clickOn("Width in percent");
    ASSERT_TRUE(host().focusedField());
    std::optional<forms::Control> stepper;
    for (const auto& c : host().frontControls()) {
        if (c.kind() == forms::Kind::stepper) stepper = c;
    }
    ASSERT_TRUE(stepper);
    const auto field = [&] { return host().control("Width in percent")->text().value_or("?"); };
    const auto step = [&](const char* half) {
        const auto at = testsupport::placeOnScreen(*view(), *stepper, half);
        ASSERT_TRUE(at) << half;
        click(*at);
    };
    const auto deleteBackward = [&](int times) {
        for (int i = 0; i < times; ++i) world.input().pressKey(kDeleteKey);
        world.runUntilIdle();
    };
    struct Case {
        const char* typed;
        const char* half;
        const char* stepped;
    };
    // Up from 148 and down from 150 both land on the range's end; 45 steps by one.
    const Case cases[] = {{"148", "+", "100"}, {"150", "-", "100"}, {"45", "+", "46"}, {"9", "-", "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.half);
        deleteBackward(static_cast<int>(field().size()));
        testsupport::typeText(world, c.typed);
        ASSERT_EQ(field(), c.typed);
        step(c.half);
        EXPECT_EQ(field(), c.stepped);
        EXPECT_TRUE(host().focusedField()) << "the field keeps the keyboard";
    }
    // Typing goes on into the field after the stepper's click: 10 becomes 12, which Return adds.
    deleteBackward(1);
    testsupport::typeText(world, "2");
    EXPECT_EQ(field(), "12");
    world.input().pressKey(kReturnKey);
    world.runUntilIdle();
    EXPECT_TRUE(host().sheets().empty());
    const auto custom = settings().customWidths.get();
    EXPECT_NE(std::find(custom.begin(), custom.end(), 0.12), custom.end());
    EXPECT_NE(stored("customWidths.v1"), "(none)");
}

// A bundle identifier longer than 255 bytes is refused beside the field; one stored already (by
// an older version or by hand) is shown cut within the window, its menu's rows too, and is removed
// by its button.
TEST_F(SettingsControlsByHand, AnOverLongBundleIdentifierIsRefusedAndAStoredOneIsCutAndRemovable) {
    tab("Rules");
    const std::string field = "Bundle identifier, e.g. com.apple.Preview";
    const std::string refusal = "A bundle identifier has at most 255 characters.";
    clickOn(field);
    testsupport::typeText(world, "org." + std::string(252, 'x'));
    EXPECT_TRUE(host().hasText(refusal));
    EXPECT_FALSE(host().control("Add")->isEnabled());
    const auto rules = settings().appRules.get().size();
    world.input().pressKey(kReturnKey);
    world.runUntilIdle();
    EXPECT_EQ(settings().appRules.get().size(), rules) << "Return adds nothing";
    world.input().pressKey(kDeleteKey);
    world.runUntilIdle();
    EXPECT_FALSE(host().hasText(refusal));
    clickOn("Add");
    ASSERT_EQ(settings().appRules.get().size(), rules + 1);
    EXPECT_EQ(settings().appRules.get().back().bundleID.size(), 255u);

    // A 4,096-byte identifier stored before the limit.
    const std::string huge = "org." + std::string(4092, 'y');
    settings().appRules = {AppRule::tiling(huge)};
    world.runUntilIdle();
    while (view()->scrollOffset() > 0) world.input().pressKey(kPageUpKey), world.runUntilIdle();
    const auto bounds = view()->bounds();
    for (const auto& c : host().controls()) {
        const auto r = view()->frameInView(c);
        if (!r || c.kind() == forms::Kind::tabView) continue;
        EXPECT_GE(r->minX(), bounds.minX()) << c.accessibilityLabel().substr(0, 40);
        EXPECT_LE(r->maxX(), bounds.maxX()) << c.accessibilityLabel().substr(0, 40);
    }
    ASSERT_TRUE(place(*view(), "Application")) << "the picker takes a click";
    clickOn("Application");
    const auto menu = platform::Menu::openMenu();
    ASSERT_TRUE(menu);
    const auto screen = platform::Screen::screens().at(0).frame;
    for (const auto& [item, row] : menu->itemRows()) {
        EXPECT_GE(row.minX(), screen.minX());
        EXPECT_LE(row.maxX(), screen.maxX());
        EXPECT_LT(item->title().size(), 400u);
        EXPECT_EQ(item->title().substr(item->title().size() - 3), "…");
    }
    world.input().pressKey(kEscapeKey);
    world.runUntilIdle();
    ASSERT_FALSE(platform::Menu::openMenu());
    clickOn("Remove rule");
    EXPECT_TRUE(settings().appRules.get().empty());
    EXPECT_EQ(stored("appRules.v1"), "[]");
}

}  // namespace
}  // namespace sliverine::test
