#pragma once
// A started manager on one 1440 × 900 display, for tests that lay out a strip and then act on its
// windows.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "support/SimDesktop.hpp"
#include "support/StripNotation.hpp"
#include "support/WindowManagerScene.hpp"

namespace sliverine::test {

class OneDisplayStripTest : public ::testing::Test {
protected:
    WindowManagerScene scene;
    std::shared_ptr<DisplayState> state;
    StripRef strip;

    /// Opens each application's windows (a name and its window letters) and starts the manager.
    explicit OneDisplayStripTest(std::initializer_list<std::pair<std::string, std::string_view>> apps) {
        testsupport::addDisplay(scene.desktop, {0, 0, 1440, 900});
        for (const auto& [name, letters] : apps) scene.openLetters(name, letters);
        scene.startPastStartup();
        state = scene.state();
    }

    WindowManager& wm() { return *scene.manager; }

    /// Sets the strip and runs until the desktop holds it.
    void layOut(std::string_view notation) {
        strip = scene.setStrip(notation);
        ASSERT_TRUE(scene.settle());
        WindowID stray = 0;
        ASSERT_TRUE(scene.holdsStrip(*strip, &stray)) << windowName(stray);
    }
};

}  // namespace sliverine::test
