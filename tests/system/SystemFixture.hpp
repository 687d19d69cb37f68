#pragma once
// A simulated desktop with one display, and builders for windows with chosen Accessibility
// behaviour, for the system bridge's tests.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/ax/AXElement.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "support/SimDesktop.hpp"
#include "support/StripPrinters.hpp"

namespace sliverine::test {

class SystemFixture : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::sim::Desktop& desktop = world.desktop();
    platform::sim::DisplayID display = testsupport::addDisplay(desktop, {0, 0, 1440, 900});
    platform::sim::Pid app = testsupport::launchApp(desktop, "Alpha");

    /// Opens a window of `app` shaped by `edit` and returns its number.
    platform::sim::WindowNumber open(const std::function<void(platform::sim::WindowSpec&)>& edit = {}) {
        platform::sim::WindowSpec spec;
        spec.frame = {100, 100, 800, 600};
        if (edit) edit(spec);
        return desktop.openWindow(app, spec).value();
    }
    /// The element of a window of `app`.
    platform::AXElement element(platform::sim::WindowNumber number) {
        auto e = testsupport::windowElement(app, number);
        EXPECT_TRUE(e) << "window " << number << " has no element";
        return e.value_or(platform::AXElement{});
    }
    /// Opens a window and returns its element.
    platform::AXElement openElement(const std::function<void(platform::sim::WindowSpec&)>& edit = {}) {
        return element(open(edit));
    }
};

}  // namespace sliverine::test
