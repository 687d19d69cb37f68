// The Rules tab's "Apply rules now" in the program: the settings window over the program's
// services reaches the running window manager on the simulated desktop.

#include <gtest/gtest.h>

#include "app/AppServices.hpp"
#include "platform/forms/FormHost.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowLetters.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

// The same button is pressed in three states, each with its own caption: manager made but not
// started, running with a rule that matches no window, and running with a rule that matches two.
TEST(RulesTabOverAppServicesTest, TheButtonAppliesTheRulesAndShowsTheCountsCaption) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    scene.makeManager();
    scene.settings->appRules = std::vector<AppRule>{};
    scene.openLetters("Alpha", "ab", {100, 100, 600, 400});
    scene.openLetters("Beta", "c", {300, 150, 600, 400});

    // The lambda holds the scene by reference and reads its manager at each call, so the scene
    // must outlive the services.
    auto services = std::make_shared<AppServices>([&scene] { return scene.manager.get(); });
    const auto controller =
        SettingsWindowController::make(*scene.settings, std::make_shared<ShortcutStatus>(), services);
    controller->show(SettingsTab::rules);
    scene.world.runUntilIdle();
    // Pending work runs first, so the press meets a form that has caught up with the latest rules.
    // A failed ASSERT here leaves only the lambda, not the test.
    const auto press = [&] {
        scene.world.runUntilIdle();
        ASSERT_TRUE(controller->host()->control("Apply rules now")->press());
    };
    const auto shows = [&](const char* text) { return controller->host()->hasText(text); };

    press();
    EXPECT_TRUE(shows("Apply rules while Sliverine is managing windows and no drag or swipe is active."))
        << "the manager has not started";

    scene.startPastStartup();
    scene.setStrip("[a] [b*] [c]");
    ASSERT_TRUE(scene.settle());
    // Only Alpha and Beta have windows, so a rule for Zeta finds none.
    scene.settings->appRules = std::vector<AppRule>{AppRule::tiling("org.example.Zeta")};
    press();
    EXPECT_TRUE(shows("No matching windows in the active Spaces."));

    auto wide = AppRule::tiling("org.example.Alpha");
    wide.initialWidth = 0.75;
    scene.settings->appRules = std::vector<AppRule>{wide};
    press();
    EXPECT_TRUE(shows("Rules assigned to eligible windows in the active Spaces."));
    ASSERT_TRUE(scene.settle());
    // Alpha's a and b take the 0.75 width and now follow c, which no rule names; the focus stays
    // on b.
    EXPECT_EQ(printStrip(*scene.state()->currentStrip()), "[c] [a]@0.75 [b*]@0.75");
    EXPECT_TRUE(scene.holdsStrip(*scene.state()->currentStrip()));

    controller->window()->orderOut();
}

}  // namespace
}  // namespace sliverine::test
