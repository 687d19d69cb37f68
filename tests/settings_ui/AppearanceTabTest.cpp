/*
 * Drives the Appearance tab as a person would, through its named controls, and checks three
 * results: the live setting, the stored value and the drawing. For the drawing, the tab is
 * rendered into a recording context, whose fills and strokes are then searched by size, line width
 * or shadow. Settings assigned directly and settings changed through controls lead to the same
 * view, so tests use either to reach a state. Controls that are disabled must refuse a change and
 * leave the setting alone.
 */
#include <gtest/gtest.h>

#include "platform/graphics/RecordingContext.hpp"
#include "settings/InterfaceLanguage.hpp"
#include "settings/KeyCombo.hpp"
#include "settings_ui/AppearanceTab.hpp"
#include "settings_ui/FocusIndicatorPreview.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Opens the settings window on the Appearance tab before each test and adds helpers for finding
// things in its drawing.
struct AppearanceTabView : SettingsWindowFixture {
    void SetUp() override { show(SettingsTab::appearance); }

    /// The tab drawn as it is now.
    std::unique_ptr<platform::RecordingContext> drawn() {
        // Lets pending updates finish first; otherwise a setting changed just before might not
        // show in the drawing.
        world.runUntilIdle();
        auto rec = std::make_unique<platform::RecordingContext>();
        const double width = controller->window()->contentRect().width();
        // Draws at the tab's full fitting height, so rows that the window would have to scroll to
        // are recorded as well.
        host().draw(*rec, platform::Rect(0, 0, width, host().fittingSize(width).height));
        return rec;
    }
    /// The preview's sample card: the title bar text "Focused window" lies in it.
    static platform::Rect cardOf(const platform::RecordingContext& rec) {
        // The card is recognised by its exact size, and the first fill of that size counts.
        for (const auto& op : rec.ops(platform::DrawOp::Kind::fill)) {
            const auto b = op.deviceBounds();
            if (b.width() == FocusIndicatorPreview::cardSize.width && b.height() == FocusIndicatorPreview::cardSize.height) return b;
        }
        // An empty rectangle stands for a card that was not found, so a caller that relies on the
        // position should check the width.
        return {};
    }
};

}  // namespace

TEST_F(AppearanceTabView, TheIndicatorSwitchEnablesStyleAndThicknessButNotColor) {
    settings->showFocusBorder = true;
    settings->focusIndicatorStyle = FocusIndicatorStyle::halo;
    ASSERT_TRUE(control("Show a focus indicator")->setOn(false));
    EXPECT_EQ(stored("showFocusBorder"), platform::Value(false));
    EXPECT_FALSE(control("Style")->isEnabled());
    EXPECT_FALSE(control("Thickness")->isEnabled());
    EXPECT_TRUE(control("Blue")->isEnabled());
    EXPECT_TRUE(control("Custom color")->isEnabled());
    const auto thickness = settings->focusBorderWidth.get();
    // Picks a value that differs from the present one, 3 for 2 and otherwise 2, so an unchanged
    // setting proves that the disabled control refused it.
    EXPECT_FALSE(control("Thickness")->setValue(thickness == 2 ? 3 : 2));
    EXPECT_EQ(settings->focusBorderWidth.get(), thickness);

    // The bare card: no outline and no glow.
    auto rec = drawn();
    // A blur of 3 or more is taken as glow; at thickness 8 the halo's two shadows have 10 and
    // 3.333. Softer shadows are let through.
    for (const auto& op : rec->ops(platform::DrawOp::Kind::fill)) EXPECT_FALSE(op.shadow && op.shadow->blurRadius >= 3);
    const auto card = cardOf(*rec);
    for (const auto& op : rec->ops(platform::DrawOp::Kind::stroke)) {
        const auto b = op.deviceBounds();
        // A line counts as an outline if it passes the card on the left and the right by less than
        // 10 points. Strokes elsewhere in the tab do not match.
        const bool aroundCard = b.minX() < card.minX() && b.minX() > card.minX() - 10 && b.maxX() > card.maxX() &&
                                b.maxX() < card.maxX() + 10;
        EXPECT_FALSE(aroundCard) << "no line around the card";
    }

    ASSERT_TRUE(control("Show a focus indicator")->setOn(true));
    ASSERT_TRUE(control("Style")->select("Soft halo"));
    EXPECT_EQ(stored("focusIndicatorStyle"), platform::Value(std::string("halo")));
    // The slider goes in whole points: 5.4 is stored as 5.
    ASSERT_TRUE(control("Thickness")->setValue(5.4));
    EXPECT_EQ(stored("focusBorderWidth"), platform::Value(5.0));
    EXPECT_TRUE(host().hasText("5 pt"));
}

TEST_F(AppearanceTabView, PreviewDrawsTheRealIndicatorGeometryAtThicknessEight) {
    settings->showFocusBorder = true;
    settings->focusBorderWidth = 8;
    settings->indicatorColor = IndicatorColor::palette(IndicatorColor::Palette::red);
    settings->focusIndicatorStyle = FocusIndicatorStyle::halo;
    auto rec = drawn();
    const auto card = cardOf(*rec);
    ASSERT_EQ(card.width(), 180);
    std::vector<double> radii;
    for (const auto& op : rec->ops(platform::DrawOp::Kind::fill)) {
        // Keeps the fills that have the card's size and a shadow, which are the layers of the
        // halo.
        if (!op.shadow || op.path.bounds().size != FocusIndicatorPreview::cardSize) continue;
        radii.push_back(op.shadow->blurRadius);
        EXPECT_EQ(op.shadow->offset, (platform::Point{0, 0}));
    }
    ASSERT_EQ(radii.size(), 2u);
    // The order is that of drawing: the wide shadow comes first, then one with a third of its
    // radius.
    EXPECT_DOUBLE_EQ(radii[0], 10);
    EXPECT_NEAR(radii[1], 3.333, 1e-3);

    settings->focusIndicatorStyle = FocusIndicatorStyle::outline;
    // The position found in the first drawing is a copy and is still used below, so the change of
    // style must not move the card.
    rec = drawn();
    int outlines = 0;
    for (const auto& op : rec->ops(platform::DrawOp::Kind::stroke)) {
        // The thickness set above, 8, tells the outline from the other lines of the tab.
        if (op.style.lineWidth != 8) continue;
        ++outlines;
        // These bounds are those of the line's centre. With a centre 5 points out and a width of
        // 8, the line covers 1 to 9 points outside the card and leaves a gap of 1.
        const auto path = op.path.bounds();
        // The line's centre lies 5 points outside the card's edge.
        EXPECT_DOUBLE_EQ(card.minX() - path.minX(), 5);
        EXPECT_DOUBLE_EQ(path.maxY() - card.maxY(), 5);
        const auto red = systemColor(IndicatorColor::Palette::red);
        EXPECT_EQ(op.color, platform::Color::rgb(red.red, red.green, red.blue, red.alpha));
    }
    EXPECT_EQ(outlines, 1);
    for (const auto& op : rec->ops(platform::DrawOp::Kind::fill)) EXPECT_FALSE(op.shadow && op.shadow->blurRadius >= 3);
}

TEST_F(AppearanceTabView, SwatchesMarkTheSelectionAndTheWellTakesCustomColors) {
    ASSERT_TRUE(control("Red")->press());
    EXPECT_EQ(stored("indicatorColor"), platform::Value(std::string("red")));
    EXPECT_TRUE(control("Red")->isSelected());
    EXPECT_FALSE(control("System accent color")->isSelected());
    EXPECT_EQ(control("Red")->help(), "Red");
    const auto red = systemColor(IndicatorColor::Palette::red);
    EXPECT_EQ(control("Custom color")->color(), platform::Color::rgb(red.red, red.green, red.blue)) << "the well shows the selection";

    // A colour from the well is custom even when it equals a palette colour.
    ASSERT_TRUE(control("Custom color")->pickColor(platform::Color::rgb(red.red, red.green, red.blue)));
    EXPECT_TRUE(settings->indicatorColor.get().customValue());
    // Stored as hex text, not as the name "red": the colour keeps the form in which it was chosen.
    EXPECT_EQ(stored("indicatorColor"), platform::Value(IndicatorColor::customFrom(red).rawValue()));
    for (const char* name : {"System accent color", "Blue", "Purple", "Pink", "Red", "Orange", "Yellow", "Green", "Graphite"}) {
        EXPECT_FALSE(control(name)->isSelected()) << name;
    }
    // The ring now lies over the well: a 2-point circle 26 points across, less its line.
    auto hasRing = [&](double diameter) {
        auto rec = drawn();
        for (const auto& op : rec->ops(platform::DrawOp::Kind::stroke)) {
            if (op.style.lineWidth == 2 && std::abs(op.path.bounds().width() - (diameter - 2)) < 1e-9) return true;
        }
        return false;
    };
    EXPECT_TRUE(hasRing(26));
    // A ring of 24 belongs to a swatch and one of 26 to the well, so the two sizes tell which of
    // them is marked.
    EXPECT_FALSE(hasRing(24));
    ASSERT_TRUE(control("System accent color")->press());
    EXPECT_EQ(stored("indicatorColor"), platform::Value(std::string("accent")));
    EXPECT_FALSE(hasRing(26));
    EXPECT_TRUE(hasRing(24));
}

TEST_F(AppearanceTabView, MinimapToggleIsLockedWhileTheDockIsOn) {
    const bool minimap = settings->showMinimap;
    // The dock settings are one record: take a copy, change a field and assign the whole again.
    auto dock = settings->wideloomDock.get();
    dock.enabled = true;
    settings->wideloomDock = dock;
    world.runUntilIdle();
    EXPECT_FALSE(control("Show the strip minimap while scrolling")->isEnabled());
    // The toggle has to refuse the press, not just look disabled; the setting is compared with its
    // earlier value afterwards.
    EXPECT_FALSE(control("Show the strip minimap while scrolling")->toggle());
    EXPECT_EQ(settings->showMinimap.get(), minimap);

    ASSERT_TRUE(control("Dim windows behind the focused one")->setOn(false));
    EXPECT_FALSE(control("Dimming")->isEnabled());
    ASSERT_TRUE(control("Dim windows behind the focused one")->setOn(true));
    // The slider snaps to its steps: 0.42 becomes 0.4, and the label shows 40%.
    ASSERT_TRUE(control("Dimming")->setValue(0.42));
    EXPECT_NEAR(settings->dimAmount.get(), 0.4, 1e-9);
    EXPECT_TRUE(host().hasText("40%"));
}

TEST_F(AppearanceTabView, FooterQuotesTheFirstMinimapShortcutOnly) {
    // A tab object of its own, beside the one in the window, gives the footer text directly. It
    // reads the same settings, so new bindings take effect at the next call.
    auto tab = std::make_shared<sliverine::AppearanceTab>(*settings, *services);
    const std::string paragraph = tab->minimapFooterText();
    auto bindings = settings->bindings.get();
    bindings[Action::showMinimap] = {};
    settings->bindings = bindings;
    // Without a shortcut the footer ends before the sentence that starts with "Press".
    EXPECT_EQ(tab->minimapFooterText(), paragraph.substr(0, paragraph.find(" Press ")));
    EXPECT_TRUE(tab->minimapFooterText().ends_with("side of the screen."));

    // The two shortcuts share the key and differ in the modifiers, so their display texts differ
    // and the footer can be searched for each.
    const KeyCombo first{46, KeyCombo::controlMask | KeyCombo::optionMask};
    const KeyCombo second{46, KeyCombo::commandMask | KeyCombo::shiftMask};
    bindings[Action::showMinimap] = {first, second};
    settings->bindings = bindings;
    const std::string text = tab->minimapFooterText();
    EXPECT_TRUE(text.ends_with(" Press " + first.displayText() +
                               " to show the minimap any time, even with the option above off. It stays while you hold the "
                               "modifier keys or use it with the pointer."));
    EXPECT_EQ(text.find(second.displayText()), std::string::npos);
    world.runUntilIdle();
    EXPECT_TRUE(host().hasText(text));
}

TEST_F(AppearanceTabView, RestartRowFollowsTheChosenLanguageAgainstTheLaunchLanguage) {
    // The restart row depends on the launch language, so this test needs a start without a chosen
    // one.
    ASSERT_EQ(launchLanguage(), std::nullopt) << "the tests start with the system's language";
    auto language = control("Language");
    auto options = language->options();
    ASSERT_EQ(options.size(), 11u);
    EXPECT_EQ(options[0], "Same as macOS");
    EXPECT_EQ(options[1], "English");
    EXPECT_EQ(options[6], "Deutsch");
    EXPECT_FALSE(host().hasText("Restart Sliverine to use the new language."));

    ASSERT_TRUE(language->select("Deutsch"));
    EXPECT_EQ(stored("language"), platform::Value(std::string("de")));
    EXPECT_TRUE(host().hasText("Restart Sliverine to use the new language."));
    ASSERT_TRUE(control("Restart Now")->press());
    // The services of the fixture count the request, so the test run itself goes on.
    EXPECT_EQ(services->relaunchCalls, 1);

    ASSERT_TRUE(control("Language")->select("Same as macOS"));
    // Following the system is stored as no value at all. The choice then equals the launch
    // language again, and the restart row goes away.
    EXPECT_EQ(stored("language"), std::nullopt);
    EXPECT_FALSE(host().hasText("Restart Sliverine to use the new language."));
    EXPECT_FALSE(control("Restart Now"));
}

TEST_F(AppearanceTabView, AppearancePickerStoresItsRawText) {
    auto picker = control("Appearance");
    EXPECT_EQ(picker->options(), (std::vector<std::string>{"System", "Light", "Dark"}));
    ASSERT_TRUE(picker->select("Dark"));
    // The label shown is "Dark", but the stored text is the lower-case raw value.
    EXPECT_EQ(stored("appearance"), platform::Value(std::string("dark")));
}
