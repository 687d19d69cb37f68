#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/Localization.hpp"
#include "settings/Action.hpp"

using namespace sliverine;

TEST(Action, RawNamesAreExactAndFollowTheDeclaredOrder) {
    const auto all = allCases<Action>();
    ASSERT_EQ(all.size(), 70u);
    EXPECT_EQ(fromRaw<Action>("focusLeft"), Action::focusLeft);
    EXPECT_EQ(static_cast<int>(*fromRaw<Action>("showMinimap")), 69);
    for (const char* text : {"FocusLeft", " focusLeft", "focusLeft ", "", "focusleft", "focusColumn10"})
        EXPECT_FALSE(fromRaw<Action>(text).has_value()) << text;
    for (Action a : all) EXPECT_EQ(fromRaw<Action>(rawValue(a)), a);
    EXPECT_EQ(rawValue(Action::switchWorkspace1), "switchWorkspace1");
    EXPECT_EQ(rawValue(Action::sendToWorkspace9), "sendToWorkspace9");
    EXPECT_EQ(rawValue(Action::popOutLeft), "popOutLeft");
}

TEST(Action, EnglishTitles) {
    EXPECT_EQ(title(Action::focusLeft), "Focus window on the left");
    EXPECT_EQ(title(Action::focusColumn3), "Focus window 3");
    EXPECT_EQ(title(Action::sendToWorkspace9), "Send window to workspace 9");
    EXPECT_EQ(title(Action::switchWorkspace4), "Switch to workspace 4");
    EXPECT_EQ(title(Action::previousWorkspace), "Previous workspace");
    EXPECT_EQ(title(Action::nextWorkspace), "Next workspace");
    EXPECT_EQ(title(Action::togglePause), "Pause / resume Wideloom Windows");
    EXPECT_EQ(title(ActionGroup::stacks), "Stacks");

    // Every command in declared order, against its English title (a missing title would show the
    // raw name instead).
    std::vector<std::string> expected = {
        "Focus window on the left", "Focus window on the right", "Focus window above (in stack)", "Focus window below (in stack)",
        "Focus first window", "Focus last window", "Focus next display", "Focus previous display"};
    for (int n = 1; n <= 9; ++n) expected.push_back("Focus window " + std::to_string(n));
    for (const char* t : {"Move window left", "Move window right", "Move window up (in stack)", "Move window down (in stack)",
                          "Move window to start", "Move window to end", "Move window to next display", "Move window to previous display",
                          "Move window to selected display", "Pin column to left edge", "Pin column to right edge", "Unpin column",
                          "Cycle preset widths", "Cycle preset widths backwards", "Toggle full width", "Center focused window",
                          "Make wider", "Make narrower", "Stack into left column", "Stack into right column", "Pop out to the right",
                          "Pop out to the left", "Increase focused window height in stack", "Decrease focused window height in stack",
                          "Equalize heights in stack", "Toggle tabbed column", "Select previous tab", "Select next tab",
                          "Previous workspace", "Next workspace"})
        expected.push_back(t);
    for (int n = 1; n <= 9; ++n) expected.push_back("Switch to workspace " + std::to_string(n));
    for (int n = 1; n <= 9; ++n) expected.push_back("Send window to workspace " + std::to_string(n));
    for (const char* t : {"Float / tile focused window", "Re-tile everything", "Pause / resume Wideloom Windows", "Toggle carousel mode",
                          "Show the minimap"})
        expected.push_back(t);
    const auto all = allCases<Action>();
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(title(all[i]), expected[i]) << rawValue(all[i]);

    const std::vector<std::string> groups = {"Navigation", "Moving", "Sizing", "Stacks", "Workspaces", "Other"};
    const auto allGroups = allCases<ActionGroup>();
    ASSERT_EQ(allGroups.size(), groups.size());
    for (std::size_t i = 0; i < allGroups.size(); ++i) EXPECT_EQ(title(allGroups[i]), groups[i]);
}

TEST(Action, GroupsListEveryCommandOnceInDisplayOrder) {
    std::multiset<Action> listed;
    for (ActionGroup g : allCases<ActionGroup>()) {
        for (Action a : actions(g)) {
            listed.insert(a);
            EXPECT_EQ(group(a), g) << rawValue(a);
        }
    }
    EXPECT_EQ(listed.size(), 70u);
    for (Action a : allCases<Action>()) EXPECT_EQ(listed.count(a), 1u) << rawValue(a);

    const auto& stacks = actions(ActionGroup::stacks);
    ASSERT_EQ(stacks.size(), 10u);
    EXPECT_EQ(stacks[2], Action::popOutLeft);
    EXPECT_EQ(stacks[3], Action::popOut);
    EXPECT_EQ(actions(ActionGroup::navigation).size(), 17u);
    EXPECT_EQ(actions(ActionGroup::workspaces).front(), Action::previousWorkspace);
    EXPECT_EQ(actions(ActionGroup::workspaces).back(), Action::sendToWorkspace9);
    EXPECT_EQ(actions(ActionGroup::other).back(), Action::showMinimap);
}

TEST(Action, WorkspaceCommandsAndColumnNumbers) {
    EXPECT_EQ(workspaceCommand(Action::switchWorkspace1), (WorkspaceCommand{1, WorkspaceCommandKind::absolute}));
    EXPECT_EQ(workspaceCommand(Action::switchWorkspace9), (WorkspaceCommand{9, WorkspaceCommandKind::absolute}));
    EXPECT_EQ(workspaceCommand(Action::sendToWorkspace5), (WorkspaceCommand{5, WorkspaceCommandKind::send}));
    EXPECT_EQ(workspaceCommand(Action::nextWorkspace), (WorkspaceCommand{1, WorkspaceCommandKind::relative}));
    EXPECT_EQ(workspaceCommand(Action::previousWorkspace), (WorkspaceCommand{-1, WorkspaceCommandKind::relative}));
    EXPECT_FALSE(workspaceCommand(Action::focusColumn1));
    EXPECT_FALSE(workspaceCommand(Action::toggleFloat));

    int workspaceCount = 0, columnCount = 0;
    for (Action a : allCases<Action>()) {
        workspaceCount += workspaceCommand(a).has_value();
        columnCount += columnNumber(a).has_value();
    }
    EXPECT_EQ(workspaceCount, 20);
    EXPECT_EQ(columnCount, 9);
    EXPECT_EQ(columnNumber(Action::focusColumn1), 1);
    EXPECT_EQ(columnNumber(Action::focusColumn9), 9);
    EXPECT_FALSE(columnNumber(Action::switchWorkspace1));
    EXPECT_FALSE(columnNumber(Action::focusLast));
}

TEST(Action, TitlesFollowTheInterfaceLanguage) {
    platform::setLanguage(std::string("de"));
    EXPECT_EQ(title(Action::focusLeft), "Fenster links fokussieren");
    EXPECT_EQ(title(Action::focusColumn3), "Fenster 3 fokussieren");
    EXPECT_EQ(title(Action::sendToWorkspace9), "Fenster an Arbeitsbereich 9 senden");
    EXPECT_EQ(title(ActionGroup::other), "Sonstiges");
    platform::setLanguage(std::string("ja"));
    EXPECT_EQ(title(Action::switchWorkspace2), "ワークスペース 2 に切り替え");
    platform::setLanguage(std::string("en"));
    EXPECT_EQ(title(Action::focusColumn3), "Focus window 3");
}
