// "Apply rules now" clicked by the person in the Rules tab: the press on the settings window is
// the program's own, so the window manager does not count it as a press on the windows it
// manages, and the rules apply.

#include <gtest/gtest.h>

#include "app/AppServices.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/sim/InputDevices.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"
#include "system/ShortcutStatus.hpp"

namespace sliverine::test {
namespace {

// Presses "Apply rules now" with the simulated pointer and checks the caption, the manager's mouse
// state and the resulting strip. Each case builds its own scene, arranges three windows without
// rules, sets the rules and opens the settings window on the Rules tab. The button's place in the
// form is turned into a screen point, so the click passes through the same input path as a press
// on a managed window.
TEST(ApplyRulesByClickTest, TheButtonClickedAppliesTheRulesAndShowsItsCaption) {
    auto wideAlpha = AppRule::tiling("org.example.Alpha");
    wideAlpha.initialWidth = 0.75;
    struct Case {
        const char* scene;
        std::vector<AppRule> rules;
        const char* caption;
        const char* strip;
    };
    // Windows a and b belong to Alpha, so the matching rule gives both 0.75 and they end up to the
    // right of c, with b still focused. No window belongs to Zeta, so the second strip keeps its
    // order and widths.
    const Case cases[] = {
        {"a rule matches", {wideAlpha}, "Rules assigned to eligible windows in the active Spaces.", "[c] [a]@0.75 [b*]@0.75"},
        {"no rule matches", {AppRule::tiling("org.example.Zeta")}, "No matching windows in the active Spaces.", "[a] [b*] [c]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        WindowManagerScene scene;
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        scene.makeManager();
        // The list stays empty while the windows open, so the starting strip is formed without
        // rules; the case's rules come in only after it has settled.
        scene.settings->appRules = std::vector<AppRule>{};
        scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
        scene.openLetters("Beta", "c", {300, 150, 600, 400});
        scene.startPastStartup();
        scene.setStrip("[a] [b*] [c]");
        ASSERT_TRUE(scene.settle());
        scene.settings->appRules = c.rules;

        const auto controller = SettingsWindowController::make(*scene.settings, std::make_shared<ShortcutStatus>(),
                                                               std::make_shared<AppServices>([&scene] { return scene.manager.get(); }));
        controller->show(SettingsTab::rules);
        scene.advance(0.05);
        const auto window = controller->window();
        const auto content = window->contentRect().size;
        const auto button = controller->host()->control("Apply rules now");
        ASSERT_TRUE(button);
        // The form is laid out in a rectangle starting at 0,0 with the content's size, so the
        // frame is relative to the content and not to the screen.
        const auto at = controller->host()->frameOf(*button, {0, 0, content.width, content.height});
        ASSERT_TRUE(at);
        const auto frame = window->globalFrame();
        // The content begins below the title bar, so its height is added to y only. A button
        // centred at 100,50 in a window at 200,150 is clicked at x 300 and y 200 plus the title
        // bar's height.
        const platform::Point point{frame.minX() + at->midX(), frame.minY() + platform::Window::titleBarHeight + at->midY()};
        // The first click brings the program forward; the second presses the button.
        scene.world.input().click(point);
        scene.advance(0.5);
        scene.world.input().click(point);
        scene.advance(0.05);

        EXPECT_TRUE(controller->host()->hasText(c.caption));
        // This is the text for a manager that cannot apply rules just now; a press counted as a
        // drag on managed windows would bring it up.
        EXPECT_FALSE(controller->host()->hasText("Apply rules while Sliverine is managing windows and no drag or swipe is active."));
        EXPECT_FALSE(scene.manager->mouseDown) << "the press was the program's own";
        // The strip is compared only after the scene has come to rest.
        ASSERT_TRUE(scene.settle());
        EXPECT_EQ(printStrip(*scene.state()->currentStrip()), c.strip);
        window->orderOut();
    }
}

}  // namespace
}  // namespace sliverine::test
