// Stand-ins for the workspace switch until it lands: aborting only ends the transition.

#include "window_manager/WindowManager.hpp"

namespace sliverine {

void WindowManager::abortWorkspaceTransition(bool) { workspaceTransition.reset(); }

void WindowManager::switchWorkspaceToRevealWindow(std::int64_t, const std::shared_ptr<DisplayState>&,
                                                  const ManagedWindowRef&) {}

}  // namespace sliverine
