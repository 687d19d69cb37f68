/*
 * Covers the saved form of a strip from end to end: a live strip is turned into a SavedStrip, that
 * record goes to JSON and back, and columns are rebuilt from it for the windows still alive.
 * Strips come from a text notation in which letters stand for windows by their place in the
 * alphabet, so k is 11 and n is 14. A snapshot can be taken fresh or written over an earlier one,
 * and both must give equal records. Remapping works on saved records alone and merges pinned
 * columns into them. Throughout, an absent field differs from an empty or false one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "strip/Strip.hpp"
#include "support/StripInvariants.hpp"
#include "support/StripNotation.hpp"

namespace sliverine {
namespace {

using platform::Json;
using test::makeStrip;

// Dereferences the parse result, so malformed text is an error in the test itself and not a case
// it can check.
Json json(const char* text) { return *platform::parseJson(text); }

template <class T>
std::optional<T> read(const char* text) {
    // nullopt here means that well-formed JSON was refused as a T.
    return platform::fromJson<T>(json(text));
}

// Optional fields stay absent, so comparing with this column also proves that nothing else was
// filled in.
SavedColumn saved(std::vector<WindowID> windows, double proportion = 0.5) {
    SavedColumn c;
    c.windows = std::move(windows);
    c.proportion = proportion;
    return c;
}

TEST(Snapshot, ExactJsonOfAPlainStrip) {
    auto strip = Strip::make();
    strip->columns.push_back(Column::make({11, 12}, 0.5));
    // Of the spring's three numbers the snapshot keeps the 240. The minimum height and the release
    // flag set below are not saved either; the expected JSON would show them.
    strip->scroll = Spring{100, 240, 5};
    strip->minHeights[11] = 150;
    strip->restsWhereReleased = true;
    EXPECT_EQ(platform::toJson(strip->snapshot()),
              json(R"({"columns": [{"windows": [11, 12], "proportion": 0.5}], "focusedIndex": 0,
                       "preferredHeights": [], "focusedWindow": 11, "scrollPosition": 240})"));
}

TEST(Snapshot, TabsFocusAndRememberedWindows) {
    // Square brackets make a stack and angle brackets tabs; * marks the focused column, ^ the
    // selected tab, and !R a pin to the right. The columns thus hold 11 and 12, then 13 and 14
    // with 14 selected.
    auto strip = makeStrip("[k|l]* <m|n^>!R");
    strip->columns[0]->fillsCarouselWidth = true;
    strip->columns[0]->stackHeightRatios = Column::HeightTable{{11, 0.25}, {12, 0.75}};
    strip->columns[0]->proportionBeforeFullWidth = 0.5;
    strip->columns[0]->appRuleGroup = AppRuleGroup{"org.example.Editor", test::testScope()};
    // No column holds window 99, so its height and its last-focus entry must be filtered out. As
    // that was the sole last-focus entry, the field ends up absent, not empty.
    strip->preferredHeights = {{11, 300}, {99, 400}};
    strip->lastFocusedWindows = {{"D1", 99}};

    SavedStrip s = strip->snapshot();
    ASSERT_EQ(s.columns.size(), 2u);
    EXPECT_EQ(s.columns[0].fillsCarouselWidth, true);
    EXPECT_EQ(s.columns[0].stackHeightRatios, strip->columns[0]->stackHeightRatios);
    EXPECT_FALSE(s.columns[0].presentation || s.columns[0].selectedWindow) << "a stack writes neither";
    EXPECT_EQ(s.columns[0].appRuleGroup, strip->columns[0]->appRuleGroup);
    EXPECT_EQ(s.columns[1].presentation, ColumnPresentation::tabbed);
    EXPECT_EQ(s.columns[1].selectedWindow, 14u);
    EXPECT_EQ(s.columns[1].pin, (ColumnPin{EdgeSide::right, test::testScope()}));
    EXPECT_FALSE(s.columns[1].fillsCarouselWidth) << "written only as true";
    EXPECT_EQ(s.preferredHeights, (std::map<WindowID, double>{{11, 300}}));
    EXPECT_FALSE(s.lastFocusedWindows) << "nothing left of a window that is gone";
    EXPECT_EQ(s.focusedWindow, 11u);

    strip->lastFocusedWindows["D2"] = 13;
    EXPECT_EQ(strip->snapshot().lastFocusedWindows, (std::map<std::string, WindowID>{{"D2", 13}}));
    // Index 7 lies past the two columns: it is written unchanged, but no window can be named for
    // it.
    strip->focusedIndex = 7;
    EXPECT_FALSE(strip->snapshot().focusedWindow);
    EXPECT_EQ(strip->snapshot().focusedIndex, 7);
}

TEST(Snapshot, TakenOverAnotherSavedFormItIsTheFreshOne) {
    // Each strip's saved form is written over the one a save took before: nothing of it may stay.
    const auto rich = [] {
        // Fills many optional fields and has four columns, so writing a poorer strip over its
        // saved form must both clear fields and drop columns.
        auto strip = makeStrip("[k|l]* <m|n^>!R c d");
        strip->columns[0]->fillsCarouselWidth = true;
        strip->columns[0]->stackHeightRatios = Column::HeightTable{{11, 0.25}, {12, 0.75}};
        strip->columns[0]->appRuleGroup = AppRuleGroup{"org.example.Editor", test::testScope()};
        strip->preferredHeights = {{11, 300}, {3, 200}, {99, 400}};
        strip->lastFocusedWindows = {{"D1", 13}, {"D2", 99}};
        return strip;
    };
    const auto plain = [] { return makeStrip("a b* [k|l]"); };
    const auto empty = [] { return Strip::make(); };
    // Pairs run in both directions because growing and shrinking go wrong differently: rich to
    // empty must remove four columns, empty to rich must add them. The last pair puts tabs where a
    // stack was and a stack where tabs were.
    const std::vector<std::pair<StripRef, StripRef>> cases{
        {rich(), plain()}, {plain(), rich()}, {rich(), empty()}, {empty(), rich()}, {rich(), makeStrip("<k|l*> [m|n]!L")}};
    for (const auto& [before, after] : cases) {
        SavedStrip saved = before->snapshot();
        // The record still holds the other strip's data at this point; this overload must
        // overwrite or reset all of it.
        after->snapshot(saved);
        EXPECT_EQ(saved, after->snapshot()) << test::printStrip(*before) << " then " << test::printStrip(*after);
        EXPECT_EQ(platform::toJson(saved), platform::toJson(after->snapshot()));
    }
}

TEST(Snapshot, RememberedHeightsTakenOverOthersAreTheFreshOnes) {
    // The same four windows, the heights changed at the front, in the middle and at the end; a
    // height of a window the strip does not hold is never saved.
    using Heights = RememberedHeights::Map;
    // The strip holds windows 1 to 4. In the pair that adds 99 the live heights change but the
    // saved ones do not, so that snapshot must report no change, just like the first pair with
    // equal heights.
    const std::vector<std::pair<Heights, Heights>> cases{
        {{{1, 100}, {2, 200}, {3, 300}}, {{1, 100}, {2, 200}, {3, 300}}},
        {{{1, 100}, {2, 200}, {3, 300}}, {{1, 100}, {2, 250}, {3, 300}}},
        {{{1, 100}, {2, 200}, {3, 300}}, {{1, 100}, {3, 300}}},
        {{{1, 100}, {3, 300}}, {{1, 100}, {2, 200}, {3, 300}}},
        {{{2, 200}, {3, 300}}, {{1, 100}, {2, 200}, {3, 300}}},
        {{{1, 100}, {2, 200}}, {{1, 100}, {2, 200}, {4, 400}}},
        {{{1, 100}, {2, 200}, {4, 400}}, {{1, 100}, {2, 200}}},
        {{{1, 100}, {2, 200}}, {{1, 100}, {2, 200}, {99, 400}}},
        {{{1, 100}, {2, 200}}, {}},
        {{}, {{3, 300}}},
    };
    for (const auto& [first, second] : cases) {
        const auto strip = makeStrip("a b c d*");
        strip->preferredHeights = first;
        SavedStrip saved = strip->snapshot();
        // The next snapshot overwrites the record in place, so a copy is needed to judge the
        // reported change independently.
        const SavedStrip before = saved;
        strip->preferredHeights = second;
        const bool changed = strip->snapshot(saved);
        // Runs after the snapshot, so the snapshot had to filter out 99 by itself; removing it
        // here makes the live map comparable with the saved heights.
        std::erase_if(strip->preferredHeights.edit(), [](const auto& e) { return e.first == 99; });
        EXPECT_EQ(saved.preferredHeights, strip->preferredHeights.map());
        EXPECT_EQ(changed, !(saved == before)) << "heights " << first.size() << " then " << second.size();
        EXPECT_EQ(platform::toJson(saved), platform::toJson(strip->snapshot()));
    }
}

TEST(SavedRecords, JsonRoundTrip) {
    SavedStrip s;
    SavedColumn a = saved({1, 2}, 0.3333333333333333);
    a.fillsCarouselWidth = true;
    a.stackHeightRatios = std::map<WindowID, double>{{1, 0.1}, {2, 0.9}};
    // The space number exceeds 2^53 and is odd, so it survives only if JSON numbers are kept as
    // integers and not as doubles.
    a.appRuleGroup = AppRuleGroup{"org.example.Mail", DisplayStripKey{"span:A+B", 4611686018427390001LL, 4}};
    // 4294967295 is the largest unsigned 32-bit number; one more is refused in the strict decoding
    // test.
    SavedColumn b = saved({4294967295u, 3}, 1);
    b.presentation = ColumnPresentation::tabbed;
    b.selectedWindow = 3;
    // Written as a subtraction because 9223372036854775808 does not fit a long long before the
    // minus sign is applied.
    b.pin = ColumnPin{EdgeSide::left, DisplayStripKey{"A", -9223372036854775807LL - 1, std::nullopt}};
    s.columns = {a, b};
    s.focusedIndex = 5;
    // An empty table must come back as present and empty, since equality tells it from an absent
    // one.
    s.preferredHeights = std::map<WindowID, double>{};
    s.lastFocusedWindows = std::map<std::string, WindowID>{{"A", 1}};
    s.focusedWindow = 3;
    s.scrollPosition = -12.75;

    // Going through text, not just the JSON value, also tests that numbers such as
    // 0.3333333333333333 are printed with enough digits to read back equal.
    const auto text = platform::dumpJson(platform::toJson(s));
    EXPECT_EQ(platform::fromJson<SavedStrip>(*platform::parseJson(text)), s) << text;
    EXPECT_EQ(text.find("null"), std::string::npos) << "absent fields are left out";
}

TEST(SavedRecords, DecodingIsStrict) {
    const auto plain = read<SavedColumn>(R"({"windows": [5], "proportion": 1})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, saved({5}, 1));
    // A null optional field reads as absent, and an unknown key is ignored.
    EXPECT_TRUE(read<SavedColumn>(R"({"windows": [5], "proportion": 1, "pin": null, "other": 3})"));

    // Enum names are case-sensitive, a window must be a whole number from 0 to 4294967295, and a
    // flag must be a real boolean. Ratios are a flat list of window and share in turn, so [5] is a
    // window without its share. A malformed optional field fails the whole column instead of being
    // left out.
    for (const char* bad : {
             R"({"windows": [5], "proportion": 1, "presentation": "Stack"})",
             R"({"windows": [5], "proportion": 1, "presentation": "grid"})",
             R"({"windows": [5]})",
             R"({"windows": [-5], "proportion": 1})",
             R"({"windows": [5.5], "proportion": 1})",
             R"({"windows": [4294967296], "proportion": 1})",
             R"({"windows": [5], "proportion": "1"})",
             R"({"windows": [5], "proportion": 1, "stackHeightRatios": [5]})",
             R"({"windows": [5], "proportion": 1, "fillsCarouselWidth": 1})",
             R"({"windows": [5], "proportion": 1, "pin": {"side": "top", "scope": {"displayID": "A", "spaceID": 1}}})",
             R"({"windows": [5], "proportion": 1, "pin": {"side": "left"}})",
             R"({"windows": [5], "proportion": 1, "appRuleGroup": {"scope": {"displayID": "A", "spaceID": 1}}})",
             R"([5])",
         }) {
        EXPECT_FALSE(read<SavedColumn>(bad)) << bad;
    }
    // Both columns and focusedIndex are required, and one bad column, here without a proportion,
    // makes the whole strip unreadable.
    for (const char* bad : {
             R"({"columns": []})",
             R"({"focusedIndex": 0})",
             R"({"columns": [], "focusedIndex": 0.5})",
             R"({"columns": [{"windows": [1]}], "focusedIndex": 0})",
             R"({"columns": [], "focusedIndex": 0, "lastFocusedWindows": [1, 2]})",
             R"({"columns": [], "focusedIndex": 0, "scrollPosition": "x"})",
         }) {
        EXPECT_FALSE(read<SavedStrip>(bad)) << bad;
    }
    const auto empty = read<SavedStrip>(R"({"columns": [], "focusedIndex": 9, "preferredHeights": null})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->focusedIndex, 9) << "may point past the columns";
    EXPECT_FALSE(empty->preferredHeights);
}

TEST(SavedRecords, RepeatedWindowsAndPinsAreReadOnce) {
    // The first mention of a window wins. Window 2 stays in the first column, so the second column
    // loses its sole window and is dropped, while the third keeps window 3 alone. Dropping a
    // column before the focused one moves the focus from index 3 to 2.
    const auto s = read<SavedStrip>(R"({"columns": [
        {"windows": [1, 2, 1], "proportion": 0.5, "pin": {"side": "left", "scope": {"displayID": "D", "spaceID": 1}}},
        {"windows": [2], "proportion": 0.5},
        {"windows": [3, 2], "proportion": 0.5, "stackHeightRatios": [3, 0.5, 2, 0.5]},
        {"windows": [4], "proportion": 0.5, "pin": {"side": "left", "scope": {"displayID": "D", "spaceID": 1, "workspace": 1}}},
        {"windows": [], "proportion": 0.5}
    ], "focusedIndex": 3})");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->columns.size(), 4u);
    EXPECT_EQ(s->columns[0].windows, (std::vector<WindowID>{1, 2}));
    EXPECT_EQ(s->columns[1].windows, (std::vector<WindowID>{3}));
    // The share of the removed window goes with it; the remaining 0.5 is not scaled up to 1 at
    // this stage.
    EXPECT_EQ(s->columns[1].stackHeightRatios, (std::map<WindowID, double>{{3, 0.5}}));
    EXPECT_FALSE(s->columns[2].pin) << "workspace 1 is the same scope, and its left pin is taken";
    EXPECT_EQ(s->columns[3].windows, std::vector<WindowID>{}) << "a column stored empty stays for the restore to drop";
    EXPECT_EQ(s->focusedIndex, 2) << "the focus stays on window d's column";
}

TEST(ColumnFromSaved, ActiveTabFallsToTheNearestLiveWindow) {
    struct Case {
        std::vector<WindowID> live;
        std::optional<WindowID> selected;
        WindowID active;
    };
    // With the selected window gone, the saved order 1, 2, 3 is searched after it first and before
    // it second: with 2 gone, 3 is preferred to 1, even when the live list reads 3, 1. With 3 gone
    // nothing follows, so 2 is taken. A selection that was never in the column, such as 9, or none
    // at all gives the first live window.
    const Case cases[] = {
        {{1, 2, 3}, 2, 2}, {{1, 3}, 2, 3}, {{1}, 2, 1},     {{3, 1}, 2, 3},
        {{1, 2}, 3, 2},    {{1, 2}, 9, 1}, {{2, 3}, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SavedColumn s = saved({1, 2, 3});
        s.presentation = ColumnPresentation::tabbed;
        s.selectedWindow = c.selected;
        auto column = Column::fromSaved(s, c.live);
        EXPECT_EQ(column->presentation, ColumnPresentation::tabbed);
        EXPECT_EQ(column->activeWindow(), c.active) << c.selected.value_or(0);
    }
    SavedColumn stack = saved({1, 2, 3});
    stack.selectedWindow = 3;
    EXPECT_EQ(Column::fromSaved(stack, {1, 2, 3})->activeIndex, 0) << "only tabs keep a selected window";
}

TEST(ColumnFromSaved, FieldsSharesAndRepeatedWindows) {
    SavedColumn s = saved({1, 2, 3}, 0.7);
    // With window 3 gone the shares 0.2 and 0.6 add up to 0.8 and are scaled back to a sum of 1,
    // giving 0.25 and 0.75.
    s.stackHeightRatios = std::map<WindowID, double>{{1, 0.2}, {2, 0.6}, {3, 0.2}};
    s.fillsCarouselWidth = true;
    s.pin = ColumnPin{EdgeSide::right, test::testScope()};
    s.appRuleGroup = AppRuleGroup{"org.example.Term", test::testScope()};

    auto column = Column::fromSaved(s, {1, 2});
    EXPECT_EQ(column->proportion, 0.7);
    EXPECT_TRUE(column->fillsCarouselWidth);
    EXPECT_EQ(column->pin, s.pin);
    EXPECT_EQ(column->appRuleGroup, s.appRuleGroup);
    ASSERT_TRUE(column->stackHeightRatios);
    EXPECT_NEAR(column->stackHeightRatios->at(1), 0.25, 1e-12);
    EXPECT_NEAR(column->stackHeightRatios->at(2), 0.75, 1e-12);
    // A lone window gets no table of shares, although its own share was saved.
    EXPECT_FALSE(Column::fromSaved(s, {1})->stackHeightRatios);
    EXPECT_FALSE(Column::fromSaved(s, {1, 4})->stackHeightRatios) << "a live window without a share";
    EXPECT_TRUE(Column::fromSaved(s, {})->windows.empty());
    // The rebuilt column follows the order of the live list, not the saved one, and takes a
    // repeated window once.
    EXPECT_EQ(Column::fromSaved(s, {2, 1, 2})->windows, (std::vector<WindowID>{2, 1}));
}

TEST(RemappingScopes, PinnedColumnsTakeTheirPlaces) {
    const DisplayStripKey scope{"A", 5, std::nullopt};
    SavedColumn c = saved({3});
    c.pin = ColumnPin{EdgeSide::left, scope};

    SavedStrip s;
    s.columns = {saved({1}), saved({2, 3})};
    s.focusedIndex = 1;
    s.scrollPosition = 40;
    // The map goes from a scope's storage key, here "A/5", to its pinned columns. Window 3 is
    // taken out of the second column and its pinned column is put in front of what remains, so the
    // focused window 2 moves from index 1 to 2.
    SavedStrip merged = s.remappingScopes({{scope.storageKey(), {c}}});
    ASSERT_EQ(merged.columns.size(), 3u);
    EXPECT_EQ(merged.columns[0], saved({1}));
    EXPECT_EQ(merged.columns[1], c);
    EXPECT_EQ(merged.columns[2], saved({2}));
    EXPECT_EQ(merged.focusedIndex, 2) << "the focus follows window b";
    EXPECT_EQ(merged.scrollPosition, 40);

    // A pinned column holding all of a column's windows replaces it.
    s.columns = {saved({1}), saved({3})};
    merged = s.remappingScopes({{scope.storageKey(), {c}}});
    EXPECT_EQ(merged.columns, (std::vector<SavedColumn>{saved({1}), c}));
    EXPECT_EQ(merged.focusedIndex, 1);

    // Pins of the merged scopes come only from the pinned columns; other pins stay.
    SavedColumn stale = saved({7});
    stale.pin = ColumnPin{EdgeSide::right, scope};
    SavedColumn elsewhere = saved({8});
    elsewhere.pin = ColumnPin{EdgeSide::right, DisplayStripKey{"A", 6, std::nullopt}};
    s.columns = {stale, elsewhere};
    s.focusedIndex = 4;
    // An empty list still names the scope as merged, so the pin on window 7 is removed; space 6 is
    // not named and keeps its pin.
    merged = s.remappingScopes({{scope.storageKey(), {}}});
    EXPECT_FALSE(merged.columns[0].pin);
    EXPECT_EQ(merged.columns[1].pin, elsewhere.pin);
    EXPECT_EQ(merged.focusedIndex, 4) << "no focus window: the old index stays";

    // With no scope named at all, the strip comes back unchanged.
    EXPECT_EQ(s.remappingScopes({}), s) << "nothing to merge leaves even stale pins";
}

TEST(RemappingScopes, KeysInTextOrderAndLaterColumnsWin) {
    SavedColumn first = saved({2, 3});
    first.pin = ColumnPin{EdgeSide::left, DisplayStripKey{"A", 1, std::nullopt}};
    SavedColumn second = saved({3});
    second.pin = ColumnPin{EdgeSide::right, DisplayStripKey{"B", 1, std::nullopt}};
    SavedStrip s;
    s.columns = {saved({1}), saved({2}), saved({3})};
    SavedColumn tabs = saved({1, 4});
    tabs.presentation = ColumnPresentation::tabbed;
    // The focused column is the tabbed one, so the focus follows its selected window 4 and not its
    // first window 1.
    tabs.selectedWindow = 4;
    s.columns[0] = tabs;
    // The scopes are listed in reverse on purpose: if "B/1" went first, the later first column
    // would take window 3 back from it.
    const SavedStrip merged = s.remappingScopes({{"B/1", {second}}, {"A/1", {first}}});
    // "A/1" goes first: [tabs, first(2,3)]; then "B/1" takes window 3 from it and its place.
    ASSERT_EQ(merged.columns.size(), 3u);
    EXPECT_EQ(merged.columns[0], tabs);
    EXPECT_EQ(merged.columns[1], second);
    EXPECT_EQ(merged.columns[2].windows, std::vector<WindowID>{2});
    // Losing a window to a later column does not cost the earlier one its pin.
    EXPECT_EQ(merged.columns[2].pin, first.pin);
    EXPECT_EQ(merged.focusedIndex, 0) << "window d, the selected tab, stays focused";
}

TEST(SavedRecords, EqualityOverAllFields) {
    SavedColumn a = saved({1}, 0.5);
    SavedColumn b = a;
    EXPECT_EQ(a, b);
    b.fillsCarouselWidth = false;
    EXPECT_NE(a, b) << "false is not absent";
    // NaN differs from itself, so a record holding one is unequal even to its own copy; a check
    // for changes by equality would report one each time.
    SavedColumn n = saved({1}, std::nan(""));
    EXPECT_NE(n, n) << "a proportion that is not a number equals nothing";
    SavedStrip s1, s2;
    s2.lastFocusedWindows = std::map<std::string, WindowID>{};
    EXPECT_NE(s1, s2) << "an empty table is not an absent one";
    // Each entry changes one field of an otherwise default strip, so an equality that overlooked
    // that field would call the two strips equal. A scroll position of 0 counts as a change
    // because the default has none.
    const std::pair<const char*, std::function<void(SavedStrip&)>> fields[] = {
        {"columns", [](SavedStrip& s) { s.columns.push_back(saved({2})); }},
        {"focusedIndex", [](SavedStrip& s) { s.focusedIndex = 1; }},
        {"preferredHeights", [](SavedStrip& s) { s.preferredHeights = HeightRows{{1, 300}}; }},
        {"lastFocusedWindows", [](SavedStrip& s) { s.lastFocusedWindows = std::map<std::string, WindowID>{{"D1", 1}}; }},
        {"focusedWindow", [](SavedStrip& s) { s.focusedWindow = 1; }},
        {"scrollPosition", [](SavedStrip& s) { s.scrollPosition = 0; }},
    };
    for (const auto& [name, change] : fields) {
        SavedStrip changed;
        change(changed);
        EXPECT_NE(SavedStrip{}, changed) << name;
        EXPECT_EQ(changed, changed) << name;
    }
}

}  // namespace
}  // namespace sliverine
