#pragma once
// The commands the user can give: their raw names (the words of stored bindings, the command
// line, the command port and URL commands), titles, groups and the two derived classifications.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strip/RawEnum.hpp"

namespace sliverine {

/// Seventy commands; the declared order is the order of every listing of all commands.
enum class Action {
    focusLeft,
    focusRight,
    focusUp,
    focusDown,
    focusFirst,
    focusLast,
    focusNextDisplay,
    focusPreviousDisplay,
    focusColumn1,
    focusColumn2,
    focusColumn3,
    focusColumn4,
    focusColumn5,
    focusColumn6,
    focusColumn7,
    focusColumn8,
    focusColumn9,
    moveLeft,
    moveRight,
    moveUp,
    moveDown,
    moveToFirst,
    moveToLast,
    moveToNextDisplay,
    moveToPreviousDisplay,
    moveToSelectedDisplay,
    pinColumnLeft,
    pinColumnRight,
    unpinColumn,
    cycleWidth,
    cycleWidthBack,
    fullWidth,
    center,
    widen,
    narrow,
    stackIntoLeft,
    stackIntoRight,
    popOut,
    popOutLeft,
    increaseStackHeight,
    decreaseStackHeight,
    equalizeStackHeights,
    toggleColumnTabs,
    previousTab,
    nextTab,
    previousWorkspace,
    nextWorkspace,
    switchWorkspace1,
    switchWorkspace2,
    switchWorkspace3,
    switchWorkspace4,
    switchWorkspace5,
    switchWorkspace6,
    switchWorkspace7,
    switchWorkspace8,
    switchWorkspace9,
    sendToWorkspace1,
    sendToWorkspace2,
    sendToWorkspace3,
    sendToWorkspace4,
    sendToWorkspace5,
    sendToWorkspace6,
    sendToWorkspace7,
    sendToWorkspace8,
    sendToWorkspace9,
    toggleFloat,
    retile,
    togglePause,
    toggleCarousel,
    showMinimap,
};

template <>
struct RawTexts<Action> {
    static constexpr std::array<std::string_view, 70> values{
        "focusLeft",        "focusRight",           "focusUp",
        "focusDown",        "focusFirst",           "focusLast",
        "focusNextDisplay", "focusPreviousDisplay", "focusColumn1",
        "focusColumn2",     "focusColumn3",         "focusColumn4",
        "focusColumn5",     "focusColumn6",         "focusColumn7",
        "focusColumn8",     "focusColumn9",         "moveLeft",
        "moveRight",        "moveUp",               "moveDown",
        "moveToFirst",      "moveToLast",           "moveToNextDisplay",
        "moveToPreviousDisplay", "moveToSelectedDisplay", "pinColumnLeft",
        "pinColumnRight",   "unpinColumn",          "cycleWidth",
        "cycleWidthBack",   "fullWidth",            "center",
        "widen",            "narrow",               "stackIntoLeft",
        "stackIntoRight",   "popOut",               "popOutLeft",
        "increaseStackHeight", "decreaseStackHeight", "equalizeStackHeights",
        "toggleColumnTabs", "previousTab",          "nextTab",
        "previousWorkspace", "nextWorkspace",       "switchWorkspace1",
        "switchWorkspace2", "switchWorkspace3",     "switchWorkspace4",
        "switchWorkspace5", "switchWorkspace6",     "switchWorkspace7",
        "switchWorkspace8", "switchWorkspace9",     "sendToWorkspace1",
        "sendToWorkspace2", "sendToWorkspace3",     "sendToWorkspace4",
        "sendToWorkspace5", "sendToWorkspace6",     "sendToWorkspace7",
        "sendToWorkspace8", "sendToWorkspace9",     "toggleFloat",
        "retile",           "togglePause",          "toggleCarousel",
        "showMinimap",
    };
};

/// The groups in which the settings window lists the commands, in this order.
enum class ActionGroup { navigation, moving, sizing, stacks, workspaces, other };

template <>
struct RawTexts<ActionGroup> {
    static constexpr std::array<std::string_view, 6> values{"navigation", "moving",     "sizing",
                                                            "stacks",     "workspaces", "other"};
};

/// How a workspace command picks its workspace.
enum class WorkspaceCommandKind {
    /// Go to workspace N.
    absolute,
    /// Step by one, up or down.
    relative,
    /// Send the focused window to workspace N.
    send,
};

struct WorkspaceCommand {
    /// The workspace 1 to 9, or the step −1 / +1 for a relative command.
    std::int64_t number = 0;
    WorkspaceCommandKind kind = WorkspaceCommandKind::absolute;

    friend bool operator==(const WorkspaceCommand&, const WorkspaceCommand&) = default;
};

/// The user-visible title in the current language.
std::string title(Action action);
/// The user-visible group title in the current language.
std::string title(ActionGroup group);

/// The commands a group lists, in display order; every command is listed by exactly one group.
const std::vector<Action>& actions(ActionGroup group);
/// The group that lists a command.
ActionGroup group(Action action);

/// Present only for the twenty workspace commands.
std::optional<WorkspaceCommand> workspaceCommand(Action action);
/// 1 to 9 for focusColumn1 ... focusColumn9; absent for every other command.
std::optional<std::int64_t> columnNumber(Action action);

}  // namespace sliverine
