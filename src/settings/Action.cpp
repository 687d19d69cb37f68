/*
 * Describes the program's commands: their titles, their groups, and the number that a numbered
 * command carries. Nearly all of it rests on the declared order of `Action`, because groups and
 * numbered families are recognised as ranges of enumerator values. `title` first asks
 * `workspaceCommand` and `columnNumber` whether the command carries a number, and falls back to
 * the fixed titles. `actions` and `group` describe the same grouping from opposite sides, so a
 * command that is added or moved in the enumeration has to suit both.
 */
#include "settings/Action.hpp"

#include <cstddef>

#include "platform/foundation/Localization.hpp"

namespace sliverine {

namespace {

constexpr std::int64_t index(Action a) { return static_cast<std::int64_t>(a); }

/// The commands of a contiguous declared range [first, last].
std::vector<Action> range(Action first, Action last) {
    std::vector<Action> out;
    // The last command is included. Every value between the two ends is cast back to a command, so
    // the enumeration must have no gaps within a range.
    for (std::int64_t i = index(first); i <= index(last); ++i) out.push_back(static_cast<Action>(i));
    return out;
}

std::vector<Action> concat(std::vector<Action> a, const std::vector<Action>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// Fixed English titles; the numbered and workspace titles are built in `title`.
std::string_view fixedTitle(Action a) {
    switch (a) {
        case Action::focusLeft: return "Focus window on the left";
        case Action::focusRight: return "Focus window on the right";
        case Action::focusUp: return "Focus window above (in stack)";
        case Action::focusDown: return "Focus window below (in stack)";
        case Action::focusFirst: return "Focus first window";
        case Action::focusLast: return "Focus last window";
        case Action::focusNextDisplay: return "Focus next display";
        case Action::focusPreviousDisplay: return "Focus previous display";
        case Action::moveLeft: return "Move window left";
        case Action::moveRight: return "Move window right";
        case Action::moveUp: return "Move window up (in stack)";
        case Action::moveDown: return "Move window down (in stack)";
        case Action::moveToFirst: return "Move window to start";
        case Action::moveToLast: return "Move window to end";
        case Action::moveToNextDisplay: return "Move window to next display";
        case Action::moveToPreviousDisplay: return "Move window to previous display";
        case Action::moveToSelectedDisplay: return "Move window to selected display";
        case Action::pinColumnLeft: return "Pin column to left edge";
        case Action::pinColumnRight: return "Pin column to right edge";
        case Action::unpinColumn: return "Unpin column";
        case Action::cycleWidth: return "Cycle preset widths";
        case Action::cycleWidthBack: return "Cycle preset widths backwards";
        case Action::fullWidth: return "Toggle full width";
        case Action::center: return "Center focused window";
        case Action::widen: return "Make wider";
        case Action::narrow: return "Make narrower";
        case Action::stackIntoLeft: return "Stack into left column";
        case Action::stackIntoRight: return "Stack into right column";
        case Action::popOut: return "Pop out to the right";
        case Action::popOutLeft: return "Pop out to the left";
        case Action::increaseStackHeight: return "Increase focused window height in stack";
        case Action::decreaseStackHeight: return "Decrease focused window height in stack";
        case Action::equalizeStackHeights: return "Equalize heights in stack";
        case Action::toggleColumnTabs: return "Toggle tabbed column";
        case Action::previousTab: return "Select previous tab";
        case Action::nextTab: return "Select next tab";
        case Action::previousWorkspace: return "Previous workspace";
        case Action::nextWorkspace: return "Next workspace";
        case Action::toggleFloat: return "Float / tile focused window";
        case Action::retile: return "Re-tile everything";
        case Action::togglePause: return "Pause / resume Wideloom Windows";
        case Action::toggleCarousel: return "Toggle carousel mode";
        case Action::showMinimap: return "Show the minimap";
        // Commands without words of their own here show their raw value, so a new command has a
        // readable title only once it gets a case above.
        default: return rawValue(a);
    }
}

}  // namespace

std::string title(Action action) {
    // Workspace commands are settled before the column and fixed titles. The number goes into the
    // localized format as an argument, so one translated text serves all nine workspaces; the cast
    // to `long long` matches its `%lld`.
    if (auto ws = workspaceCommand(action)) {
        switch (ws->kind) {
            case WorkspaceCommandKind::send:
                return platform::localizedFormat("Send window to workspace %lld", static_cast<long long>(ws->number));
            case WorkspaceCommandKind::absolute:
                return platform::localizedFormat("Switch to workspace %lld", static_cast<long long>(ws->number));
            case WorkspaceCommandKind::relative:
                // A relative command's number is a direction, not a workspace: -1 gives the
                // previous one and 1 the next.
                return platform::localized(ws->number < 0 ? "Previous workspace" : "Next workspace");
        }
    }
    if (auto n = columnNumber(action)) return platform::localizedFormat("Focus window %lld", static_cast<long long>(*n));
    return platform::localized(fixedTitle(action));
}

std::string title(ActionGroup group) {
    switch (group) {
        case ActionGroup::navigation: return platform::localized("Navigation");
        case ActionGroup::moving: return platform::localized("Moving");
        case ActionGroup::sizing: return platform::localized("Sizing");
        case ActionGroup::stacks: return platform::localized("Stacks");
        case ActionGroup::workspaces: return platform::localized("Workspaces");
        case ActionGroup::other: return platform::localized("Other");
    }
    return std::string(rawValue(group));
}

const std::vector<Action>& actions(ActionGroup group) {
    // Built once, on the first call, and returned by reference, so callers may keep the reference.
    // The lists must stand in the declared order of `ActionGroup`, because the group's value is
    // the index into the array. A seventh group would need a seventh list, or the lookup would run
    // past the end.
    static const std::array<std::vector<Action>, 6> lists{
        range(Action::focusLeft, Action::focusColumn9),
        range(Action::moveLeft, Action::unpinColumn),
        range(Action::cycleWidth, Action::narrow),
        // popOutLeft is listed before popOut, unlike the declared order.
        std::vector<Action>{Action::stackIntoLeft, Action::stackIntoRight, Action::popOutLeft, Action::popOut,
                            Action::increaseStackHeight, Action::decreaseStackHeight,
                            Action::equalizeStackHeights, Action::toggleColumnTabs, Action::previousTab,
                            Action::nextTab},
        concat(range(Action::previousWorkspace, Action::nextWorkspace),
               range(Action::switchWorkspace1, Action::sendToWorkspace9)),
        range(Action::toggleFloat, Action::showMinimap),
    };
    return lists[static_cast<std::size_t>(group)];
}

ActionGroup group(Action action) {
    // Each test checks only the upper end of a group, so the tests must stay in ascending order.
    // `cycleWidth`, for instance, lies beyond `unpinColumn` but not beyond `narrow`, and so
    // belongs to sizing. The bounds are the last commands of the ranges in `actions`; extending a
    // group at its end means changing both places. Whatever follows `sendToWorkspace9` counts as
    // other.
    const std::int64_t i = index(action);
    if (i <= index(Action::focusColumn9)) return ActionGroup::navigation;
    if (i <= index(Action::unpinColumn)) return ActionGroup::moving;
    if (i <= index(Action::narrow)) return ActionGroup::sizing;
    if (i <= index(Action::nextTab)) return ActionGroup::stacks;
    if (i <= index(Action::sendToWorkspace9)) return ActionGroup::workspaces;
    return ActionGroup::other;
}

std::optional<WorkspaceCommand> workspaceCommand(Action action) {
    const std::int64_t i = index(action);
    // The two relative commands carry a step, while the numbered ones below carry a workspace
    // counted from 1. Those are measured from the first command of their own range:
    // `sendToWorkspace3` lies 2 after `sendToWorkspace1`, and 2 + 1 gives workspace 3.
    if (action == Action::previousWorkspace) return WorkspaceCommand{-1, WorkspaceCommandKind::relative};
    if (action == Action::nextWorkspace) return WorkspaceCommand{1, WorkspaceCommandKind::relative};
    if (i >= index(Action::switchWorkspace1) && i <= index(Action::switchWorkspace9))
        return WorkspaceCommand{i - index(Action::switchWorkspace1) + 1, WorkspaceCommandKind::absolute};
    if (i >= index(Action::sendToWorkspace1) && i <= index(Action::sendToWorkspace9))
        return WorkspaceCommand{i - index(Action::sendToWorkspace1) + 1, WorkspaceCommandKind::send};
    return std::nullopt;
}

std::optional<std::int64_t> columnNumber(Action action) {
    const std::int64_t i = index(action);
    // Unlike the workspace numbers, this one is taken from a fixed offset and not from the start
    // of the range. Index 8 gives column 1 and index 16 gives column 9, so declaring another
    // command ahead of `focusColumn1` shifts every column number unless the offset changes with
    // it.
    if (i >= index(Action::focusColumn1) && i <= index(Action::focusColumn9)) return i - 7;
    return std::nullopt;
}

}  // namespace sliverine
