// Every kind of control of the settings window worked by hand in the program's shell: the window
// opened from the status item's menu at its default size, each control clicked, dragged or chosen
// through the simulated desktop's pointer, the result stored in the defaults and taken up by the
// running window manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ShellDesktop.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/ColorPanel.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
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
