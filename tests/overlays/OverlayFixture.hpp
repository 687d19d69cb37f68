/*
 * Gives each test a fresh simulated desktop: the constructor adds the display, launches the
 * application and lets the world settle before the test body runs. Tests then open windows through
 * openEditorWindow and drive input and time through world.
 */
#pragma once
// A desktop with one 1440 × 900 display (the primary one) and an editor application with a
// window, for the overlays' tests.

#include <gtest/gtest.h>

#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace sliverine::testsupport {

class OverlayDesktop : public ::testing::Test {
protected:
    static constexpr double kScreenHeight = 900;
    platform::sim::World world;
    // Refers into world, which therefore has to be declared first.
    platform::sim::Desktop& desktop = world.desktop();
    platform::sim::Pid editor = 0;

    OverlayDesktop() {
        platform::sim::DisplaySpec d;
        d.frame = platform::Rect(0, 0, 1440, kScreenHeight);
        d.name = "Built-in Display";
        desktop.addDisplay(d);
        platform::sim::ApplicationSpec a;
        a.name = "Editor";
        a.bundleIdentifier = "org.example.Editor";
        editor = *desktop.launch(a);
        world.runUntilIdle();
    }

    platform::sim::WindowNumber openEditorWindow(platform::Rect frame, std::string title = "Draft") {
        platform::sim::WindowSpec w;
        w.frame = frame;
        w.title = std::move(title);
        // Dereferenced unchecked, so the application must still be running.
        return *desktop.openWindow(editor, w);
    }
};

}  // namespace sliverine::testsupport
