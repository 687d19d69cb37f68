/*
 * Exercises the editing of window widths in the settings: which widths are offered, and how
 * adding, replacing, removing and toggling keep the custom list and the preset list in step.
 * Widths are fractions of 1, while the editing calls take whole percentages. Two widths closer
 * than 0.005 count as the same, and this tolerance decides duplicates, lookups and removals alike.
 * Edits answer with an empty optional on success and with an error otherwise; the tests then read
 * both lists, and sometimes the new-window width, to see what moved along.
 */
#include "SettingsFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Gives each test its own started settings object, plus a shortcut for setting up the two lists.
class WidthEditing : public SettingsFixture {
protected:
    std::unique_ptr<AppSettings> s = start();

    // Assigns both lists directly, without the checks that the editing calls make. This is how a
    // test gets states such as two near-equal presets.
    void lists(std::vector<double> presets, std::vector<double> customs) {
        s->widthPresets = std::move(presets);
        s->customWidths = std::move(customs);
    }
};

}  // namespace

TEST_F(WidthEditing, AvailableWidthsAndTheAddCheck) {
    lists({0.5}, {});
    // The preset 0.5 is itself a built-in width, so it adds no entry.
    EXPECT_EQ(s->availableWidths(), std::vector<double>(kBuiltInWidths.begin(), kBuiltInWidths.end()));
    s->customWidths = {0.45, 0.15};
    // Custom widths are merged into the built-in ones in ascending order, not appended.
    EXPECT_EQ(s->availableWidths(), (std::vector<double>{0.15, 0.25, 1.0 / 3.0, 0.4, 0.45, 0.5, 0.6, 2.0 / 3.0, 0.75, 1.0}));

    struct Case {
        std::int64_t percentage;
        // The width being edited. It is left out of the duplicate check, so a width does not
        // collide with itself.
        std::optional<double> replacing;
        std::optional<WidthEditError> result;
    };
    // The custom widths are still 0.45 and 0.15 here. 33 % is 0.0033 away from 1/3 and collides,
    // while 34 % is 0.0067 away and passes. Replacing 0.452 finds 0.45 within the tolerance, but
    // 15 % still collides with the other custom width.
    const Case cases[] = {
        {33, std::nullopt, WidthEditError::duplicate},  // the same as 1/3
        {34, std::nullopt, std::nullopt},
        {9, std::nullopt, WidthEditError::outOfRange},
        {101, std::nullopt, WidthEditError::outOfRange},
        {10, std::nullopt, std::nullopt},
        {100, std::nullopt, WidthEditError::duplicate},
        {50, std::nullopt, WidthEditError::duplicate},
        {45, std::nullopt, WidthEditError::duplicate},
        {45, 0.45, std::nullopt},
        {45, 0.452, std::nullopt},
        {15, 0.45, WidthEditError::duplicate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s->canAddWidth(c.percentage, c.replacing), c.result) << c.percentage;
    EXPECT_TRUE(s->isCustomWidth(0.453));
    // 0.455 lies a full 0.005 from 0.45, and the tolerance has to be undercut, not just met.
    EXPECT_FALSE(s->isCustomWidth(0.455));
    EXPECT_TRUE(s->isPresetWidth(0.5049));
}

TEST_F(WidthEditing, AddingACustomWidthSelectsIt) {
    lists({0.5}, {});
    EXPECT_EQ(s->addCustomWidth(45), std::nullopt);
    EXPECT_EQ(s->customWidths.get(), std::vector<double>{0.45});
    // The new width goes into the presets at its sorted place, before 0.5.
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.45, 0.5}));
    EXPECT_EQ(db->objectForKey("customWidths.v1"), platform::Value(platform::ValueArray{platform::Value(0.45)}));

    lists({0.5}, {0.453});
    // 0.45 is 0.003 from the existing 0.453 and is refused; 0.46 is 0.007 away and is accepted.
    EXPECT_EQ(s->addCustomWidth(45), WidthEditError::duplicate);
    EXPECT_EQ(s->addCustomWidth(46), std::nullopt);
    EXPECT_EQ(s->customWidths.get(), (std::vector<double>{0.453, 0.46}));
    EXPECT_EQ(s->addCustomWidth(5), WidthEditError::outOfRange);

    // Already a preset (left there by an older version): only the custom list grows.
    lists({0.5, 0.7}, {});
    EXPECT_EQ(s->addCustomWidth(70), std::nullopt);
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.5, 0.7}));
}

TEST_F(WidthEditing, ReplacingACustomWidth) {
    lists({0.45, 0.5}, {0.15, 0.45});
    s->newWindowWidth = 0.45;
    // One replacement changes three settings, since 0.45 is a custom width, a preset and the
    // new-window width at once.
    EXPECT_EQ(s->replaceCustomWidth(0.45, 55), std::nullopt);
    EXPECT_EQ(s->customWidths.get(), (std::vector<double>{0.15, 0.55}));
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.5, 0.55}));
    EXPECT_EQ(s->newWindowWidth.get(), 0.55);

    // Not a preset: the presets are left alone, and so is an unrelated new-window width.
    lists({0.5}, {0.15, 0.55});
    s->newWindowWidth = 0.5;
    EXPECT_EQ(s->replaceCustomWidth(0.15, 12), std::nullopt);
    EXPECT_EQ(s->customWidths.get(), (std::vector<double>{0.12, 0.55}));
    EXPECT_EQ(s->widthPresets.get(), std::vector<double>{0.5});
    EXPECT_EQ(s->newWindowWidth.get(), 0.5);

    // The same percentage again is allowed for the width being replaced.
    EXPECT_EQ(s->replaceCustomWidth(0.55, 55), std::nullopt);
    // 12 % was taken by the replacement of 0.15 above.
    EXPECT_EQ(s->replaceCustomWidth(0.55, 12), WidthEditError::duplicate);
    EXPECT_EQ(s->replaceCustomWidth(0.3, 500), WidthEditError::notCustom);  // checked first
    EXPECT_EQ(s->replaceCustomWidth(0.55, 500), WidthEditError::outOfRange);
}

TEST_F(WidthEditing, RemovingACustomWidthNeverEmptiesThePresets) {
    lists({0.45}, {0.45});
    // A refusal leaves the lists as they were: the custom width stays too, not just the preset.
    EXPECT_EQ(s->removeCustomWidth(0.45), WidthEditError::lastPreset);
    EXPECT_EQ(s->customWidths.get(), std::vector<double>{0.45});

    // Near-duplicates of one width are the only presets: removing would leave none.
    lists({0.45, 0.452}, {0.45});
    EXPECT_EQ(s->removeCustomWidth(0.45), WidthEditError::lastPreset);
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.45, 0.452}));

    lists({0.45, 0.452, 0.5}, {0.15, 0.45});
    s->newWindowWidth = 0.45;
    // 0.451 removes the custom 0.45 and both presets within reach of it, 0.45 and 0.452. The
    // new-window width keeps its 0.45, unlike in a replacement, where it moves along.
    EXPECT_EQ(s->removeCustomWidth(0.451), std::nullopt);
    EXPECT_EQ(s->customWidths.get(), std::vector<double>{0.15});
    EXPECT_EQ(s->widthPresets.get(), std::vector<double>{0.5});
    EXPECT_EQ(s->newWindowWidth.get(), 0.45);

    int presetPublications = 0;
    // The publisher sends the current value on subscribing, and dropFirst discards that one, so
    // the counter sees later assignments. The subscription is held in a variable so that it lasts
    // through the test.
    auto sub = s->widthPresets.publisher().dropFirst().sink([&](const auto&) { ++presetPublications; });
    EXPECT_EQ(s->removeCustomWidth(0.15), std::nullopt);  // not a preset: presets still assigned
    EXPECT_EQ(presetPublications, 1);
    EXPECT_EQ(s->removeCustomWidth(0.15), WidthEditError::notCustom);
}

TEST_F(WidthEditing, TogglingPresets) {
    lists({0.5}, {});
    int published = 0;
    auto sub = s->widthPresets.publisher().dropFirst().sink([&](const auto&) { ++published; });
    // Switching off the sole preset is ignored and publishes nothing, which keeps the list from
    // becoming empty.
    s->togglePresetWidth(0.5);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(s->widthPresets.get(), std::vector<double>{0.5});
    s->togglePresetWidth(0.25);
    s->togglePresetWidth(0.75);
    s->togglePresetWidth(0.6);
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.25, 0.5, 0.6, 0.75}));
    // Matches 0.5 within the tolerance and so removes it, rather than adding a second, nearly
    // equal preset.
    s->togglePresetWidth(0.501);
    EXPECT_EQ(s->widthPresets.get(), (std::vector<double>{0.25, 0.6, 0.75}));
    // Three additions and one removal; the refused toggle at the start does not count.
    EXPECT_EQ(published, 4);
    // A second settings object reads the list back, which shows that the toggles were stored.
    EXPECT_EQ(start()->widthPresets.get(), (std::vector<double>{0.25, 0.6, 0.75}));
}
