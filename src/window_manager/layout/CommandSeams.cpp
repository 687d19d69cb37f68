// Stand-ins for the commands and the overlay handlers until their own files land: they do nothing.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::performAction(Action, KeyCombo, bool) {}
void WindowManager::activateWindowInColumn(WindowID, const std::shared_ptr<DisplayState>&) {}
void WindowManager::edgeArrowClicked(EdgeSide, const std::shared_ptr<DisplayState>&) {}
void WindowManager::focusWindowInStrip(WindowID, const std::shared_ptr<DisplayState>&) {}
void WindowManager::reorderFromMinimap(WindowID, MinimapDropTarget, const std::shared_ptr<DisplayState>&) {}
void WindowManager::performStripAction(Action, const std::shared_ptr<DisplayState>&, bool) {}

}  // namespace sliverine
