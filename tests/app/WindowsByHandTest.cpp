// The program's windows as a person handles them, by the pointer and the keys alone: the title
// bar's close button and Command-W close the settings window (its recording's suspension ends)
// and the tutorial (counted as skipped); Escape dismisses sheets and alerts by their cancel
// button and never a plain window; alerts show their buttons' labels and take Return; the
// tutorial's height follows its content, so its bottom row is never cut.

#include <gtest/gtest.h>

#include "app/MainMenu.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Screen.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "settings_ui/ShortcutRecorder.hpp"
#include "settings_ui/ShortcutsTab.hpp"
#include "ShellDesktop.hpp"
#include "support/WindowImages.hpp"
#include "TutorialFixture.hpp"
#include "support/FormByHand.hpp"

namespace sliverine::test {
namespace {

constexpr std::uint16_t kWKey = 13, kEscapeKey = 53, kReturnKey = 36, kDownKey = 125, kEndKey = 119;

// Two routes to one result: the button acts on the window itself, Command-W goes through the main
// menu's Close item, so it needs a main menu and a key window.
enum class Closing { closeButton, commandW };

/// A person's hand on one of the program's windows.
struct Hand {
    // Only a reference: the world belongs to the scene, which has to outlive the hand.
    platform::sim::World& world;

    // Null when the content view is not a form view. The helpers below use the result unchecked,
    // so they are for windows that hold a form.
    std::shared_ptr<platform::FormView> view(const platform::Window& w) const {
        return std::dynamic_pointer_cast<platform::FormView>(w.contentView());
    }
    /// A point of a window's content view (top-left origin) on the screen.
    platform::Point onScreen(const platform::Window& w, platform::Point p) const { return testsupport::onScreen(*view(w), p); }
    // Handles whatever the press sets off before returning, so a test can read the outcome on its
    // next line.
    void key(std::uint16_t code, std::uint64_t flags = 0) {
        world.input().pressKey(code, flags);
        world.runUntilIdle();
    }
    // Returns nothing because ASSERT_TRUE leaves the function by a plain return. A failure in here
    // ends only the helper, not the test that called it.
    void clickTitleBarButton(const platform::Window& w, platform::FramePart button) {
        const auto r = w.titleBarButtonFrame(button);
        ASSERT_TRUE(r);
        const auto g = w.globalFrame();
        // The button's frame counts upwards from the window's bottom edge, the pointer's position
        // downwards from the top of the screen, so y is turned over. With the window's top at 100,
        // a height of 500 and the button's middle at 486, the click lands at 100 + 500 - 486 =
        // 114, 14 points below the top edge.
        world.input().click({g.minX() + r->midX(), g.minY() + g.height() - r->midY()});
        world.runUntilIdle();
    }
    void close(const platform::Window& w, Closing how) {
        if (how == Closing::closeButton) clickTitleBarButton(w, platform::FramePart::closeButton);
        else key(kWKey, platform::ModifierFlag::command);
    }
    /// Clicks the control with this title or label where the window draws it.
    void clickControl(const platform::Window& w, const std::string& name) {
        // The control is looked up in the form, but the click goes to its place on screen, so a
        // control that is covered or misplaced does not react as it would if it were pressed
        // directly.
        const auto v = view(w);
        const auto control = v->host()->control(name);
        ASSERT_TRUE(control) << name;
        const auto r = v->frameInView(*control);
        ASSERT_TRUE(r) << name;
        // The helper does not scroll. A control below the visible part would be clicked outside
        // the view, so the test stops here instead.
        ASSERT_LE(r->maxY(), v->bounds().maxY()) << name << " is in view";
        world.input().click(onScreen(w, r->center()));
        world.runUntilIdle();
    }
    void clickTab(const platform::Window& w, const std::string& title) {
        ASSERT_TRUE(testsupport::clickTab(world, *view(w), title)) << title;
    }
};

// The settings window opened from the status menu, with the program's main menu.
struct SettingsWindowByHand : ::testing::Test {
    // Declared before the hand, which binds to the world inside it: members are built in the order
    // of their declaration.
    ShellDesktop shell;
    Hand hand{shell.scene.world};

    SettingsWindowByHand() {
        shell.launch();
        // Command-W is a shortcut of this menu. Without the menu the key would have nothing to
        // trigger.
        platform::Application::shared().setMainMenu(buildMainMenu(shell.updates));
    }
    // Opens the window as a person does, through the status menu, and can be used again: a later
    // call brings back the window that was closed or miniaturized.
    platform::Window& open() {
        shell.openMenu();
        EXPECT_TRUE(shell.clickRow("Settings…"));
        return *shell.settingsWindow->window();
    }
    // The number of registered hot keys serves as the sign of a suspension: it is 0 while one
    // lasts and returns to its old value afterwards.
    std::size_t hotKeys() { return shell.scene.world.input().hotKeys().registrations().size(); }
};

TEST_F(SettingsWindowByHand, TheCloseButtonClosesItAndEndsARecording) {
    auto& window = open();
    ASSERT_TRUE(window.isKeyWindow());
    hand.clickTab(window, "Shortcuts");
    // Taken before the recording. Comparing with it later shows that the full set came back and
    // not just some of the keys.
    const auto registered = hotKeys();
    ASSERT_GT(registered, 0u);
    hand.clickControl(window, "Record a shortcut for “" + title(Action::focusLeft) + "”");
    ASSERT_TRUE(shell.settingsWindow->shortcutsTab()->recorder().recording());
    ASSERT_EQ(hotKeys(), 0u) << "recording suspends the hot keys";

    hand.close(window, Closing::closeButton);
    EXPECT_FALSE(window.isVisible());
    // The window was closed in the middle of a recording, with no key pressed and no cancel. A
    // recording left running would keep the hot keys away with no window to end it from.
    EXPECT_FALSE(shell.settingsWindow->shortcutsTab()->recorder().recording());
    EXPECT_EQ(hotKeys(), registered) << "the window's delegate ended the suspension";
}

TEST_F(SettingsWindowByHand, CommandWClosesTheKeyWindowAndNothingWithoutOne) {
    auto& window = open();
    hand.close(window, Closing::commandW);
    EXPECT_FALSE(window.isVisible());
    // With no window of the program's key, the Close item is disabled: Command-W only beeps.
    const int beeps = platform::Application::shared().beepCount();
    // The same key as before, now with no key window. The counter goes up by exactly one, so the
    // press was refused once and not silently lost.
    hand.key(kWKey, platform::ModifierFlag::command);
    EXPECT_EQ(platform::Application::shared().beepCount(), beeps + 1);
}

TEST_F(SettingsWindowByHand, EscapeDismissesASheetButNeverThePlainWindow) {
    auto& window = open();
    hand.key(kEscapeKey);
    EXPECT_TRUE(window.isVisible()) << "a plain window stays";
    hand.clickTab(window, "Layout");
    // Scrolls to the bottom first. With the form at 0 from the start, the return to the old offset
    // at the end would prove nothing.
    hand.key(kEndKey);
    const auto v = hand.view(window);
    const double scrolled = v->scrollOffset();
    ASSERT_GT(scrolled, 0);
    hand.clickControl(window, "Add Custom Width…");
    ASSERT_EQ(v->host()->sheets().size(), 1u);
    // The form has to go to the top because the sheet is placed there: from further down, its
    // buttons could lie outside the visible part.
    EXPECT_EQ(v->scrollOffset(), 0) << "the sheet hangs from the top of the form";
    const auto cancel = v->host()->control("Cancel");
    ASSERT_TRUE(cancel);
    const auto r = v->frameInView(*cancel);
    ASSERT_TRUE(r);
    EXPECT_TRUE(v->bounds().contains(r->center())) << "the sheet's buttons are in view";
    // The same key that left the plain window alone above now finds a cancel button, the sheet's,
    // and presses it. Only the sheet goes.
    hand.key(kEscapeKey);
    EXPECT_TRUE(v->host()->sheets().empty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(v->scrollOffset(), scrolled) << "the form is back where it was";
}

TEST_F(SettingsWindowByHand, MiniaturizeAndZoomByTheirButtons) {
    auto& window = open();
    const auto frame = window.frame();
    hand.clickTitleBarButton(window, platform::FramePart::zoomButton);
    const auto screen = platform::Screen::primary();
    ASSERT_TRUE(screen);
    // Zooming fills the visible frame, not the whole screen, so the menu bar and the Dock stay
    // free.
    EXPECT_EQ(window.frame(), screen->visibleFrame);
    hand.clickTitleBarButton(window, platform::FramePart::zoomButton);
    // The button toggles, which needs the frame from before the first zoom to be remembered: the
    // second click must give exactly that one back.
    EXPECT_EQ(window.frame(), frame) << "zoomed back";
    hand.clickTitleBarButton(window, platform::FramePart::miniaturizeButton);
    EXPECT_TRUE(window.isMiniaturized());
    EXPECT_FALSE(window.isVisible());
    // Opening through the menu must also undo the miniaturizing, and at the old place and size,
    // although the frame was zoomed in between.
    open();
    EXPECT_FALSE(window.isMiniaturized());
    EXPECT_EQ(window.frame(), frame);
}

TEST_F(SettingsWindowByHand, AlertsShowTheirButtonsLabelledAndTakeReturnAndEscape) {
    // The update alert, after "Check for Updates…" in the status menu.
    shell.openMenu();
    ASSERT_TRUE(shell.clickRow("Check for Updates…"));
    // The check takes its time in the simulated updater, and the alert comes only with its result.
    shell.scene.world.advance(1);
    auto alerts = platform::Alert::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    auto window = alerts.front()->window();
    ASSERT_TRUE(window->isKeyWindow());
    platform::RecordingContext g;
    window->render(g, platform::Rect({0, 0}, window->frame().size));
    // The texts actually drawn, not the buttons' properties: a button could hold its title and
    // still be painted without it.
    const auto texts = g.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), platform::localized("OK")), texts.end()) << "the button's label is drawn";
    testsupport::writeWindowImages(*window, "update-alert");
    hand.key(kReturnKey);
    EXPECT_TRUE(platform::Alert::shownAlerts().empty());
    EXPECT_FALSE(window->isVisible());

    // A confirmation with a default and a cancel button: Escape presses Cancel (by its role),
    // Return the default.
    for (const std::uint16_t key : {kEscapeKey, kReturnKey}) {
        auto alert = platform::Alert::make();
        alert->messageText = "Delete the rule?";
        alert->addButton("Delete");
        alert->addButton("Cancel", platform::Alert::ButtonRole::cancel);
        // Stays 0 as long as no button has answered. The callback writes to this local by
        // reference, so the alert has to be answered within the same round of the loop.
        int response = 0;
        alert->show([&](int r) { response = r; });
        shell.scene.world.runUntilIdle();
        platform::RecordingContext drawn;
        alert->window()->render(drawn, platform::Rect({0, 0}, alert->window()->frame().size));
        const auto labels = drawn.texts();
        for (const char* label : {"Delete", "Cancel"}) EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
        hand.key(key);
        // The return codes follow the order in which the buttons were added: Delete is the first,
        // Cancel the second. Escape finds Cancel by its role, not by its place.
        EXPECT_EQ(response, key == kEscapeKey ? platform::alertSecondButtonReturn : platform::alertFirstButtonReturn);
    }
}

// The tutorial with the program's main menu.
struct TutorialByHand : TutorialFixture {
    // The scene belongs to the base class and is therefore complete before this member binds to
    // its world.
    Hand hand{scene.world};
    TutorialByHand() { platform::Application::shared().setMainMenu(buildMainMenu(std::make_shared<UpdateManager>())); }
    // The language holds for the whole process. Without the reset, a later test that looks for
    // "Done" would search among Japanese titles.
    void TearDown() override { platform::setLanguage(std::string("en")); }
};

TEST_F(TutorialByHand, ClosingItByItsButtonOrCommandWCountsAsSkipped) {
    for (const Closing how : {Closing::closeButton, Closing::commandW}) {
        SCOPED_TRACE(how == Closing::closeButton ? "close button" : "Command-W");
        // Set anew for each way of closing: the first round leaves skipped behind, and the second
        // would then pass without storing anything.
        scene.settings->tutorialState = TutorialState::pending;
        show();
        ASSERT_TRUE(tutorial->window()->isKeyWindow());
        ASSERT_TRUE(scene.world.input().hotKeys().registrations().empty()) << "practising";
        hand.close(*tutorial->window(), how);
        EXPECT_FALSE(tutorial->window()->isVisible());
        EXPECT_EQ(tutorialState(), "skipped");
        EXPECT_FALSE(scene.manager->isPracticing);
        // The hot keys reach the real strip again at once.
        press(124, kCtrlOpt);
        scene.settle();
        // One press moved the real focus to c. In the practice it would have moved only the sample
        // windows, so the strip proves where the key went.
        EXPECT_EQ(stripText(), "[a] [b] [c*]");
        // Takes the focus back, so that the second round starts from the same strip and expects
        // the same text.
        press(123, kCtrlOpt);
        scene.settle();
    }
}

TEST_F(TutorialByHand, ItsBottomRowIsNeverCutOnceTheNoticeShows) {
    for (const char* language : {"en", "de", "fr", "ja"}) {
        SCOPED_TRACE(language);
        platform::setLanguage(std::string(language));
        // A controller of its own for each language, made after the language is set, so the
        // window's texts and height come from that language.
        auto controller = TutorialWindowController::make(*scene.settings, scene.manager, settingsWindow);
        controller->show();
        scene.world.runUntilIdle();
        auto& window = *controller->window();
        const double before = window.contentRect().height();
        hand.key(kDownKey, kCtrlOpt);  // focus down: not part of the practice
        ASSERT_TRUE(controller->practice()->notice.get());
        const auto v = hand.view(window);
        EXPECT_GT(window.contentRect().height(), before) << "the window grew with the notice";
        // Nothing left to scroll means that the window grew by as much as the notice needs.
        // Growing a little would satisfy the check above but not this one.
        EXPECT_EQ(v->maxScrollOffset(), 0) << "the whole view shows";
        for (const char* button : {"Skip Tutorial", "Done"}) {
            const auto control = v->host()->control(platform::localized(button));
            ASSERT_TRUE(control) << button;
            const auto r = v->frameInView(*control);
            ASSERT_TRUE(r) << button;
            EXPECT_LE(r->maxY(), v->bounds().maxY()) << button << " is not cut";
        }
        testsupport::writeWindowImages(window, std::string("tutorial-notice-") + language);
        // Takes the window off the screen before the next language's controller shows its own, so
        // two tutorials never compete for the keys.
        window.orderOut();
    }
}

// The tutorial on every display size of the scenes and on a smaller one, in every language: its
// height follows its content up to the display's visible frame, it stays within that frame, and
// once the notice shows, the steps scroll while the bottom row stays in view and takes a click.
TEST(TutorialOnEveryDisplay, ItStaysWithinTheVisibleFrameAndItsBottomRowInView) {
    // Where visible is empty, the simulated display works out its own visible frame; a value
    // replaces it.
    struct Case {
        const char* what;
        platform::Rect frame;
        bool notch;
        std::optional<platform::Rect> visible;
    };
    // The first display sets aside 982 - 875 = 107 points of its height, the part that the menu
    // bar and the Dock take.
    const Case cases[] = {
        {"built-in display with the Dock", {0, 0, 1512, 982}, true, platform::Rect{0, 37, 1512, 875}},
        {"1440 x 900", {0, 0, 1440, 900}, false, std::nullopt},
        {"1280 x 800", {0, 0, 1280, 800}, false, std::nullopt},
        {"1920 x 1080", {0, 0, 1920, 1080}, false, std::nullopt},
    };
    const char* const languages[] = {"en", "de", "es", "fr", "it", "ja", "ko", "pt", "tr", "zh-Hans"};
    // Counts across all displays and languages, so that the end of the test can tell whether the
    // scrolling branch ran at all.
    int scrolled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A scene of its own for each display, because the screen is fixed when the scene starts.
        WindowManagerScene scene;
        platform::sim::DisplaySpec display;
        display.frame = c.frame;
        display.notch = c.notch;
        display.visibleFrame = c.visible;
        startTutorialScene(scene, display);
        platform::Application::shared().setMainMenu(buildMainMenu(std::make_shared<UpdateManager>()));
        auto settingsWindow =
            SettingsWindowController::make(*scene.settings, std::make_shared<ShortcutStatus>(), std::make_shared<testsupport::FakeSettingsServices>());
        Hand hand{scene.world};
        // Asked of the screen after the start and not taken from the case, since three of the four
        // cases leave the visible frame to the display.
        const platform::Rect visible = platform::Screen::screens().at(0).visibleFrame;
        for (const char* language : languages) {
            SCOPED_TRACE(language);
            platform::setLanguage(std::string(language));
            // The previous language's round ended with skipped. From pending, the last check of
            // this round shows that its own click stored the outcome.
            scene.settings->tutorialState = TutorialState::pending;
            auto controller = TutorialWindowController::make(*scene.settings, scene.manager, settingsWindow);
            controller->show();
            scene.world.runUntilIdle();
            hand.key(kDownKey, KeyCombo::controlFlag | KeyCombo::optionFlag);  // focus down: not part of the practice
            ASSERT_TRUE(controller->practice()->notice.get());
            auto& window = *controller->window();
            const auto v = hand.view(window);
            EXPECT_TRUE(visible.contains(window.frame())) << "within the visible frame";
            // Two outcomes are allowed. Either the tutorial fits and nothing scrolls, or it
            // scrolls, and then only because the window has used up the display's height to within
            // a point.
            if (v->maxScrollOffset() > 0) {
                ++scrolled;
                EXPECT_NEAR(window.frame().height(), visible.height(), 1) << "as tall as the display allows";
                hand.key(kEndKey);
                EXPECT_EQ(v->scrollOffset(), v->maxScrollOffset()) << "the steps scroll";
            }
            // Checked after the jump to the end, where one took place. The buttons must be in view
            // there too, which they are only if the row stays put while the steps move.
            for (const char* button : {"Skip Tutorial", "Done"}) {
                const auto control = v->host()->control(platform::localized(button));
                ASSERT_TRUE(control) << button;
                const auto r = v->frameInView(*control);
                ASSERT_TRUE(r) << button;
                // Both edges are checked: a row that moved with the steps could leave the view at
                // the top as well as at the bottom.
                EXPECT_GE(r->minY(), v->bounds().minY()) << button;
                EXPECT_LE(r->maxY(), v->bounds().maxY()) << button << " is in view";
            }
            // The person skips it by the button where it is drawn.
            const auto skip = testsupport::placeOnScreen(*v, platform::localized("Skip Tutorial"));
            // The place comes from what is drawn, and there may be none. A click there also shows
            // that nothing lies over the button.
            ASSERT_TRUE(skip);
            testsupport::clickAt(scene.world, *skip);
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(scene.settings->tutorialState.get(), TutorialState::skipped);
        }
        // Done inside the loop, so the next display's scene and menu are built in English like the
        // first one's.
        platform::setLanguage(std::string("en"));
        // The controller makes its window only when it is first shown, so there may be none to put
        // away.
        if (settingsWindow->window()) settingsWindow->window()->orderOut();
    }
    // Keeps the test from passing emptily: if the tutorial fitted everywhere, the checks of the
    // height limit and of the scrolling would never have run.
    EXPECT_GT(scrolled, 0) << "some display was too small for the whole tutorial";
}

}  // namespace
}  // namespace sliverine::test
