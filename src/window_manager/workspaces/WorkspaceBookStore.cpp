#include "window_manager/StoredRecords.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::saveWorkspaces() { storeRecordText(*defaults, kWorkspacesKey, workspaces.encoded()); }

}  // namespace sliverine
