/*
 * Stores the workspace book in the defaults, with the book's own JSON encoding.
 */
#include "window_manager/StoredRecords.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::saveWorkspaces() {
    storedWorkspaces.store(*defaults, kWorkspacesKey, workspaces, [](const WorkspaceBook& book) { return book.encoded(); });
}

}  // namespace sliverine
