// Stand-ins for the check of external moves and resizes and for settling dropped windows until
// they land: a check only ends, a drop only releases its windows.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::runExternalCheck(WindowID id) { externalChecks.erase(id); }

void WindowManager::settleDraggedWindows(std::set<WindowID> dragged) {
    for (auto id : dragged) heldForDrag.erase(id);
}

}  // namespace sliverine
