// Stand-in for the workspace switch until it lands: it only records the switch asked for.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::switchWorkspace(std::int64_t number, WorkspaceCommandKind kind, std::shared_ptr<DisplayState> state,
                                    bool keyboard) {
    lastWorkspaceSwitch = WorkspaceSwitchCall{number, kind, state != nullptr, keyboard};
}

}  // namespace sliverine
