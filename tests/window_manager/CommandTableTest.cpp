// The command table: every command pressed as a person would, through the registered hot keys,
// on a simulated desktop, with the strips, frames and records it leaves once everything settled.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/WindowLetters.hpp"
#include "window_manager/CommandScene.hpp"

namespace sliverine::test {
namespace {

// Presses each command on a simulated desktop and compares what is left once the windows have come
// to rest. A row names the command, the strips before and after it in notation, and optional setup
// and check hooks. stripRows() spells out the layout commands, workspaceRows() derives its rows
// from workspaceCommand(), and allRows() joins them for both the parameterized test and the
// coverage test. A run sets the strips, calls setup, settles, presses, settles again and only then
// compares, so setup shapes the starting state and check sees the final one.
struct Row {
    Action action;
    // Must be at least the number of strips in "before", because the test looks up a display for
    // each of them and displayIDs().at() throws past the end.
    int displays = 1;
    /// The strip of each display before and after; an empty "after" is not compared.
    std::vector<std::string> before;
    // May stay empty altogether; then no strip is compared and the row relies on its check and on
    // the expectations shared by all rows.
    std::vector<std::string> after;
    std::function<void(CommandScene&)> setup = {};
    std::function<void(CommandScene&)> check = {};
};

/// Commands that end by focusing the focused column's active window of the strip they change.
bool endsInFocus(Action action) {
    // The numbered column focuses are not listed as cases: they reach the default branch, where
    // columnNumber() has a value for them.
    switch (action) {
        case Action::focusLeft:
        case Action::focusRight:
        case Action::focusUp:
        case Action::focusDown:
        case Action::focusFirst:
        case Action::focusLast:
        case Action::focusNextDisplay:
        case Action::focusPreviousDisplay:
        case Action::moveToNextDisplay:
        case Action::moveToPreviousDisplay:
        case Action::moveToSelectedDisplay:
        case Action::toggleColumnTabs:
        case Action::previousTab:
        case Action::nextTab:
            return true;
        default:
            return columnNumber(action).has_value();
    }
}

std::vector<Row> stripRows() {
    // Goes through CommandScene::focus(), so the application's focus and the manager's
    // actualFocusedWindow both name the window before the command is pressed, not just the star in
    // the strip.
    const auto focusOn = [](WindowID w) { return [w](CommandScene& s) { s.focus(w); }; };
    // Printed strips show where a is listed; this also requires the manager's display record for a
    // to name the second display and its layout frame to overlap that display.
    const auto moved = [](CommandScene& s) {
        EXPECT_EQ(s.wm().windowDisplays.at(a), s.displayID(1));
        EXPECT_FALSE(s.wm().layoutFrames.at(a).intersection(s.state(1)->info.frame).isEmpty());
    };
    // Column b starts at 0.5, the middle preset, so one step forward gives 0.75 and one step back
    // gives 0.25.
    const auto presets = [](CommandScene& s) { s.scene.settings->widthPresets = std::vector<double>{0.25, 0.5, 0.75}; };
    const auto pinnedTo = [](EdgeSide side) {
        return [side](CommandScene& s) {
            // The pin rows leave "after" empty, so the pin is verified here. Column 1 is b's, and
            // the assertion returns before an absent pin would be dereferenced.
            const auto& pin = s.strip()->columns[1]->pin;
            ASSERT_TRUE(pin);
            EXPECT_EQ(pin->side, side);
            EXPECT_EQ(pin->scope, s.state()->currentKey());
        };
    };
    // In the notation a bracket pair is a column, | separates stacked windows, angle brackets mark
    // a tabbed column, * marks the active window of the focused column and @ gives a width
    // proportion, as in [b*]@0.75.
    std::vector<Row> rows = {
        {Action::focusLeft, 1, {"[a] [b*] [c]"}, {"[a*] [b] [c]"}},
        {Action::focusRight, 1, {"[a] [b*] [c]"}, {"[a] [b] [c*]"}},
        {Action::focusUp, 1, {"[a|b*] [c]"}, {"[a*|b] [c]"}},
        {Action::focusDown, 1, {"[a*|b] [c]"}, {"[a|b*] [c]"}},
        {Action::focusFirst, 1, {"[a] [b] [c*]"}, {"[a*] [b] [c]"}},
        {Action::focusLast, 1, {"[a*] [b] [c]"}, {"[a] [b] [c*]"}},
        {Action::focusNextDisplay, 2, {"[a*] [b]", "[c*] [d]"}, {"[a*] [b]", "[c] [d*]"},
         [](CommandScene& s) {
             // The second strip shows c as focused, but d is recorded as last focused on that
             // display. Ending on d proves that the record decides, not the strip's star.
             s.focus(a);
             s.strip(1)->lastFocusedWindows[s.displayID(1)] = d;
         }},
        {Action::focusPreviousDisplay, 2, {"[a*] [b]", "[c*] [d]"}, {"[a*] [b]", "[c] [d*]"},
         [](CommandScene& s) {
             // From the first of two displays, going back wraps around to the second, so the
             // outcome equals that of focusNextDisplay.
             s.focus(a);
             s.strip(1)->lastFocusedWindows[s.displayID(1)] = d;
         }},
        {Action::focusColumn1, 1, {"[a] [b] [c*]"}, {"[a*] [b] [c]"}},
        {Action::moveLeft, 1, {"[a] [b*] [c]"}, {"[b*] [a] [c]"}},
        {Action::moveRight, 1, {"[a] [b*] [c]"}, {"[a] [c] [b*]"}},
        {Action::moveUp, 1, {"[a|b*] [c]"}, {"[b*|a] [c]"}},
        {Action::moveDown, 1, {"[a*|b] [c]"}, {"[b|a*] [c]"}},
        {Action::moveToFirst, 1, {"[a] [b] [c*]"}, {"[c*] [a] [b]"}},
        {Action::moveToLast, 1, {"[a*] [b] [c]"}, {"[b] [c] [a*]"}},
        {Action::moveToNextDisplay, 2, {"[a*] [b]", "[c*]"}, {"[b*]", "[c] [a*]"}, focusOn(a), moved},
        {Action::moveToPreviousDisplay, 2, {"[a*] [b]", "[c*]"}, {"[b*]", "[c] [a*]"}, focusOn(a), moved},
        {Action::moveToSelectedDisplay, 2, {"[a*] [b]", "[c*]"}, {"[b*]", "[c] [a*]"},
         [](CommandScene& s) {
             s.focus(a);
             // The destination of this command comes from the setting, so it has to be filled in
             // before the key is pressed.
             s.scene.settings->windowTransferDisplayID = s.displayID(1);
         },
         moved},
        {Action::pinColumnLeft, 1, {"[a] [b*] [c]"}, {}, focusOn(b), pinnedTo(EdgeSide::left)},
        {Action::pinColumnRight, 1, {"[a] [b*] [c]"}, {}, focusOn(b), pinnedTo(EdgeSide::right)},
        {Action::unpinColumn, 1, {"[a] [b*] [c]"}, {"[a] [b*] [c]"},
         [](CommandScene& s) {
             // Unpinning needs a pinned column to start from; the scope is the current key, the
             // same one the pin commands are expected to record.
             s.strip()->columns[1]->pin = ColumnPin{EdgeSide::left, s.state()->currentKey()};
             s.strip()->columns[0]->offset = Spring{40, 0, 3};
         },
         [](CommandScene& s) {
             // Every column is checked, not just the unpinned one, since setup gave the
             // neighbouring column a an offset of its own.
             for (const auto& column : s.strip()->columns) EXPECT_EQ(column->offset, Spring{});
         }},
        {Action::cycleWidth, 1, {"[a] [b*] [c]"}, {"[a] [b*]@0.75 [c]"}, presets},
        {Action::cycleWidthBack, 1, {"[a] [b*] [c]"}, {"[a] [b*]@0.25 [c]"}, presets},
        {Action::fullWidth, 1, {"[a] [b*] [c]"}, {"[a] [b*]@1 [c]"}, {},
         [](CommandScene& s) { EXPECT_EQ(s.strip()->columns[1]->proportionBeforeFullWidth, 0.5); }},
        {Action::center, 1, {"[a*]@0.3 [b] [c]"}, {"[a*]@0.3 [b] [c]"}, {},
         [](CommandScene& s) { EXPECT_NEAR(s.scene.frame(a).midX(), s.state()->info.visibleFrame.midX(), 1); }},
        {Action::widen, 1, {"[a] [b*]@0.98 [c]"}, {"[a] [b*]@1 [c]"}},
        {Action::narrow, 1, {"[a] [b*]@0.12 [c]"}, {"[a] [b*]@0.1 [c]"}},
        {Action::stackIntoLeft, 1, {"[a] [b*] [c]"}, {"[a|b*] [c]"}},
        {Action::stackIntoRight, 1, {"[a] [b*] [c]"}, {"[a] [c|b*]"}},
        {Action::popOut, 1, {"[a|b*] [c]"}, {"[a] [b*] [c]"}},
        {Action::popOutLeft, 1, {"[a|b*] [c]"}, {"[b*] [a] [c]"}},
        {Action::increaseStackHeight, 1, {"[a*|b] [c]"}, {"[a*|b] [c]"}, {},
         [](CommandScene& s) { EXPECT_GT(s.scene.frame(a).height(), s.scene.frame(b).height()); }},
        {Action::decreaseStackHeight, 1, {"[a*|b] [c]"}, {"[a*|b] [c]"}, {},
         [](CommandScene& s) { EXPECT_LT(s.scene.frame(a).height(), s.scene.frame(b).height()); }},
        {Action::equalizeStackHeights, 1, {"[a*|b] [c]"}, {"[a*|b] [c]"},
         [](CommandScene& s) { s.strip()->columns[0]->stackHeightRatios = Column::HeightTable{{a, 0.7}, {b, 0.3}}; },
         [](CommandScene& s) {
             // Equalizing has to drop the ratio table itself. Without a table the stack shares its
             // height equally, which the frame comparison confirms within one point.
             EXPECT_FALSE(s.strip()->columns[0]->stackHeightRatios);
             EXPECT_NEAR(s.scene.frame(a).height(), s.scene.frame(b).height(), 1);
         }},
        {Action::toggleColumnTabs, 1, {"[a*|b] [c]"}, {"<a*|b> [c]"}},
        {Action::previousTab, 1, {"<a*|b|c> [d]"}, {"<a|b|c*> [d]"}},
        {Action::nextTab, 1, {"<a*|b|c> [d]"}, {"<a|b*|c> [d]"}},
        {Action::toggleFloat, 1, {"[a] [b*] [c]"}, {"[a] [c*]"}, focusOn(b),
         [](CommandScene& s) {
             // The floating frame is centred in the area below the 25-point menu bar: 288 + 864 +
             // 288 = 1440 across, and 131 points stay free above (156 − 25) and below (900 − 156 −
             // 613).
             EXPECT_EQ(s.scene.frame(b), (platform::Rect{288, 156, 864, 613}));
             EXPECT_EQ(s.wm().windowRuleDecisions.at(b).manual, AppRule::Disposition::floating);
         }},
        {Action::retile, 1, {"[a*] [b]"}, {},
         [](CommandScene& s) {
             // The scene opens only a and b, so this creates a decision for a window that does not
             // exist. The check uses at(), so the entry must survive retiling with just its manual
             // choice cleared.
             s.wm().windowRuleDecisions[c].manual = AppRule::Disposition::floating;
         },
         [](CommandScene& s) { EXPECT_FALSE(s.wm().windowRuleDecisions.at(c).manual); }},
        {Action::togglePause, 1, {"[a*] [b]"}, {}, {},
         [](CommandScene& s) { EXPECT_FALSE(s.scene.settings->enabled.get()); }},
        {Action::toggleCarousel, 1, {"[a*] [b]"}, {"[a*] [b]"}, {},
         [](CommandScene& s) { EXPECT_TRUE(s.scene.settings->carouselMode.get()); }},
        {Action::showMinimap, 1, {"[a*] [b]"}, {"[a*] [b]"}, {},
         [](CommandScene& s) { EXPECT_GT(s.overlays().minimapRefreshes, 0); }},
    };
    // The strip has three columns, so number 2 lands on b, 3 on c, and 4 to 9 stop at the last
    // column, which is c again.
    for (const auto action : {Action::focusColumn2, Action::focusColumn3, Action::focusColumn4, Action::focusColumn5,
                              Action::focusColumn6, Action::focusColumn7, Action::focusColumn8, Action::focusColumn9}) {
        const auto n = columnNumber(action).value();
        rows.push_back({action, 1, {"[a*] [b] [c]"}, {n == 2 ? "[a] [b*] [c]" : "[a] [b] [c*]"}});
    }
    return rows;
}

/// The twenty workspace commands from workspace 1 of 4 with a focused: a switch elsewhere
/// minimizes the windows and shows the destination, a send minimizes a alone and keeps the
/// display on 1; a number beyond the count or workspace 1 itself leaves everything as it was.
std::vector<Row> workspaceRows() {
    std::vector<Row> rows;
    for (const auto action : allCases<Action>()) {
        const auto command = workspaceCommand(action);
        // Commands that are not about workspaces are skipped here and need a row in stripRows();
        // the coverage test fails if neither function supplies one.
        if (!command) continue;
        // Stays 1 when a numbered command exceeds the four workspaces: number 7 passes neither
        // condition below, so the row expects no change.
        std::int64_t target = 1;
        // Relative steps wrap around: from workspace 1 of 4, forward leads to 2 and backward to 4.
        if (command->kind == WorkspaceCommandKind::relative) target = command->number > 0 ? 2 : 4;
        if (command->kind != WorkspaceCommandKind::relative && command->number <= 4) target = command->number;
        const bool send = command->kind == WorkspaceCommandKind::send;
        const std::int64_t shown = send ? 1 : target;
        const auto setup = [](CommandScene& s) {
            s.scene.settings->workspacesEnabled = true;
            s.focus(a);
        };
        // A switch to another workspace arrives at an empty strip, and its empty string means that
        // no strip is compared. After a send b is the only window left and takes the focus.
        const std::string after = target == 1 ? "[a*] [b]" : (send ? "[b*]" : "");
        rows.push_back({action, 1, {"[a*] [b]"}, {after}, setup, [shown, target, send](CommandScene& s) {
                            EXPECT_EQ(s.state()->activeWorkspace, shown);
                            EXPECT_EQ(s.scene.minimized(a), target != 1);
                            EXPECT_EQ(s.scene.minimized(b), target != 1 && !send);
                        }});
    }
    return rows;
}

// Both the coverage test and the parameterized suite take their rows from here, so the rows
// counted are the rows run.
std::vector<Row> allRows() {
    auto rows = stripRows();
    for (auto& row : workspaceRows()) rows.push_back(std::move(row));
    return rows;
}

/// The letters the strips of a row hold, in order: the windows the scene opens. Any other
/// window of the application would be admitted into a strip by its rule.
std::string lettersOf(const std::vector<std::string>& strips) {
    std::string letters;
    for (const auto& strip : strips) {
        for (const char ch : strip) {
            // Brackets, stars, digits and the like are skipped and a repeated letter is taken
            // once: "[a*]@0.3 [b]" and "[c*]" give "abc".
            if (ch >= 'a' && ch <= 'z' && letters.find(ch) == std::string::npos) letters += ch;
        }
    }
    return letters;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Failures
// then name the command instead of dumping the row's bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << rawValue(row.action); }

class CommandTable : public ::testing::TestWithParam<Row> {};

// A multiset keeps duplicates, so a command listed twice fails as surely as one left out. The
// final size comparison also catches a row whose action is not among allCases().
TEST(CommandTableCoverage, OneRowPerCommand) {
    std::multiset<Action> listed;
    for (const auto& row : allRows()) listed.insert(row.action);
    for (const auto action : allCases<Action>()) EXPECT_EQ(listed.count(action), 1u) << rawValue(action);
    EXPECT_EQ(listed.size(), allCases<Action>().size());
}

TEST_P(CommandTable, PressedKeyLeavesStripsFramesAndRecords) {
    const auto& row = GetParam();
    CommandScene s(row.displays, lettersOf(row.before));
    for (std::size_t i = 0; i < row.before.size(); ++i) s.scene.setStrip(row.before[i], s.displayID(i));
    if (row.setup) row.setup(s);
    // The key must meet a desktop at rest; otherwise movement left over from setup could be
    // mistaken for an effect of the command.
    ASSERT_TRUE(s.scene.settle());

    s.scene.press(row.action);
    ASSERT_TRUE(s.scene.settle());

    for (std::size_t i = 0; i < row.after.size(); ++i) {
        if (!row.after[i].empty()) {
            EXPECT_EQ(s.printed(i), row.after[i]) << "display " << i;
        }
    }
    // togglePause ends with management disabled, and then windows are not required to sit at their
    // targets.
    if (s.scene.settings->enabled.get()) {
        EXPECT_EQ(s.windowsOffTarget(), std::vector<WindowID>{});
    }
    if (endsInFocus(row.action)) {
        // The window that got the focus: the focused column's active window of the strip changed.
        const auto changed = row.displays > 1 ? s.strip(1) : s.strip(0);
        // Rows with two displays that end in focus all finish on the second one. Three records
        // must agree on the window there: the application's focused window, the frontmost process
        // and the manager's actualFocusedWindow.
        const auto expected = changed->focusedColumn()->activeWindow();
        const auto app = s.scene.desktop.application(s.pid);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->focusedWindow, expected);
        EXPECT_EQ(s.scene.desktop.frontmost(), s.pid);
        EXPECT_EQ(s.wm().actualFocusedWindow, expected);
    }
    if (row.check) row.check(s);
}

// The command's raw value becomes the test name, and GoogleTest requires such names to be unique,
// which holds while each command has a single row.
INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandTable, ::testing::ValuesIn(allRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(rawValue(info.param.action)); });

}  // namespace
}  // namespace sliverine::test
