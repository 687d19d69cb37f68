#pragma once
// A person's hand on the form of one of the program's windows: where a control, one of its places
// or a tab of the tab bar is drawn on screen (as the window shows it, scrolled or not), and a
// click there through the simulated desktop's pointer.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/sim/World.hpp"

namespace testsupport {

/// The form view that is a window's content; null for another view.
std::shared_ptr<platform::FormView> formView(const platform::Window& window);

/// A point of a form view (its own coordinates) on the screen.
platform::Point onScreen(const platform::FormView& view, platform::Point inView);

/// Where on screen a control takes a click at one of its places (named as
/// `FormHost::targetsOf` names them: an option's title, "+", "-", "knob"; empty for the control's
/// own part); none when that place is not in view.
std::optional<platform::Point> placeOnScreen(const platform::FormView& view, const platform::forms::Control& control,
                                             const std::string& target = {});
/// The same for the control with this title or label (the `occurrence`-th when several match).
std::optional<platform::Point> placeOnScreen(const platform::FormView& view, const std::string& name, const std::string& target = {},
                                             int occurrence = 0);
/// Where on screen the tab bar shows a tab; none when it does not.
std::optional<platform::Point> tabOnScreen(const platform::FormView& view, const std::string& title);

/// A person clicks at a point of the screen; the world runs until it is idle.
void clickAt(platform::sim::World& world, platform::Point onScreen);
/// A person clicks a tab of the tab bar; false when the tab bar does not show it.
bool clickTab(platform::sim::World& world, const platform::FormView& view, const std::string& title);
/// A person types a text on the keyboard, one key press per character (ASCII only).
void typeText(platform::sim::World& world, std::string_view text);

}  // namespace testsupport
