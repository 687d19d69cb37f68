// Pictures of the primary display with the status item managing, paused and at workspace 3, and
// with its menu open in English and in German, in the light and the dark appearance, written as
// PNG images under the build's test-images folder for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/ShellDesktop.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/sim/ScreenImages.hpp"

namespace sliverine::test {
namespace {

// Draws the primary display once for each picture and appearance, ten PNG files in all, and reads
// each file back to check it. Every round builds its own ShellDesktop, stores the workspace
// settings, launches, and only then switches workspace, pauses or opens the menu, because those
// steps act on a running shell. An observer collects texts that have no translation while a round
// runs, and the list must be empty when the round ends.
TEST(StatusItemImagesTest, TheItemAndItsMenuArePictured) {
    platform::setLanguage(std::string("en"));
    const std::filesystem::path dir = std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "shell";
    std::filesystem::create_directories(dir);
    const struct {
        std::string name;
        bool paused;
        bool workspaces;
        bool menuOpen;
        // Entries that leave this out are drawn in English; only "menu-de" names another language.
        std::string language = "en";
    } pictures[] = {
        {"managing", false, false, false},
        {"paused", true, false, false},
        {"workspace-3", false, true, false},
        {"menu", false, true, true},
        {"menu-de", false, true, true, "de"},
    };
    std::vector<std::string> missing;
    platform::setMissingTranslationObserver([&](std::string_view english) { missing.emplace_back(english); });
    for (const auto& picture : pictures) {
        for (const auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
            // "menu-de" in the dark appearance becomes "menu-de-dark", which is both the trace
            // label and the file name.
            const std::string name = picture.name + (appearance == platform::Appearance::light ? "-light" : "-dark");
            SCOPED_TRACE(name);
            platform::setLanguage(picture.language);
            ShellDesktop shell;
            platform::Application::shared().setSystemAppearance(appearance);
            if (picture.workspaces) {
                shell.scene.settings->workspacesEnabled = true;
                shell.scene.settings->workspaceCount = 4;
            }
            shell.launch();
            if (picture.workspaces) {
                // The switch is followed by settle, so the picture shows the finished workspace 3
                // and not a step on the way to it.
                shell.scene.manager->performAction(Action::switchWorkspace3, KeyCombo{}, true);
                ASSERT_TRUE(shell.scene.settle());
            }
            if (picture.paused) shell.scene.settings->enabled = false;
            shell.status->refreshButton();
            if (picture.menuOpen) {
                ASSERT_TRUE(shell.openMenu().isOpen());
            }
            // Whatever is still queued runs before drawing; an open menu stays open and is part of
            // the picture.
            shell.scene.world.runUntilIdle();

            const auto display = shell.scene.desktop.displays().front();
            const auto path = dir / (name + ".png");
            std::string error;
            ASSERT_TRUE(platform::sim::ScreenImages::renderDisplay(shell.scene.world, display.id, path, 1, &error)) << error;
            const auto png = platform::summarizePng(path);
            ASSERT_TRUE(png);
            // The image has one pixel per point, so its size must equal the display's frame.
            EXPECT_EQ(png->width, static_cast<int>(display.frame.width()));
            EXPECT_EQ(png->height, static_cast<int>(display.frame.height()));
            EXPECT_GT(png->distinctColors, 50) << "the desktop, its windows, the menu bar and the item were drawn";
            EXPECT_TRUE(missing.empty()) << "drawn without its translation: \"" << (missing.empty() ? "" : missing.front()) << "\"";
            // Emptied so that a text missing in one picture is not reported again under the next
            // one's name.
            missing.clear();
        }
    }
    platform::setMissingTranslationObserver(nullptr);
    platform::setLanguage(std::string("en"));
}

}  // namespace
}  // namespace sliverine::test
