// The program's services reach the window manager the settings window asks about.

#include <gtest/gtest.h>

#include "app/ProgramServices.hpp"
#include "support/SimDesktop.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {
namespace {

TEST(ProgramServicesTest, HotKeysAreTheRunningManagersAndNoneWithoutAManager) {
    WindowManagerScene scene;
    testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
    scene.makeManager();
    WindowManager* current = nullptr;
    ProgramServices services([&current] { return current; });
    EXPECT_EQ(services.hotKeys(), nullptr);
    EXPECT_EQ(services.applyRulesNow(), std::nullopt);
    current = scene.manager.get();
    EXPECT_EQ(services.hotKeys(), scene.manager->hotkeys);
    EXPECT_NE(services.hotKeys(), nullptr);
}

}  // namespace
}  // namespace sliverine::test
