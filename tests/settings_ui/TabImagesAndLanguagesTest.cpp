// Each tab drawn as a person sees it: rendered to images in light and dark, and drawn in another
// language with every text translated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "settings/InterfaceLanguage.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "settings_ui/AppearanceTab.hpp"
#include "settings_ui/SettingsView.hpp"
#include "settings_ui/ShortcutsTab.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Pairs a tab with the word that names it in the image file names and in the failure messages.
struct TabCase {
    SettingsTab tab;
    const char* file;
};
// Two of the tests loop over this table, so a tab missing from it is neither compared nor
// rendered.
constexpr TabCase kTabs[] = {{SettingsTab::general, "general"},       {SettingsTab::gestures, "gestures"},
                             {SettingsTab::appearance, "appearance"}, {SettingsTab::setup, "setup"},
                             {SettingsTab::layout, "layout"},         {SettingsTab::shortcuts, "shortcuts"},
                             {SettingsTab::rules, "rules"}};

/// A desktop where every conditional text of the four tabs shows.
struct TabsShowingEverything : SettingsWindowFixture {
    // Prepares desktop, settings and service answers before a tab is first shown, so that the
    // first drawing already holds the conditional rows.
    void SetUp() override {
        platform::sim::DisplaySpec second;
        second.frame = {1512, 0, 1920, 1080};
        second.name = "Studio Display";
        desktop.addDisplay(second);
        ASSERT_TRUE(desktop.installApplication({"com.example.Mail", "Mail", "/Applications/Mail.app", {}, {}}));

        // The edits go to a local copy, and only the assignment at the end stores them, so the
        // setting changes once with all three fields. One favorite is the application installed
        // above; the other matches no installed application and is drawn by its raw identifier.
        auto dock = settings->wideloomDock.get();
        dock.enabled = true;
        dock.showFavorites = true;
        dock.favorites = {"com.example.Mail", "org.gone.Legacy"};
        settings->wideloomDock = dock;
        settings->enabled = false;  // the dock's own source and note show
        // This ID matches no display, which brings up "Selected display unavailable";
        // EveryTextIsTranslated looks for that text on the general tab.
        settings->windowTransferDisplayID = "no-longer-connected";
        settings->managedDisplayIDs = std::vector<std::string>{};
        // 0.42 is neither a width of the default grid nor the custom width of 45 added below.
        settings->newWindowWidth = 0.42;
        settings->carouselMode = true;
        settings->showFocusBorder = true;
        settings->language = std::string("ko");  // differs from the launch language: the restart row shows
        UpdateState updates;
        updates.isAvailable = true;
        updates.canCheckForUpdates = true;
        services->publishUpdates(updates);
        SetupCheck warning;
        warning.id = "ax";
        warning.title = "Accessibility";
        warning.detail = "Sliverine needs Accessibility.";
        warning.state = SetupCheck::State::warning;
        warning.fixTitle = "Open Settings";
        warning.fixURL = platform::Url{"x-apple.systempreferences:security"};
        // Both lists get the same pair, so the checks show whichever of the two is read.
        services->checksForFour = {warning, testsupport::checkWithLongFixTitle()};
        services->checksForThree = {warning, testsupport::checkWithLongFixTitle()};

        // The layout, shortcuts and rules tabs with their conditional rows.
        settings->addCustomWidth(45);
        AppRule mail = AppRule::tiling("com.example.Mail");
        mail.grouping = AppRule::Grouping::stack;
        mail.stackShare = 0.5;
        settings->appRules = std::vector<AppRule>{mail};
        // Reports the first combination of focusLeft as failed. at() and front() need focusLeft to
        // have at least one combination by default.
        shortcutStatus->failed.set({settings->bindings.get().at(Action::focusLeft).front()});
    }
    // The language outlives the fixture, and other tests compare with English literals, so English
    // is put back after each test.
    void TearDown() override { platform::setLanguage(std::string("en")); }

    /// The texts drawn for a tab in the current language.
    std::vector<std::string> drawnTexts(SettingsTab tab) {
        // The caller sets the language first; the tab is then shown and updated before drawing, so
        // the recorded texts belong to that language.
        show(tab);
        host().update();
        platform::RecordingContext rec;
        const double width = controller->window()->contentRect().width();
        // The width is the window's, but the height is what the content needs at that width, so
        // rows beyond the window's height are recorded too.
        host().draw(rec, platform::Rect(0, 0, width, host().fittingSize(width).height));
        return rec.texts();
    }

    /// Names, numbers and glyphs: texts that read the same in every language.
    bool sameInEveryLanguage(const std::string& text) const {
        // Takes figures with an optional unit: "50 ms" matches as digits and a space followed by
        // the unit, "½ (50%)" without one. An empty text matches as well, since both parts may be
        // absent.
        static const std::regex numbersAndGlyphs(R"(^[\d\s.,%×¼⅓⅖½⅗⅔¾()⌃⌥⇧⌘\-—]*(pt|ms)?$)");
        if (std::regex_match(text, numbersAndGlyphs)) return true;
        // Key combinations: modifier glyphs and a key's name.
        static const std::regex keyCombination(R"(^(⌃|⌥|⇧|⌘)+.*$)");
        if (std::regex_match(text, keyCombination)) return true;
        // Texts from the fixture's own data, such as the check's title and detail, reach the tab
        // as given and have no translation to compare. The set is built on each call because
        // services->version belongs to the current fixture. A sentence of the tabs themselves must
        // not be added, or its missing translation would pass unnoticed.
        std::set<std::string> names{"Sliverine", "Wideloom Dock", "Display", "Studio Display", "Mail", "org.gone.Legacy",
                                    "no-longer-connected", services->version, "Accessibility", "Sliverine needs Accessibility.",
                                    "Open Settings", "Mission Control shortcuts", "Control-Arrow keys switch Spaces.",
                                    "Open Keyboard Shortcuts in System Settings", "com.example.Mail", "Mail (com.example.Mail)", "OK"};
        // The language picker names each language in that language itself, "Deutsch" for instance,
        // so these names stay equal under any interface language.
        for (auto code : kInterfaceLanguages) names.insert(languageDisplayName(code));
        return names.count(text) > 0;
    }
};

}  // namespace

// Two checks complement each other. The observer catches texts that are looked up but have no
// entry; comparing the Japanese drawing with the English one catches texts that were never looked
// up at all.
TEST_F(TabsShowingEverything, EveryTextIsTranslated) {
    std::vector<std::string> missing;
    platform::setMissingTranslationObserver([&](std::string_view english) { missing.emplace_back(english); });
    platform::setLanguage(std::string("ja"));
    // A probe that must miss: without it, an empty list later on could just as well mean that the
    // observer never fires.
    platform::localized("A text no catalogue holds");
    ASSERT_EQ(missing, std::vector<std::string>{"A text no catalogue holds"}) << "the localization layer reports misses";
    missing.clear();
    int compared = 0;
    for (const auto& c : kTabs) {
        platform::setLanguage(std::string("en"));
        const auto english = drawnTexts(c.tab);
        // Only the general tab is really tested here, as the second operand is true for the
        // others. It confirms that the unknown display ID from SetUp had its effect.
        ASSERT_TRUE(std::find(english.begin(), english.end(), "Selected display unavailable") != english.end() ||
                    c.tab != SettingsTab::general);
        platform::setLanguage(std::string("ja"));
        const auto japanese = drawnTexts(c.tab);
        EXPECT_TRUE(missing.empty()) << c.file << ": no catalogue entry for \"" << (missing.empty() ? "" : missing.front()) << "\"";
        // Emptied for each tab, so a miss is reported under the tab that caused it.
        missing.clear();
        compared += static_cast<int>(japanese.size());
        for (const auto& text : japanese) {
            // Texts are matched by value, not by position. One that occurs nowhere in the English
            // drawing counts as translated; one that does must be a name, number or key
            // combination.
            if (std::find(english.begin(), english.end(), text) == english.end()) continue;
            EXPECT_TRUE(sameInEveryLanguage(text)) << c.file << ": \"" << text << "\" is drawn in English";
        }
    }
    platform::setMissingTranslationObserver(nullptr);
    // The loop above would also pass if the tabs drew nothing, so a minimum number of compared
    // texts is required.
    EXPECT_GT(compared, 100) << "the tabs drew their texts";
}

// Seven tabs in three languages and two looks give 42 images, which are also checked for size and
// content.
TEST_F(TabsShowingEverything, TabsRenderToImagesInLightAndDark) {
    // settings-window/<language>/<tab>-<look>.png, each at the width the window opens with in
    // that language.
    for (const char* language : {"en", "de", "ja"}) {
        platform::setLanguage(std::string(language));
        const std::filesystem::path dir = std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "settings-window" / language;
        std::filesystem::create_directories(dir);
        // The window may not exist before the first show(), and then the measured width counts
        // alone. Otherwise the larger of the two is taken. The language must be set before this
        // line, because the measured width depends on it.
        const double width = std::max(controller->window() ? controller->window()->contentRect().width() : 0.0,
                                      measureSettingsWindowSize().width);
        for (const auto& c : kTabs) {
            show(c.tab);
            for (auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
                host().setLook(platform::SystemLook{appearance, std::nullopt, false});
                const auto path = dir / (std::string(c.file) + (appearance == platform::Appearance::light ? "-light.png" : "-dark.png"));
                // A height of 0 leaves the height to the content; the check below expects at least
                // 600 from it.
                ASSERT_TRUE(host().renderPng(path, platform::Size{width, 0}));
                const auto png = platform::summarizePng(path);
                ASSERT_TRUE(png) << path;
                EXPECT_EQ(png->width, static_cast<int>(width));
                EXPECT_GE(png->height, 600) << "at least the window's height";
                EXPECT_GT(png->distinctColors, 50) << path << ": text and controls were drawn";
                EXPECT_EQ(png->coverage, 1.0);
            }
        }
    }
}

// Covers texts that appear only after an action, which drawing the tabs at rest does not reach.
// All steps share one window, so each sheet or alert is closed with Escape before the next step.
TEST_F(TabsShowingEverything, SheetsAlertsNoticesAndErrorLinesAreTranslated) {
    std::vector<std::string> missing;
    platform::setMissingTranslationObserver([&](std::string_view english) { missing.emplace_back(english); });
    platform::setLanguage(std::string("ja"));
    using platform::localized;
    // Tells only that the text is present and differs from English; texts without a catalogue
    // entry are left to the observer, checked at the end.
    auto translated = [](const std::string& shown, const std::string& english) {
        EXPECT_FALSE(shown.empty()) << english;
        EXPECT_NE(shown, english);
    };

    // The width editor with its error, and the refused deletion.
    show(SettingsTab::layout);
    // Controls are found by their label, which is translated too, so the lookup needs the
    // localized text.
    ASSERT_TRUE(control(localized("Add Custom Width…"))->press());
    const auto sheet = drawnTexts(SettingsTab::layout);
    // Finding the translation in the drawing is not enough, since an untranslated text would be
    // found as well; it must also differ from the English.
    for (const char* english : {"Add a custom width", "Enter a whole number from 10 to 100.", "Cancel", "Add"}) {
        EXPECT_NE(std::find(sheet.begin(), sheet.end(), localized(english)), sheet.end()) << english;
        translated(localized(english), english);
    }
    ASSERT_TRUE(host().pressEscape());
    // The custom width from SetUp, 45 percent, becomes the only preset, which is what makes its
    // deletion be refused.
    settings->widthPresets = std::vector<double>{0.45};
    ASSERT_TRUE(control(localized("Delete"))->press());
    translated(localized("Keep at least one preset width: select another width before deleting this one."),
               "Keep at least one preset width: select another width before deleting this one.");
    EXPECT_TRUE(host().hasText(localized("Keep at least one preset width: select another width before deleting this one.")));

    // The conflict alert, the refusal alert and the notice.
    show(SettingsTab::shortcuts);
    auto& recorder = controller->shortcutsTab()->recorder();
    // focusLeft owns this combination: committing it to focusRight raises the conflict alert, and
    // committing it to focusLeft again further down gives the notice instead.
    const KeyCombo held = settings->bindings.get().at(Action::focusLeft).back();
    recorder.setRecording(Action::focusRight);  // the hot keys are suspended while recording
    recorder.commitShortcut(held, Action::focusRight);
    recorder.setRecording(std::nullopt);
    world.runUntilIdle();
    auto alert = host().alert();
    ASSERT_TRUE(alert);
    translated(alert->title, held.displayText() + " is already in use");
    // "uses" is a word of the English message, so its absence shows a translated message without
    // spelling out the Japanese one.
    EXPECT_EQ(alert->message.find("uses"), std::string::npos);
    translated(alert->buttons.front(), "Use for “" + title(Action::focusRight) + "”");
    ASSERT_TRUE(host().pressEscape());
    // With the combination taken in the simulated registry, the recorder's attempt is refused. The
    // error number must still appear in the translated message.
    world.input().hotKeys().takeCombination(12, KeyCombo::controlMask | KeyCombo::optionMask);
    recorder.commitShortcut(KeyCombo{12, KeyCombo::controlMask | KeyCombo::optionMask}, Action::focusRight);
    world.runUntilIdle();
    alert = host().alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message.find("didn't accept"), std::string::npos);
    EXPECT_NE(alert->message.find("-9878"), std::string::npos);
    ASSERT_TRUE(host().pressEscape());
    recorder.commitShortcut(held, Action::focusLeft);
    world.runUntilIdle();
    ASSERT_TRUE(recorder.notice());
    EXPECT_EQ(recorder.notice()->find("already assigned"), std::string::npos);
    EXPECT_TRUE(host().hasText(*recorder.notice()));

    // The outcome of applying the rules.
    show(SettingsTab::rules);
    // The answer has to be in place before the press, as the outcome line follows from it.
    services->applyRulesAnswer = 2;
    ASSERT_TRUE(control(localized("Apply rules now"))->press());
    EXPECT_TRUE(host().hasText(localized("Rules assigned to eligible windows in the active Spaces.")));

    // Misses from all the steps above collect in one list, and the message names the first.
    EXPECT_TRUE(missing.empty()) << "no catalogue entry for \"" << (missing.empty() ? "" : missing.front()) << "\"";
    platform::setMissingTranslationObserver(nullptr);
}
