// The tutorial and the checklist as a person sees them: rendered to images in light and dark,
// and drawn in another language with every text translated.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "app/SetupChecks.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/Services.hpp"
#include "TutorialFixture.hpp"

namespace sliverine::test {
namespace {

// Sets the desktop up so that the checklist has something to say in each of its conditional texts,
// and collects the texts drawn, so that the same states can be walked through in two languages and
// compared.
struct Onboarding : TutorialFixture {
    void SetUp() override {
        // Every conditional text of the checklist: no permission, a download, two managers, a
        // display beside the managed one.
        platform::sim::DisplaySpec second;
        second.frame = {1512, 0, 1920, 1080};
        scene.desktop.addDisplay(second);
        // Naming only the first display leaves the second one unmanaged, which is the case its
        // text is about.
        scene.settings->managedDisplayIDs = std::vector<std::string>{scene.displayIDs().front()};
        scene.world.services().setMainBundlePath("/Users/me/Downloads/Sliverine.app");
        for (const char* id : {"com.MrKai77.Loop", "com.knollsoft.Rectangle"}) {
            platform::sim::ApplicationSpec a;
            a.bundleIdentifier = id;
            a.name = id;
            a.launchDuration = 0;
            // A fatal failure in SetUp keeps the test body from running, so no texts are compared
            // on a half-built desktop.
            ASSERT_TRUE(scene.desktop.launch(a));
        }
        scene.desktop.setTrusted(false);
        scene.settings->assignBinding(KeyCombo{96, 0}, Action::center);
    }
    // The language belongs to the process, not to the fixture; left as it was, it would carry over
    // to the next test.
    void TearDown() override { platform::setLanguage(std::string("en")); }

    std::vector<std::string> drawnTexts() {
        // Brings the form up to date before it is measured and drawn, so that the texts belong to
        // the present state.
        host().update();
        platform::RecordingContext g;
        const auto size = host().fittingSize(TutorialView::width);
        host().draw(g, platform::Rect(0, 0, size.width, size.height));
        return g.texts();
    }
    /// Every text of the checklist in all its states.
    std::vector<std::string> checklistTexts() {
        std::vector<std::string> out;
        // The checklist is built for both finger counts, since its texts can depend on the number.
        for (std::int64_t fingers : {3, 4}) {
            for (const auto& c : buildSetupChecks(*scene.settings, fingers)) {
                out.push_back(c.title);
                out.push_back(c.detail);
                if (c.fixTitle) out.push_back(*c.fixTitle);
            }
        }
        return out;
    }
    /// The tutorial in each of its states: fresh, not key, with the notice, each step done, all done.
    std::vector<std::vector<std::string>> everyState() {
        // The order of the entries is part of the result: EveryTextIsTranslated compares entry i
        // of one language with entry i of the other.
        std::vector<std::vector<std::string>> out;
        show();
        out.push_back(drawnTexts());
        // The title belongs to the window and not to the form drawn here, so it is added by hand
        // to the first state.
        out.back().push_back(tutorial->window()->title());
        practice().perform(Action::focusDown);
        out.push_back(drawnTexts());
        const auto a = scene.desktop.windows(scene.pid("Alpha")).front();
        // Clicking another application's window takes the keyboard from the tutorial, which is
        // then drawn as not key.
        scene.world.input().click({a.frame.midX(), a.frame.midY()});
        scene.world.runUntilIdle();
        out.push_back(drawnTexts());
        // The five steps are performed in one go and drawn once; the permission granted afterwards
        // gives the last state.
        for (Action a : {Action::focusLeft, Action::moveLeft, Action::widen, Action::fullWidth, Action::center}) practice().perform(a);
        out.push_back(drawnTexts());
        scene.desktop.setTrusted(true);
        scene.advance(1);
        out.push_back(drawnTexts());
        // Withdrawn again, so that a second call starts from the same conditions as the first.
        scene.desktop.setTrusted(false);
        return out;
    }
};

TEST_F(Onboarding, EveryTextIsTranslated) {
    const auto english = everyState();
    const auto englishChecks = checklistTexts();
    std::vector<std::string> missing;
    // Called with each text that has no catalogue entry. It writes to a local list, so it is
    // removed again before that list goes away.
    platform::setMissingTranslationObserver([&](std::string_view text) { missing.emplace_back(text); });
    platform::setLanguage(std::string("ko"));
    // The language is fixed for a run: a window made in it, as at the next start.
    tutorial->window()->orderOut();
    tutorial = TutorialWindowController::make(*scene.settings, scene.manager, settingsWindow);
    const auto korean = everyState();
    const auto koreanChecks = checklistTexts();
    platform::setMissingTranslationObserver(nullptr);
    EXPECT_TRUE(missing.empty()) << "no catalogue entry for \"" << (missing.empty() ? "" : missing.front()) << "\"";

    // Key combinations, names and paths read the same in every language.
    static const std::regex same(R"(^((⌃|⌥|⇧|⌘)+.*|F\d+|Sliverine|/Users/me/Downloads/Sliverine\.app|)$)");
    int compared = 0;
    for (std::size_t i = 0; i < english.size(); ++i) {
        for (const auto& text : korean[i]) {
            ++compared;
            // A text absent from the English state counts as translated. One drawn in both must
            // match the pattern: "F5" or "⌥⌘C" may stay as they are, a word such as "Center" may
            // not.
            if (std::find(english[i].begin(), english[i].end(), text) == english[i].end()) continue;
            EXPECT_TRUE(std::regex_match(text, same)) << "\"" << text << "\" is drawn in English";
        }
    }
    // Keeps the loop from passing with little or nothing drawn.
    EXPECT_GT(compared, 100);
    ASSERT_EQ(koreanChecks.size(), englishChecks.size());
    for (std::size_t i = 0; i < koreanChecks.size(); ++i) EXPECT_NE(koreanChecks[i], englishChecks[i]);
    // SetUp launches the two applications with their bundle identifiers as names, so the short
    // names joined here must come from the checklist itself.
    EXPECT_NE(std::find_if(koreanChecks.begin(), koreanChecks.end(),
                           [](const std::string& t) { return t.find("Loop, Rectangle") != std::string::npos; }),
              koreanChecks.end())
        << "the names stand in the translated sentence";
}

TEST_F(Onboarding, TutorialAndSetupTabRenderToImagesInLightAndDark) {
    namespace fs = std::filesystem;
    for (const char* language : {"en", "de"}) {
        platform::setLanguage(std::string(language));
        const fs::path dir = fs::path(SLIVERINE_TEST_IMAGE_DIR) / "onboarding" / language;
        fs::create_directories(dir);
        // Renders one form in both appearances and checks the files written. A failed ASSERT
        // leaves only this function, so the remaining pictures are still made.
        auto render = [&](const std::string& name, platform::forms::FormHost& h, double width) {
            for (auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
                h.setLook(platform::SystemLook{appearance, std::nullopt, false});
                const auto path = dir / (name + (appearance == platform::Appearance::light ? "-light.png" : "-dark.png"));
                // The height of 0 leaves it to the form to take what it needs; the check for more
                // than 500 below relies on that.
                ASSERT_TRUE(h.renderPng(path, platform::Size{width, 0}));
                const auto png = platform::summarizePng(path);
                ASSERT_TRUE(png) << path;
                EXPECT_EQ(png->width, static_cast<int>(width));
                EXPECT_GT(png->height, 500) << path;
                EXPECT_GT(png->distinctColors, 50) << path << ": text and cards were drawn";
                EXPECT_EQ(png->coverage, 1.0);
            }
        };
        // In the second round the window of the first language is still there and has to go before
        // the tutorial is shown anew.
        if (tutorial->window()) tutorial->window()->orderOut();
        show();
        render("tutorial-fresh", host(), TutorialView::width);
        const std::pair<const char*, Action> steps[] = {{"navigate", Action::focusRight}, {"move", Action::moveLeft},
                                                        {"resize", Action::widen},        {"fullWidth", Action::fullWidth},
                                                        {"center", Action::center}};
        // The steps add up: the picture after "resize" shows "navigate" and "move" done as well.
        for (const auto& [name, action] : steps) {
            practice().perform(action);
            scene.advance(1);  // the cards come to rest
            render(std::string("tutorial-after-") + name, host(), TutorialView::width);
        }
        practice().perform(Action::toggleFloat);
        render("tutorial-notice", host(), TutorialView::width);
        const auto a = scene.desktop.windows(scene.pid("Alpha")).front();
        scene.world.input().click({a.frame.midX(), a.frame.midY()});
        scene.world.runUntilIdle();
        ASSERT_FALSE(tutorial->window()->isKeyWindow());
        render("tutorial-not-key", host(), TutorialView::width);

        // Built anew in each round, so that the Setup tab gets its texts in that round's language.
        services->checksForThree = buildSetupChecks(*scene.settings, 3);
        services->checksForFour = buildSetupChecks(*scene.settings, 4);
        settingsWindow->show(SettingsTab::setup);
        scene.world.runUntilIdle();
        render("setup-tab", *settingsWindow->host(), settingsWindow->window()->contentRect().width());
        settingsWindow->window()->orderOut();
        scene.world.runUntilIdle();
    }
}

}  // namespace
}  // namespace sliverine::test
