// Remembered heights answer look-ups from a hashed copy once there are many: every change must
// reach the answers.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "strip/RememberedHeights.hpp"

namespace sliverine {
namespace {

// Keys are 7 apart, which leaves absent windows between the held ones: from 1 with a count of 100
// they run 1, 8, 15 up to 694, with heights 100 to 199.
RememberedHeights::Map manyHeights(WindowID first, std::size_t count) {
    RememberedHeights::Map map;
    for (std::size_t i = 0; i < count; ++i) map[first + static_cast<WindowID>(i) * 7] = 100.0 + static_cast<double>(i);
    return map;
}

/// Every look-up answers what the map holds, for windows in it and around it.
void expectLookupsMatchTheMap(const RememberedHeights& heights, const char* name) {
    // The range goes past the largest key used here, 999, so misses beyond the end are tried too.
    for (WindowID w = 0; w < 1200; ++w) {
        const auto it = heights.map().find(w);
        const double* found = heights.lookup(w);
        if (it == heights.map().end()) {
            EXPECT_EQ(found, nullptr) << name << ": window " << w;
        } else {
            // ASSERT leaves this helper before a null pointer is dereferenced below; the calling
            // test still goes on.
            ASSERT_NE(found, nullptr) << name << ": window " << w;
            EXPECT_EQ(*found, it->second) << name << ": window " << w;
        }
    }
}

TEST(RememberedHeights, EveryChangeReachesTheLookUps) {
    struct Case {
        const char* name;
        std::function<void(RememberedHeights&)> change;
    };
    // Windows 71 and 141 are held at the start, while 0 and 999 are not, so both overwriting and
    // inserting are covered.
    const Case cases[] = {
        {"new height", [](RememberedHeights& h) { h[999] = 321; }},
        {"changed height", [](RememberedHeights& h) { h[1 + 7 * 10] = 42; }},
        {"window 0", [](RememberedHeights& h) { h[0] = 5; }},
        {"erased", [](RememberedHeights& h) { h.erase(1 + 7 * 20); }},
        {"cleared", [](RememberedHeights& h) { h.clear(); }},
        {"edited together", [](RememberedHeights& h) {
             // The heights change through references into the map, without a call per window, so
             // handing out the map must itself make the hashed copy outdated.
             for (auto& [w, height] : h.edit()) height *= 2;
         }},
        {"assigned a map", [](RememberedHeights& h) { h = manyHeights(3, 90); }},
        {"assigned a few", [](RememberedHeights& h) { h = {{1, 10}, {8, 20}}; }},
        {"assigned a copy", [](RememberedHeights& h) {
             const RememberedHeights other = manyHeights(5, 70);
             h = other;
         }},
        {"assigned by move", [](RememberedHeights& h) { h = RememberedHeights(manyHeights(6, 80)); }},
    };
    for (const Case& c : cases) {
        RememberedHeights heights = manyHeights(1, 100);
        // Without look-ups before the change, the copy would first be built afterwards and could
        // not be stale.
        expectLookupsMatchTheMap(heights, c.name);  // the copy is made
        c.change(heights);
        expectLookupsMatchTheMap(heights, c.name);
    }
}

TEST(RememberedHeights, CopiesAndMovesAnswerForThemselves) {
    RememberedHeights source = manyHeights(1, 100);
    expectLookupsMatchTheMap(source, "source");
    RememberedHeights copy = source;
    // The copy was taken after the look-ups; it must keep answering 100 for window 1 while the
    // source, and later the strip of heights moved from it, answers 7.
    source[1] = 7;
    expectLookupsMatchTheMap(copy, "copy");
    EXPECT_EQ(*copy.lookup(1), 100);
    RememberedHeights moved = std::move(source);
    expectLookupsMatchTheMap(moved, "moved");
    EXPECT_EQ(*moved.lookup(1), 7);
    EXPECT_EQ(moved, (std::map<WindowID, double>(moved.map())));
}

}  // namespace
}  // namespace sliverine
