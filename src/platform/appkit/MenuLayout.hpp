#pragma once
// What menus (Menu.cpp) and the tracking of a person's pointer and keys in them
// (MenuTracking.cpp) share: the metrics of a menu's rows, which items a person can choose, the
// part of a display a menu keeps to and the panel an open menu shows in. Internal to the appkit
// module.

#include <memory>
#include <optional>

#include "platform/appkit/Menu.hpp"

namespace platform {
class Window;
}  // namespace platform

namespace platform::appkit_detail {

struct State;

inline constexpr double kMenuRowHeight = 22;
inline constexpr double kMenuSeparatorHeight = 11;
/// The space above a menu's first row and below its last.
inline constexpr double kMenuPadding = 5;
/// The arrow at an end of a menu that scrolls.
inline constexpr double kMenuScrollArrowHeight = 18;

double menuWidth(const Menu& menu);
/// The height of the menu's visible rows with the padding: the height it takes unscrolled.
double menuHeight(const Menu& menu);
/// An item a person can highlight and choose: shown, not a separator, enabled.
bool choosableItem(const MenuItem& item);
/// The visible frame (global coordinates) of the display that holds the point, else of the
/// display nearest to it; none without displays. Menus keep within it.
std::optional<Rect> menuVisibleFrameAt(const State& s, Point p);
/// A borderless panel at the pop-up-menu level over `frame` that draws the menu, ordered in.
std::shared_ptr<Window> menuPanelFor(const MenuRef& menu, const Rect& frame);

}  // namespace platform::appkit_detail
