// The window server's list as the system reads it: damaged and foreign rows are skipped, the
// window under a point, and the conversion between the screens' and the window server's spaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "SystemFixture.hpp"
#include "platform/windowserver/WindowList.hpp"
#include "system/QuartzRect.hpp"
#include "system/WindowServer.hpp"

namespace sliverine::test {
namespace {

using platform::Rect;
using platform::Value;
using platform::ValueDictionary;
using platform::sim::RowDefect;
using platform::sim::WindowNumber;

// Checks how window list rows become entries, frames by number and on-screen numbers, then how a
// point is resolved against entries and how rectangles are mirrored between coordinate spaces. The
// list tests open simulated windows, then damage, replace or extend the rows the server reports
// before reading them again. The three readers need different fields, so one damaged row may
// vanish from one result and remain in another. The point tests pass hand-built entries in
// front-to-back order and need no desktop, while the mirroring test depends on which screen was
// added first.
class WindowServerTest : public SystemFixture {
protected:
    WindowNumber window(Rect frame) {
        return open([&](platform::sim::WindowSpec& w) { w.frame = frame; });
    }
    static std::vector<std::uint32_t> ids(const std::vector<WindowServer::Entry>& entries) {
        std::vector<std::uint32_t> out;
        for (const auto& e : entries) out.push_back(e.id);
        return out;
    }
    // The result points into the given vector, so callers keep that vector in a named variable
    // while using it.
    static const WindowServer::Entry* find(const std::vector<WindowServer::Entry>& entries, std::uint32_t id) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
        return it == entries.end() ? nullptr : &*it;
    }
    // Builds a row with fixed, valid bounds, so a rejection can come only from the number, owner
    // or layer. Without an alpha argument the key is left out altogether, which differs from an
    // alpha of the wrong type.
    static Value row(Value number, Value pid, Value layer, std::optional<Value> alpha = std::nullopt) {
        ValueDictionary d{{"kCGWindowNumber", std::move(number)},
                          {"kCGWindowOwnerPID", std::move(pid)},
                          {"kCGWindowLayer", std::move(layer)},
                          {"kCGWindowBounds", platform::dictionaryFromRect({5, 6, 300, 200})}};
        if (alpha) d.emplace("kCGWindowAlpha", *alpha);
        return Value(std::move(d));
    }
};

TEST_F(WindowServerTest, EntriesFrontToBackWithTheirFields) {
    const auto back = window({10, 40, 600, 400});
    const auto front = window({200, 60, 500, 300});
    const auto entries = WindowServer::entries();
    const auto* f = find(entries, front);
    // Stops the test before the null pointer would be dereferenced below.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*f, (WindowServer::Entry{front, app, 0, {200, 60, 500, 300}, 1.0}));
    // Application windows in the order the server lists them: the newer one in front.
    std::vector<std::uint32_t> mine;
    // Filters by owner because the list may also carry rows of other processes, and keeps the
    // list's order for the comparison.
    for (const auto& e : entries) {
        if (e.pid == app) mine.push_back(e.id);
    }
    EXPECT_EQ(mine, (std::vector<std::uint32_t>{front, back}));
    EXPECT_TRUE(WindowServer::onScreenIDs().count(back));
    EXPECT_EQ(WindowServer::framesByID().at(back), (Rect{10, 40, 600, 400}));
}

TEST_F(WindowServerTest, DamagedRowsAreSkippedByWhatTheyLack) {
    const auto w = window({10, 40, 600, 400});
    struct Case {
        RowDefect defect;
        bool entry;     // WindowServer::entries lists it
        bool frame;     // framesByID has it
        bool onScreen;  // onScreenIDs has it
    };
    // An entry needs number, owner, layer and bounds; a frame needs number and bounds; an
    // on-screen number needs just the number. Alpha is optional everywhere. A row without an owner
    // therefore loses its entry but keeps its frame.
    const Case cases[] = {
        {RowDefect::none, true, true, true},
        {RowDefect::missingAlpha, true, true, true},
        {RowDefect::alphaNotANumber, true, true, true},
        {RowDefect::missingNumber, false, false, false},
        {RowDefect::missingOwner, false, true, true},
        {RowDefect::ownerNotANumber, false, true, true},
        {RowDefect::missingLayer, false, true, true},
        {RowDefect::missingBounds, false, false, true},
        {RowDefect::boundsNotADictionary, false, false, true},
        {RowDefect::boundsIncomplete, false, false, true},
    };
    for (const auto& c : cases) {
        // The same window is reused, each defect taking the place of the previous one; the first
        // case sets none and serves as the baseline.
        desktop.setRowDefect(w, c.defect);
        const auto entries = WindowServer::entries();
        const auto* e = find(entries, w);
        EXPECT_EQ(e != nullptr, c.entry) << static_cast<int>(c.defect);
        // Covers the cases with missing or non-numeric alpha, where the window counts as fully
        // opaque.
        if (e) {
            EXPECT_EQ(e->alpha, 1.0) << static_cast<int>(c.defect);
        }
        EXPECT_EQ(WindowServer::framesByID().count(w) == 1, c.frame) << static_cast<int>(c.defect);
        EXPECT_EQ(WindowServer::onScreenIDs().count(w) == 1, c.onScreen) << static_cast<int>(c.defect);
    }
}

TEST_F(WindowServerTest, NumbersOutOfRangeAreNoNumbers) {
    // This is 4294967296, one more than an unsigned 32-bit window number can hold. Cut to 32 bits
    // it would turn into 0 instead of being refused.
    const std::int64_t big = std::int64_t{1} << 32;
    struct Case {
        Value row;
        std::optional<WindowServer::Entry> expected;
    };
    const Rect bounds{5, 6, 300, 200};
    // Each limit is tried from both sides where it matters: 4294967295 is a valid window number
    // and -1 is not, while owner -2147483648 is valid and 2147483648 is not. A floating-point 77.0
    // is accepted because it is whole; 77.5 and NaN are refused. A layer given as the text "0" is
    // not converted, but a textual alpha merely falls back to 1.0.
    const Case cases[] = {
        {row(Value(std::int64_t{4294967295}), Value(7), Value(0)), WindowServer::Entry{4294967295u, 7, 0, bounds, 1.0}},
        {row(Value(77.0), Value(7.0), Value(3)), WindowServer::Entry{77, 7, 3, bounds, 1.0}},
        {row(Value(std::int64_t{big}), Value(7), Value(0)), std::nullopt},
        {row(Value(-1), Value(7), Value(0)), std::nullopt},
        {row(Value(77.5), Value(7), Value(0)), std::nullopt},
        {row(Value(std::numeric_limits<double>::quiet_NaN()), Value(7), Value(0)), std::nullopt},
        {row(Value(77), Value(std::int64_t{2147483648}), Value(0)), std::nullopt},
        {row(Value(77), Value(-std::int64_t{2147483648}), Value(0)), WindowServer::Entry{77, -2147483647 - 1, 0, bounds, 1.0}},
        {row(Value(77), Value(7), Value(std::int64_t{-2147483649})), std::nullopt},
        {row(Value(77), Value(7), Value("0")), std::nullopt},
        {row(Value(77), Value(7), Value(0), Value(0.25)), WindowServer::Entry{77, 7, 0, bounds, 0.25}},
        {row(Value(77), Value(7), Value(0), Value("opaque")), WindowServer::Entry{77, 7, 0, bounds, 1.0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(WindowServer::entry(cases[i].row), cases[i].expected) << "case " << i;
    }

    // Rows of the live list are read the same way: the out-of-range one is left out entirely.
    desktop.overrideWindowList(Value(platform::ValueArray{row(Value(big + 5), Value(7), Value(0)), row(Value(12), Value(7), Value(0))}));
    // A truncated number would show up here as 5, since the first row carries 4294967296 + 5.
    EXPECT_EQ(ids(WindowServer::entries()), std::vector<std::uint32_t>{12});
    EXPECT_EQ(WindowServer::onScreenIDs(), (std::unordered_set<std::uint32_t>{12}));
    EXPECT_EQ(WindowServer::framesByID().size(), 1u);
}

TEST_F(WindowServerTest, AMalformedAnswerIsAnEmptyList) {
    // With a real window open, the empty results below must come from the replaced answer and not
    // from an empty desktop.
    window({10, 40, 600, 400});
    // The third answer holds a row that is readable by itself, followed by a bare number. One
    // element that is not a dictionary empties the whole answer, unlike a dictionary with damaged
    // fields, which costs only its own row.
    const std::optional<Value> answers[] = {
        std::nullopt,
        Value("windows"),
        Value(platform::ValueArray{row(Value(12), Value(7), Value(0)), Value(12)}),
    };
    for (const auto& answer : answers) {
        desktop.overrideWindowList(answer);
        EXPECT_TRUE(WindowServer::entries().empty());
        EXPECT_TRUE(WindowServer::framesByID().empty());
        EXPECT_TRUE(WindowServer::onScreenIDs().empty());
    }
}

TEST_F(WindowServerTest, TheFrontmostFrameOfARepeatedNumberWins) {
    const auto w = window({10, 40, 600, 400});
    // Owner and layer are left out because a frame does not need them, so this row is a real
    // competitor for the same number.
    ValueDictionary again{{"kCGWindowNumber", Value(std::int64_t{w})},
                          {"kCGWindowBounds", platform::dictionaryFromRect({900, 900, 10, 10})}};
    desktop.addWindowListRow(Value(std::move(again)));
    EXPECT_EQ(WindowServer::framesByID().at(w), (Rect{10, 40, 600, 400}));
}

TEST(WindowAtPoint, FirstVisibleOrdinaryWindowAndTheMenuState) {
    using Entry = WindowServer::Entry;
    const std::int32_t menuLevel = 101;
    // Belongs to process 7, which is in the set passed below, so it counts as an open menu; the
    // otherwise equal menu of process 8 does not.
    const Entry menu{50, 7, menuLevel, {0, 0, 200, 300}, 1.0};
    const Entry otherMenu{51, 8, menuLevel, {0, 0, 200, 300}, 1.0};
    const Entry hidden{1, 7, 0, {0, 0, 500, 500}, 0.0};
    const Entry panel{2, 9, 3, {0, 0, 500, 500}, 1.0};
    const Entry top{3, 7, 0, {100, 100, 300, 300}, 1.0};
    const Entry bottom{4, 8, 0, {0, 0, 1000, 1000}, 1.0};
    // These processes matter for the menu state only. The window hit is not limited to them: the
    // bottom window belongs to process 8 and is still found.
    const std::unordered_set<std::int32_t> pids{7};
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::unordered_set<std::uint32_t> ignoring;
        platform::Point point;
        WindowServer::PointHit expected;
    };
    // The menu state ignores the point: at (5000, 5000) the menu is far away and still reported.
    // The window is the first one on layer 0 that is visible, not ignored and contains the point.
    // The top window covers 100 up to but not including 400 on both axes, so (100, 100) hits
    // window 3 and (400, 400) falls through to window 4.
    const Case cases[] = {
        {"menu over a window", {menu, top, bottom}, {}, {150, 150}, WindowServer::PointHit{true, 3}},
        {"menu over nothing", {menu}, {}, {150, 150}, WindowServer::PointHit{true, std::nullopt}},
        {"menu elsewhere", {menu, top}, {}, {5000, 5000}, WindowServer::PointHit{true, std::nullopt}},
        {"another process's menu", {otherMenu, top}, {}, {150, 150}, WindowServer::PointHit{false, 3}},
        {"transparent window skipped", {hidden, bottom}, {}, {150, 150}, WindowServer::PointHit{false, 4}},
        {"other layers skipped", {panel, bottom}, {}, {150, 150}, WindowServer::PointHit{false, 4}},
        {"ignored window skipped", {top, bottom}, {3}, {150, 150}, WindowServer::PointHit{false, 4}},
        {"ignored menu does not count", {menu, top}, {50}, {150, 150}, WindowServer::PointHit{false, 3}},
        {"max edge is outside", {top, bottom}, {}, {400, 400}, WindowServer::PointHit{false, 4}},
        {"min edge is inside", {top, bottom}, {}, {100, 100}, WindowServer::PointHit{false, 3}},
        {"outside everything", {top}, {}, {5000, 5000}, WindowServer::PointHit{false, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowServer::windowAtPoint(c.entries, pids, c.ignoring, c.point), c.expected) << c.name;
    }
}

TEST(QuartzRect, MirrorsAboutTheFirstScreen) {
    // Starts without displays, so the first conversion gives y = 0 - 20 - 40 = -60.
    platform::sim::World world;
    // Without screens the height is 0.
    EXPECT_EQ(quartzRect(Rect{10, 20, 30, 40}), (Rect{10, -60, 30, 40}));

    // Added first, so its height of 900 is the mirror height for both screens.
    testsupport::addDisplay(world.desktop(), {0, 0, 1440, 900});
    testsupport::addDisplay(world.desktop(), {1440, -200, 1920, 1080});
    // The second screen's bottom edge sits 20 points above the first's in the bottom-left space;
    // it converts with the first screen's height, and the conversion is its own inverse.
    const Rect bottomLeft{1440, 20, 1920, 1080};
    // The new y is 900 - 20 - 1080 = -200. Using the second screen's own height would give -20.
    EXPECT_EQ(quartzRect(bottomLeft), (Rect{1440, -200, 1920, 1080}));
    EXPECT_EQ(quartzRect(quartzRect(bottomLeft)), bottomLeft);
    // A rectangle with a negative height is taken standardized.
    EXPECT_EQ(quartzRect(Rect{0, 100, 50, -100}), (Rect{0, 800, 50, 100}));
    // A point has no height to subtract, so y is 900 - 900 = 0.
    EXPECT_EQ(quartzRect(platform::Point{300, 900}), (platform::Point{300, 0}));
}

}  // namespace
}  // namespace sliverine::test
