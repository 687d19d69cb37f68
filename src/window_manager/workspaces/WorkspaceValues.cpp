// The small values a workspace switch works with: resolving a command's number and counting the
// hides of a batch.

#include <algorithm>

#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace sliverine {

HideOutcome hideOutcome(std::optional<bool> report) {
    if (!report) return HideOutcome::failed;
    return *report ? HideOutcome::alreadyMinimized : HideOutcome::hidden;
}

WorkspaceHideBatch::Answer WorkspaceHideBatch::finishHide(std::uint32_t window, HideOutcome outcome) {
    if (failed) return Answer::failed;
    if (pending.erase(window) == 0) return Answer::wait;
    if (outcome == HideOutcome::failed) {
        failed = true;
        return Answer::failed;
    }
    return pending.empty() ? Answer::done : Answer::wait;
}

std::optional<std::int64_t> resolveWorkspaceNumber(std::int64_t current, std::int64_t count, std::int64_t value,
                                                   bool relative) {
    if (count < 1) return std::nullopt;
    if (!relative) {
        if (value < 1 || value > count) return std::nullopt;
        return value;
    }
    const std::int64_t from = std::clamp<std::int64_t>(current, 1, count) - 1;
    // Reduce the step first: no sum can overflow, and a negative step wraps the same way.
    const std::int64_t step = ((value % count) + count) % count;
    return (from + step) % count + 1;
}

}  // namespace sliverine
