/*
 * Turns names on a form into screen points and sends clicks and key presses there through the
 * simulated world's input. Lookups go from a control to its named target in view coordinates, then
 * to the screen, and an empty result at any stage is passed on. Clicking and typing end by running
 * the world until idle, so callers see the settled result.
 */
#include "support/FormByHand.hpp"

#include <gtest/gtest.h>

#include "platform/sim/InputDevices.hpp"
#include "platform/sim/console/ConsoleText.hpp"

namespace testsupport {

std::shared_ptr<platform::FormView> formView(const platform::Window& window) {
    return std::dynamic_pointer_cast<platform::FormView>(window.contentView());
}

platform::Point onScreen(const platform::FormView& view, platform::Point inView) {
    return view.rectOnScreen(platform::Rect(inView, platform::Size{0, 0})).origin;
}

std::optional<platform::Point> placeOnScreen(const platform::FormView& view, const platform::forms::Control& control,
                                             const std::string& target) {
    for (const auto& t : view.targetsInView(control)) {
        // The first target with this name wins, and its centre is the point to click.
        if (t.name == target) return view.rectOnScreen(t.rect).center();
    }
    return std::nullopt;
}

std::optional<platform::Point> placeOnScreen(const platform::FormView& view, const std::string& name, const std::string& target,
                                             int occurrence) {
    const auto control = view.host()->control(name, occurrence);
    if (!control) return std::nullopt;
    return placeOnScreen(view, *control, target);
}

std::optional<platform::Point> tabOnScreen(const platform::FormView& view, const std::string& title) {
    const auto tabViews = view.host()->controls(platform::forms::Kind::tabView);
    if (tabViews.empty()) return std::nullopt;
    return placeOnScreen(view, tabViews.front(), title);
}

void clickAt(platform::sim::World& world, platform::Point p) {
    world.input().click(p);
    world.runUntilIdle();
}

bool clickTab(platform::sim::World& world, const platform::FormView& view, const std::string& title) {
    // Pending work is finished first, so that the tab's place is looked up in a settled form.
    world.runUntilIdle();
    const auto at = tabOnScreen(view, title);
    if (!at) return false;
    clickAt(world, *at);
    // A click that lands but leaves another tab selected also answers false.
    return view.host()->selectedTab() == title;
}

void typeText(platform::sim::World& world, std::string_view text) {
    for (const char c : text) {
        const auto key = platform::sim::console::keyTyping(c);
        EXPECT_TRUE(key) << "no key types " << c;
        // A character without a key fails the test but is skipped, and the rest is still typed.
        if (key) world.input().pressKey(key->keyCode, key->flags);
    }
    world.runUntilIdle();
}

}  // namespace testsupport
