#pragma once
// Value-level operations on saved strips: keeping or subtracting windows, merging one saved strip
// into another under a target scope, and folding the saved strips and workspace records of
// vanished workspaces into the last one that remains. Nothing here touches the screen.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "strip/DisplayStripKey.hpp"
#include "strip/SavedStrip.hpp"
#include "window_manager/workspaces/WorkspaceBook.hpp"

namespace sliverine {

/// A saved layout: storage text of a strip key → saved strip.
using SavedLayout = std::map<std::string, SavedStrip>;

/// The strip with only the windows for which `keep` holds; columns left empty are dropped and the
/// focus, stack ratios, selected tabs and remembered heights follow.
SavedStrip filterSavedStripWindows(const SavedStrip& strip, const std::function<bool(WindowID)>& keep);
/// The strip without the windows of `removed`.
SavedStrip subtractSavedStripWindows(const SavedStrip& strip, const std::set<WindowID>& removed);

/// Appends the columns of `incoming` that hold no window of `target` after the target's own,
/// rescoped to `key`; each screen edge keeps at most one pin (the target's first). An empty target
/// becomes the rescoped incoming strip as a whole.
void mergeSavedStrips(SavedStrip& target, const SavedStrip& incoming, const DisplayStripKey& key);

/// "display/space" in plain character order, then the workspace (absent counts as 1).
bool stripKeyPrecedes(const DisplayStripKey& a, const DisplayStripKey& b);
/// Stable sort by `stripKeyPrecedes`.
void sortStripKeys(std::vector<DisplayStripKey>& keys);

/// Every selection capped at `count`; selections of 1 or less are dropped.
std::map<std::string, std::int64_t> clampWorkspaceSelection(const std::map<std::string, std::int64_t>& selected,
                                                            std::int64_t count);

/// Merges every saved strip of a workspace above `count` into workspace `count` of its display and
/// Space (lower workspaces first), and moves the book's selections and memberships along.
void foldWorkspacesBeyondCount(std::int64_t count, SavedLayout& layout, WorkspaceBook& book);

}  // namespace sliverine
