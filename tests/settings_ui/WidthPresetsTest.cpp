// The preset widths of the Layout tab: the tile grid and its drawing, the cycle sentence, and
// the custom-width sheet with what it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/RecordingContext.hpp"
#include "settings_ui/WidthTile.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Opens the Layout tab before each test. The helpers read back what the window shows, so the tests
// compare labels and texts instead of reaching into the tiles.
struct WidthPresets : SettingsWindowFixture {
    void SetUp() override { show(SettingsTab::layout); }

    // The defaulted comparison lets one EXPECT_EQ on a vector check label, selection and order of
    // the tiles together.
    struct TileState {
        std::string label;
        bool on;
        friend bool operator==(const TileState&, const TileState&) = default;
    };
    /// The tiles of the grid: each answers to "<percent> width".
    std::vector<TileState> tiles() {
        // Lets pending work finish, so a setting changed just before is already reflected in the
        // grid.
        world.runUntilIdle();
        std::vector<TileState> out;
        for (auto& c : host().controls(platform::forms::Kind::button)) {
            const std::string label = c.accessibilityLabel();
            // " width" has six characters, so the size test demands something in front of it, as
            // in "45% width". The empty title leaves out buttons that carry a visible title of
            // their own.
            if (label.size() > 6 && label.ends_with(" width") && c.title().empty()) out.push_back({label, c.isSelected()});
        }
        return out;
    }
    // Both forms of the sentence, with and without a key combination, contain this phrase. An
    // empty result means that no such sentence is shown.
    std::string cycleSentence() {
        for (const auto& t : host().texts()) {
            if (t.find("next width up") != std::string::npos) return t;
        }
        return {};
    }
    /// Both stored width lists, to show that nothing changed.
    using Stored = std::pair<std::optional<platform::Value>, std::optional<platform::Value>>;
    // Reads the storage and not the settings object. The optionals make an absent key differ from
    // a written one, so a key that was absent before has to stay absent.
    Stored storedWidths() const { return {stored("customWidths.v1"), stored("widthPresets")}; }
    // Finds whichever of the sheet's three messages is shown: two refusals and the neutral hint.
    // Any other wording gives an empty string and fails the comparison.
    std::string message() {
        for (const auto& t : host().texts()) {
            if (t == "Enter a whole number from 10 to 100." || t == "That width is already one of the choices." ||
                t == "Percent of the screen width, from 10 to 100.")
                return t;
        }
        return {};
    }
};

}  // namespace

TEST_F(WidthPresets, DefaultGridAndTheCycleSentenceFollowTheBindings) {
    // The five selected tiles, 25, 33, 50, 67 and 75 percent, are the steps ¼ ⅓ ½ ⅔ ¾ in the
    // sentence below, which then wraps round to ¼.
    EXPECT_EQ(tiles(), (std::vector<TileState>{{"25% width", true},
                                               {"33% width", true},
                                               {"40% width", false},
                                               {"50% width", true},
                                               {"60% width", false},
                                               {"67% width", true},
                                               {"75% width", true},
                                               {"100% width", false}}));
    const auto texts = host().texts();
    const auto forward = settings->bindings.get().at(Action::cycleWidth);
    ASSERT_FALSE(forward.empty());
    // Built from the current bindings, so other default keys do not break the test; the part about
    // going back is expected only if that action has a key.
    std::string expected = "Each press of " + forward.front().displayText() +
                           " makes the focused window the next width up: ¼ → ⅓ → ½ → ⅔ → ¾ → ¼ …";
    const auto back = settings->bindings.get().at(Action::cycleWidthBack);
    if (!back.empty()) expected += " " + back.front().displayText() + " goes back down.";
    EXPECT_EQ(cycleSentence(), expected);

    auto bindings = settings->bindings.get();
    // Only the forward action loses its keys. The sentence then names the shortcut by its title
    // and has no part about going back, whatever cycleWidthBack holds.
    bindings[Action::cycleWidth].clear();
    settings->bindings = bindings;
    world.runUntilIdle();
    EXPECT_EQ(cycleSentence(), "The “Cycle preset widths” shortcut makes the focused window the next width up: ¼ → ⅓ → ½ → ⅔ → ¾ → ¼ …");

    // A click deselects a width and clears nothing else; the only preset stays.
    ASSERT_TRUE(control("25% width")->press());
    EXPECT_FALSE(control("25% width")->isSelected());
    EXPECT_EQ(control("25% width")->help(), "Click to use this width");
    EXPECT_EQ(control("33% width")->help(), "Click to stop using this width");
    settings->widthPresets = std::vector<double>{0.5};
    // The press itself succeeds; it is the list of presets that keeps its last entry.
    ASSERT_TRUE(control("50% width")->press());
    EXPECT_EQ(settings->widthPresets.get(), std::vector<double>{0.5});
}

TEST_F(WidthPresets, AddingAndEditingACustomWidthMovesItsPresetAndTheNewWindowWidth) {
    ASSERT_TRUE(control("Add Custom Width…")->press());
    EXPECT_EQ(host().sheets(), std::vector<std::string>{"add"});
    EXPECT_EQ(message(), "Enter a whole number from 10 to 100.") << "an empty field is refused from the start";
    EXPECT_FALSE(control("Add")->isEnabled());
    ASSERT_TRUE(control("Width in percent")->type("45"));
    ASSERT_TRUE(host().pressReturn());
    EXPECT_TRUE(host().sheets().empty());
    EXPECT_EQ(settings->customWidths.get(), std::vector<double>{0.45});
    EXPECT_TRUE(settings->isPresetWidth(0.45));
    EXPECT_TRUE(control("45% width")->isSelected());
    EXPECT_TRUE(host().hasText("Custom width 45%"));

    // Makes the custom width the one for new windows too, so the edit from 45 to 55 has three
    // places to update: the custom widths, the presets and the new-window width.
    settings->newWindowWidth = 0.45;
    world.runUntilIdle();
    ASSERT_TRUE(control("45% width")->chooseContextMenuItem("Edit…"));
    // The sheet's identifier carries the stored fraction being edited, while the one for adding is
    // fixed.
    EXPECT_EQ(host().sheets(), std::vector<std::string>{"edit-0.45"});
    EXPECT_EQ(control("Width in percent")->text(), "45");
    EXPECT_TRUE(control("Save")->isEnabled()) << "the edited width does not count as taken";
    ASSERT_TRUE(control("Width in percent")->type("55"));
    ASSERT_TRUE(control("Save")->press());
    EXPECT_TRUE(host().sheets().empty());
    EXPECT_EQ(settings->customWidths.get(), std::vector<double>{0.55});
    EXPECT_TRUE(settings->isPresetWidth(0.55));
    EXPECT_FALSE(settings->isPresetWidth(0.45));
    EXPECT_EQ(settings->newWindowWidth.get(), 0.55);
    EXPECT_TRUE(host().hasText("Custom width 55%"));
    EXPECT_FALSE(control("45% width"));
}

// A custom width's tile by the console's lines alone: a right click, or a click with Control held,
// opens its context menu at the pointer, whose listed rows edit or delete the width.
TEST_F(WidthPresets, ACustomTilesContextMenuOpensByASecondaryClickAndEditsOrDeletes) {
    // Set directly and not through addCustomWidth, so the test does not assume whether the width
    // is also a preset; it reads that further down.
    settings->customWidths = std::vector<double>{0.45};
    world.runUntilIdle();
    consoleLine("key end");
    // The console's list of controls gives the line that clicks the tile. It is taken after the
    // End key and kept, because the test extends it with " right" and sends it again later.
    const std::string tile = listedClick(lineWith(consoleLine("controls"), "button \"45% width\""));
    ASSERT_FALSE(tile.empty());
    consoleLine(tile + " right");
    auto menu = consoleLine("menu");
    EXPECT_NE(lineWith(menu, "Edit…: click"), "");
    const std::string remove = listedClick(lineWith(menu, "Delete: click"));
    ASSERT_FALSE(remove.empty());
    consoleLine(remove);
    EXPECT_TRUE(settings->customWidths.get().empty());
    EXPECT_FALSE(control("45% width"));

    // The width back, its tile in the same place.
    settings->customWidths = std::vector<double>{0.45};
    world.runUntilIdle();
    // Remembered before the click: a plain press on the tile would toggle this state.
    const bool preset = settings->isPresetWidth(0.45);
    consoleLine("hold ctrl");
    consoleLine(tile);
    // Control must be up before the menu's row is clicked, so that the second click is an ordinary
    // one.
    consoleLine("release");
    consoleLine(listedClick(lineWith(consoleLine("menu"), "Edit…: click")));
    EXPECT_EQ(host().sheets(), std::vector<std::string>{"edit-0.45"});
    EXPECT_EQ(settings->isPresetWidth(0.45), preset) << "the Control-click does not also press the tile";
}

TEST_F(WidthPresets, TheSheetRefusesBadInputAndStoresNothing) {
    ASSERT_TRUE(control("Add Custom Width…")->press());
    // Taken before anything is typed, so the comparisons below cover the typing, the refused
    // Return and the closing with Escape.
    const Stored before = storedWidths();
    const char* range = "Enter a whole number from 10 to 100.";
    const char* taken = "That width is already one of the choices.";
    struct Case {
        const char* input;
        const char* message;
    };
    // 9 and 101 lie just outside the range and 45.5 is not whole. 50 and 33 already have tiles; 33
    // counts as taken although that tile stands for ⅓, so the comparison goes by whole percent.
    const Case refused[] = {{"", range},    {"9", range},       {"101", range}, {"abc", range},
                            {"45.5", range}, {"1234567", range}, {"50", taken},  {"33", taken}};
    for (const auto& c : refused) {
        ASSERT_TRUE(control("Width in percent")->type(c.input));
        EXPECT_EQ(message(), c.message) << "\"" << c.input << "\"";
        EXPECT_FALSE(control("Add")->isEnabled()) << c.input;
        // Return is refused as well as the button being disabled, so the keyboard cannot get round
        // the check, and the sheet stays open.
        EXPECT_FALSE(host().pressReturn()) << c.input;
        EXPECT_EQ(host().sheets().size(), 1u);
    }
    EXPECT_TRUE(storedWidths() == before);

    // A percent sign, surrounding space and full-width digits are all read as 45. Nothing is
    // submitted here, so the stored widths stay as they were.
    for (const char* accepted : {"45 %", " 45", "４５"}) {
        ASSERT_TRUE(control("Width in percent")->type(accepted));
        EXPECT_EQ(message(), "Percent of the screen width, from 10 to 100.") << accepted;
        EXPECT_TRUE(control("Add")->isEnabled()) << accepted;
    }

    // The stepper starts from 50 on a field it cannot read.
    ASSERT_TRUE(control("Width in percent")->type("abc"));
    ASSERT_TRUE(control("Width", 1)->increment());
    EXPECT_EQ(control("Width in percent")->text(), "51");
    // 51 would be an acceptable width, but Escape closes the sheet without storing it.
    ASSERT_TRUE(host().pressEscape());
    EXPECT_TRUE(host().sheets().empty());
    EXPECT_TRUE(storedWidths() == before);
}

TEST_F(WidthPresets, DeletingTheLastPresetIsRefusedWithItsMessage) {
    // Takes whole percent and answers with no value on success; the width is stored as the
    // fraction 0.45.
    ASSERT_TRUE(settings->addCustomWidth(45) == std::nullopt);
    settings->widthPresets = std::vector<double>{0.45};
    world.runUntilIdle();
    const Stored before = storedWidths();
    const char* refusal = "Keep at least one preset width: select another width before deleting this one.";
    ASSERT_TRUE(control("Delete")->press());
    EXPECT_TRUE(host().hasText(refusal));
    EXPECT_TRUE(storedWidths() == before);
    // Opening the editor keeps the message; a tile click clears it.
    ASSERT_TRUE(control("Edit…")->press());
    ASSERT_TRUE(host().pressEscape());
    EXPECT_TRUE(host().hasText(refusal));
    ASSERT_TRUE(control("50% width")->press());
    EXPECT_FALSE(host().hasText(refusal));
    // The click has made 0.5 a preset as well, so the same deletion now goes through and takes
    // 0.45 out of both lists.
    ASSERT_TRUE(control("Delete")->press());
    EXPECT_EQ(settings->customWidths.get(), std::vector<double>{});
    EXPECT_EQ(settings->widthPresets.get(), std::vector<double>{0.5});
}

TEST(WidthDrawing, TileBorderAndIconBar) {
    struct Case {
        bool on;
        bool custom;
        double lineWidth;
        std::vector<double> dash;
    };
    // Selection decides the line width and wins over the custom style: only a custom tile that is
    // not selected is dashed.
    const Case cases[] = {{true, true, 1.5, {}}, {false, true, 1, {3, 2}}, {false, false, 1, {}}, {true, false, 1.5, {}}};
    for (const auto& c : cases) {
        platform::RecordingContext rec;
        WidthTile{0.45, c.on, c.custom, {}, {}}.draw(rec, platform::Rect(0, 0, 100, 88));
        const auto strokes = rec.ops(platform::DrawOp::Kind::stroke);
        ASSERT_EQ(strokes.size(), 2u) << "the icon's outline, then the tile's border";
        EXPECT_EQ(strokes.back().style.lineWidth, c.lineWidth);
        EXPECT_EQ(strokes.back().style.dash, c.dash) << "on " << c.on << " custom " << c.custom;
        // A stroke is centred on its path, so the path is inset by half the line width to keep the
        // border inside the tile. At 1.5 the inset is 0.75 and the bounds are 98.5 by 86.5.
        EXPECT_EQ(strokes.back().deviceBounds(), platform::Rect(0, 0, 100, 88).insetBy(c.lineWidth / 2, c.lineWidth / 2));
        const auto texts = rec.texts();
        // The caption under the icon says "Custom" for a custom width and otherwise repeats the
        // percentage.
        EXPECT_EQ(texts, (std::vector<std::string>{"45%", c.custom ? "Custom" : "45%"}));
    }

    struct Bar {
        double fraction;
        double width;
    };
    // An inset of 3 on each side leaves 44 of the icon's 50 points and 26 of its 32 in height.
    // Half of 44 is 22; 0.01 would give 0.44 and is raised to the minimum of 3.
    for (const auto& b : {Bar{0.5, 22}, Bar{1.0, 44}, Bar{0.01, 3}}) {
        platform::RecordingContext rec;
        WidthIcon{b.fraction, true}.draw(rec, platform::Rect(10, 20, 50, 32));
        const auto fills = rec.ops(platform::DrawOp::Kind::fill);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].deviceBounds(), platform::Rect(13, 23, b.width, 26)) << b.fraction;
    }
    // The short label has "Full" for a width that rounds to 100 percent and shows a fraction's
    // glyph without the percentage.
    EXPECT_EQ(shortWidthLabel(0.996), "Full");
    EXPECT_EQ(shortWidthLabel(2.0 / 3.0), "⅔");
    EXPECT_EQ(shortWidthLabel(0.45), "45%");
}
