/*
 * Reshapes saved strips when windows leave them or when fewer workspaces remain.
 * foldWorkspacesBeyondCount takes each surplus strip out of the layout and merges it into the last
 * remaining workspace of the same display and Space, then brings the selection and the window
 * memberships into line. The merge relies on the window filter to drop duplicates first, so that
 * no window ends up in two columns. An absent workspace number means 1 throughout, and the keys
 * written here keep to that form.
 */
#include "window_manager/workspaces/SavedStripFolding.hpp"

#include <algorithm>
#include <optional>

namespace sliverine {

namespace {

/// The workspace of a key, absent counting as 1.
std::int64_t workspaceOf(const DisplayStripKey& key) { return key.workspace.value_or(1); }

/// The scope of workspace `count` on the display and Space of `key`.
DisplayStripKey foldTarget(const DisplayStripKey& key, std::int64_t count) {
    // Workspace 1 is written as absent, so that folding to a count of 1 finds the strip stored
    // under the key without a number.
    return {key.displayID, key.spaceID, count >= 2 ? std::optional<std::int64_t>(count) : std::nullopt};
}

}  // namespace

// Works on a copy: columns left without windows vanish, and selection, focus, ratios and heights
// are cut down to the windows kept.
SavedStrip filterSavedStripWindows(const SavedStrip& strip, const std::function<bool(WindowID)>& keep) {
    SavedStrip out = strip;
    out.columns.clear();
    for (const auto& column : strip.columns) {
        SavedColumn kept = column;
        kept.windows.clear();
        std::copy_if(column.windows.begin(), column.windows.end(), std::back_inserter(kept.windows), keep);
        if (kept.windows.empty()) continue;
        if (kept.stackHeightRatios) std::erase_if(*kept.stackHeightRatios, [&](const auto& e) { return !keep(e.first); });
        // The selection must name a window of the column, so a lost one falls to the first window
        // kept.
        if (kept.selectedWindow && !keep(*kept.selectedWindow)) kept.selectedWindow = kept.windows.front();
        out.columns.push_back(std::move(kept));
    }

    std::optional<WindowID> focused = strip.focusedWindow;
    // A strip without a recorded focused window is taken to focus the first window of its focused
    // column.
    if (!focused && strip.focusedIndex >= 0 && strip.focusedIndex < std::ssize(strip.columns) &&
        !strip.columns[strip.focusedIndex].windows.empty()) {
        focused = strip.columns[strip.focusedIndex].windows.front();
    }
    const bool focusedKept = focused && keep(*focused);
    auto holder = out.columns.end();
    if (focused) {
        // The focused column is found by its window, since its index shifts when columns before it
        // vanish: with column 0 emptied, a focus at 2 becomes 1.
        holder = std::find_if(out.columns.begin(), out.columns.end(), [&](const SavedColumn& c) {
            return std::find(c.windows.begin(), c.windows.end(), *focused) != c.windows.end();
        });
    }
    if (holder != out.columns.end()) {
        out.focusedIndex = holder - out.columns.begin();
    } else {
        // Keeps the old position within the remaining columns: index 4 with two columns left gives
        // 1, and with none left the inner -1 is raised to 0.
        out.focusedIndex = std::max<std::int64_t>(0, std::min<std::int64_t>(strip.focusedIndex, std::ssize(out.columns) - 1));
    }
    out.focusedWindow = focusedKept ? focused : std::nullopt;

    if (out.preferredHeights) erase_if(*out.preferredHeights, [&](const auto& e) { return !keep(e.first); });
    // Here the window is the entry's value, not its key as in the rows above.
    if (out.lastFocusedWindows) std::erase_if(*out.lastFocusedWindows, [&](const auto& e) { return !keep(e.second); });
    return out;
}

SavedStrip subtractSavedStripWindows(const SavedStrip& strip, const std::set<WindowID>& removed) {
    return filterSavedStripWindows(strip, [&](WindowID id) { return !removed.contains(id); });
}

// The target has precedence: its windows, pins and focus stay, and the incoming columns are
// appended to its right. The key is the target's own scope.
void mergeSavedStrips(SavedStrip& target, const SavedStrip& incoming, const DisplayStripKey& key) {
    std::set<WindowID> held;
    for (const auto& column : target.columns) held.insert(column.windows.begin(), column.windows.end());
    SavedStrip rest = subtractSavedStripWindows(incoming, held);
    if (rest.columns.empty()) return;

    std::set<EdgeSide> usedSides;
    for (const auto& column : target.columns) {
        if (column.pin) usedSides.insert(column.pin->side);
    }
    for (auto& column : rest.columns) {
        if (column.pin) {
            // One pin per side: the insertion succeeds for the first column only, and the target's
            // pins were entered before. A later one stays as an ordinary column.
            if (usedSides.insert(column.pin->side).second) {
                column.pin->scope = key;
            } else {
                column.pin.reset();
            }
        }
        // Rewritten only within the same display and Space; a group that belongs elsewhere keeps
        // its scope.
        if (column.appRuleGroup && column.appRuleGroup->scope.displayID == key.displayID &&
            column.appRuleGroup->scope.spaceID == key.spaceID) {
            column.appRuleGroup->scope = key;
        }
    }

    // An empty target takes over the incoming strip whole, including its focus, which the append
    // below would drop.
    if (target.columns.empty()) {
        target = std::move(rest);
        return;
    }
    target.columns.insert(target.columns.end(), std::make_move_iterator(rest.columns.begin()),
                          std::make_move_iterator(rest.columns.end()));
    auto heights = target.preferredHeights.value_or(HeightRows{});
    // These rows were filtered along with the strip, so they bring no height for a window the
    // target's columns already hold.
    if (rest.preferredHeights) heights.insert(rest.preferredHeights->begin(), rest.preferredHeights->end());
    target.preferredHeights = std::move(heights);
}

// Display and Space compare as text, so Space 10 comes before Space 9, but workspaces compare as
// numbers.
bool stripKeyPrecedes(const DisplayStripKey& a, const DisplayStripKey& b) {
    const std::string spaceA = a.displayID + "/" + std::to_string(a.spaceID);
    const std::string spaceB = b.displayID + "/" + std::to_string(b.spaceID);
    if (spaceA != spaceB) return spaceA < spaceB;
    return workspaceOf(a) < workspaceOf(b);
}

void sortStripKeys(std::vector<DisplayStripKey>& keys) { std::stable_sort(keys.begin(), keys.end(), stripKeyPrecedes); }

// Selections of 1 are left out, as absence already means that. With a count of 3, a selection of 5
// becomes 3; with a count of 1, nothing remains.
std::map<std::string, std::int64_t> clampWorkspaceSelection(const std::map<std::string, std::int64_t>& selected,
                                                            std::int64_t count) {
    std::map<std::string, std::int64_t> out;
    for (const auto& [scope, workspace] : selected) {
        const std::int64_t clamped = std::min(workspace, count);
        if (clamped > 1) out.emplace(scope, clamped);
    }
    return out;
}

void foldWorkspacesBeyondCount(std::int64_t count, SavedLayout& layout, WorkspaceBook& book) {
    // Collected first, because the folding erases and inserts entries in the layout being walked.
    std::vector<DisplayStripKey> surplus;
    for (const auto& [text, strip] : layout) {
        if (auto key = DisplayStripKey::fromStorageKey(text); key && workspaceOf(*key) > count) surplus.push_back(*key);
    }
    // The order decides the result: with a count of 3, workspace 4 is folded before 5, so its
    // columns stand first and its pins win.
    sortStripKeys(surplus);
    for (const auto& key : surplus) {
        auto it = layout.find(key.storageKey());
        if (it == layout.end()) continue;
        SavedStrip folded = std::move(it->second);
        layout.erase(it);
        const DisplayStripKey target = foldTarget(key, count);
        // Creates an empty strip when the last workspace has none, which the merge then fills with
        // the folded one.
        SavedStrip& into = layout[target.storageKey()];
        mergeSavedStrips(into, folded, target);
    }

    book.selected = clampWorkspaceSelection(book.selected, count);
    // Memberships follow their strips; otherwise they would name workspaces whose strips were just
    // removed.
    for (auto& [id, membership] : book.windows) {
        if (workspaceOf(membership.scope) > count) membership.scope = foldTarget(membership.scope, count);
    }
}

}  // namespace sliverine
