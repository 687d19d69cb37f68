/*
 * Exercises the functions that edit saved strips: taking windows out, merging one strip into
 * another, ordering strip keys and folding surplus workspaces into the ones that remain. Inputs
 * are written in strip notation and turned into snapshots, and most results are compared as text,
 * so one string checks columns, pins and focus together. No window manager is built; the functions
 * work on the values they are handed. Window letters stand for IDs by their place in the alphabet,
 * a being 1 and z 26, which is why some expectations use numbers.
 */
#include <gtest/gtest.h>

#include "support/StripNotation.hpp"
#include "window_manager/workspaces/SavedStripFolding.hpp"

namespace sliverine {
namespace {

using test::makeStrip;
using test::windowId;
using test::windowName;

SavedStrip saved(std::string_view text) { return makeStrip(text)->snapshot(); }

/// Columns as "[a|b]", with "!L"/"!R" and the pin's storage key, and "*" after the focused column.
std::string columnsOf(const SavedStrip& strip) {
    std::string out;
    for (std::size_t i = 0; i < strip.columns.size(); ++i) {
        const auto& column = strip.columns[i];
        if (!out.empty()) out += ' ';
        out += '[';
        for (std::size_t w = 0; w < column.windows.size(); ++w) out += (w ? "|" : "") + windowName(column.windows[w]);
        out += ']';
        if (column.pin) out += (column.pin->side == EdgeSide::left ? "!L{" : "!R{") + column.pin->scope.storageKey() + "}";
        // The index is signed, hence the cast; one that matches no column prints no star.
        if (static_cast<std::int64_t>(i) == strip.focusedIndex) out += '*';
    }
    return out;
}

// The parse result is dereferenced unchecked, so the text must be a valid key such as D/1 or
// D/1/3.
DisplayStripKey key(std::string_view text) { return *DisplayStripKey::fromStorageKey(text); }

TEST(FilterSavedStrip, DropsEmptiedColumnsAndFollowsTheFocus) {
    struct Case {
        const char* strip;
        std::vector<const char*> removed;
        const char* columns;
        std::optional<const char*> focusedWindow;
    };
    const std::vector<Case> cases = {
        {"a [b|c*] d", {"c"}, "[a] [b]* [d]", std::nullopt},  // focused window gone: index stays, window cleared
        {"a b c d*", {"d"}, "[a] [b] [c]*", std::nullopt},    // index clamped to the last column
        {"a* [b|c] d", {"b", "c"}, "[a]* [d]", "a"},
        {"a b*", {"a", "b"}, "", std::nullopt},
        {"a [b|c*] d", {"a"}, "[b|c]* [d]", "c"},  // focus follows its column to the new index
    };
    for (const auto& c : cases) {
        std::set<WindowID> removed;
        for (auto name : c.removed) removed.insert(windowId(name));
        // In the first case b is still in the focused column, yet it does not inherit the focus.
        // Removing d in the second leaves indices 0 to 2, so 3 becomes 2.
        auto out = subtractSavedStripWindows(saved(c.strip), removed);
        EXPECT_EQ(columnsOf(out), c.columns) << c.strip;
        std::optional<WindowID> focused;
        if (c.focusedWindow) focused = windowId(*c.focusedWindow);
        EXPECT_EQ(out.focusedWindow, focused) << c.strip;
    }
}

TEST(FilterSavedStrip, TrimsRatiosTabsAndRememberedWindows) {
    auto strip = saved("<a|b^|c> d*");
    strip.columns[0].stackHeightRatios = std::map<WindowID, double>{{1, 0.2}, {2, 0.3}, {3, 0.5}};
    strip.preferredHeights = std::map<WindowID, double>{{2, 400}, {4, 300}};
    strip.lastFocusedWindows = std::map<std::string, WindowID>{{"D1", 2}, {"D2", 4}};
    strip.focusedWindow.reset();  // the focus then comes from the focused column's first window
    auto out = subtractSavedStripWindows(strip, {2});
    EXPECT_EQ(columnsOf(out), "[a|c] [d]*");
    EXPECT_EQ(out.columns[0].selectedWindow, WindowID{1});
    // The remaining shares are not scaled back up to 1: a keeps 0.2 and c keeps 0.5.
    EXPECT_EQ(*out.columns[0].stackHeightRatios, (std::map<WindowID, double>{{1, 0.2}, {3, 0.5}}));
    EXPECT_EQ(*out.preferredHeights, (std::map<WindowID, double>{{4, 300}}));
    // An entry naming the removed window is dropped, not pointed at a neighbour, so D1 goes.
    EXPECT_EQ(*out.lastFocusedWindows, (std::map<std::string, WindowID>{{"D2", 4}}));
    // A focus that was not stored is filled in, whereas a stored focus whose window is removed is
    // cleared.
    EXPECT_EQ(out.focusedWindow, WindowID{4});
}

TEST(MergeSavedStrips, AppendsWithoutDuplicatesAndKeepsOnePinPerEdge) {
    auto target = saved("a!L{D/1/2} b*");
    auto incoming = saved("c!L{D/1/3} [b|d] e!R{D/1/3}");
    incoming.preferredHeights = std::map<WindowID, double>{{4, 300}};
    mergeSavedStrips(target, incoming, key("D/1/2"));
    // The left edge is already taken by a, so c arrives unpinned; the right edge is free, so e
    // keeps its pin, moved to the target's key. Of [b|d] only d is added, because b is already in
    // the target, and the target's own focus stays.
    EXPECT_EQ(columnsOf(target), "[a]!L{D/1/2} [b]* [c] [d] [e]!R{D/1/2}");
    EXPECT_EQ(*target.preferredHeights, (std::map<WindowID, double>{{4, 300}}));
}

TEST(MergeSavedStrips, AnEmptyTargetTakesTheIncomingStripWhole) {
    SavedStrip target;
    auto incoming = saved("a b* c!R{D/1/3}");
    incoming.scrollPosition = 240;
    mergeSavedStrips(target, incoming, key("D/1/2"));
    // With no columns of its own, the target also takes over the focus and scroll position, but
    // the pin is still rescoped to the target's key.
    EXPECT_EQ(columnsOf(target), "[a] [b]* [c]!R{D/1/2}");
    EXPECT_EQ(target.scrollPosition, 240);
    EXPECT_EQ(target.focusedWindow, WindowID{2});
}

TEST(MergeSavedStrips, RescopesOnlyRuleGroupsOfTheSameDisplayAndSpace) {
    auto incoming = saved("a b");
    incoming.columns[0].appRuleGroup = AppRuleGroup{"com.example.mail", key("D/1/3")};
    incoming.columns[1].appRuleGroup = AppRuleGroup{"com.example.notes", key("E/1")};
    auto target = saved("c");
    mergeSavedStrips(target, incoming, key("D/1"));
    // The target's own c is column 0, so the incoming a and b are columns 1 and 2.
    EXPECT_EQ(target.columns[1].appRuleGroup->scope, key("D/1"));
    EXPECT_EQ(target.columns[2].appRuleGroup->scope, key("E/1"));
}

TEST(StripKeyOrder, SpaceTextFirstThenWorkspace) {
    std::vector<DisplayStripKey> keys = {key("D/9/3"), key("D/10/4"), key("D/10/3"), key("D/10")};
    sortStripKeys(keys);
    std::vector<std::string> texts;
    for (const auto& k : keys) texts.push_back(k.storageKey());
    // The Space is compared as text, so 10 sorts before 9; within a Space, the key without a
    // workspace comes first.
    EXPECT_EQ(texts, (std::vector<std::string>{"D/10", "D/10/3", "D/10/4", "D/9/3"}));
}

TEST(FoldWorkspaces, FourToTwoMergesThreeThenFour) {
    SavedLayout layout = {{"D/1/2", saved("a*")},
                          {"D/1/3", saved("b* a")},
                          {"D/1/4", saved("c*")},
                          {"D/1", saved("z*")},
                          {"bad key", saved("y*")}};
    WorkspaceBook book;
    book.selected = {{"D/1", 3}, {"E/1", 2}, {"F/1", 4}};
    book.windows[2] = {key("D/1/3"), 10, std::nullopt};
    book.windows[26] = {key("D/1"), 10, std::nullopt};
    foldWorkspacesBeyondCount(2, layout, book);
    // Strip 3 is merged before strip 4, giving b then c, and the a in strip 3 is dropped as a
    // repeat.
    EXPECT_EQ(columnsOf(layout.at("D/1/2")), "[a]* [b] [c]");
    EXPECT_FALSE(layout.contains("D/1/3"));
    EXPECT_FALSE(layout.contains("D/1/4"));
    EXPECT_EQ(columnsOf(layout.at("D/1")), "[z]*");
    EXPECT_TRUE(layout.contains("bad key"));
    // Selections above the count are lowered to it, even for F/1, which has no strip in the
    // layout.
    EXPECT_EQ(book.selected, (std::map<std::string, std::int64_t>{{"D/1", 2}, {"E/1", 2}, {"F/1", 2}}));
    // The window records must follow their strips: b moves to workspace 2, while z keeps the key
    // without a workspace.
    EXPECT_EQ(book.windows[2].scope, key("D/1/2"));
    EXPECT_EQ(book.windows[26].scope, key("D/1"));
}

TEST(FoldWorkspaces, OffFoldsEverythingIntoThePlainStrip) {
    SavedLayout layout = {{"D/1/2", saved("a*")}, {"D/1/3", saved("b*")}, {"D/5/2", saved("c*")}};
    WorkspaceBook book;
    book.selected = {{"D/1", 2}, {"D/5", 3}};
    book.windows[1] = {key("D/1/2"), 10, std::nullopt};
    foldWorkspacesBeyondCount(1, layout, book);
    // No D/1 entry existed, so it is created; it takes strip 2 whole, focus included, and strip 3
    // is appended.
    EXPECT_EQ(columnsOf(layout.at("D/1")), "[a]* [b]");
    EXPECT_EQ(columnsOf(layout.at("D/5")), "[c]*");
    EXPECT_EQ(layout.size(), 2u);
    // With a count of 1 the selections are removed, not lowered to 1.
    EXPECT_TRUE(book.selected.empty());
    EXPECT_EQ(book.windows[1].scope, key("D/1"));
}

}  // namespace
}  // namespace sliverine
