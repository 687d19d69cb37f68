/*
 * Answers whether a window's reveal is still awaited; exactly at the deadline it is already due,
 * and another scope's entry stays untouched.
 */
#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace sliverine {

bool WorkspaceReveals::isPending(std::uint32_t window, const DisplayStripKey& scope, bool force, double now) {
    const auto it = pending.find(window);
    if (it == pending.end() || !(it->second.scope == scope)) return false;
    if (!force && now < it->second.deadline) return true;
    pending.erase(it);
    return false;
}

}  // namespace sliverine
