// The table of frames or values by window: every answer as a map's, through growth and through
// erasures that shift entries back over their holes.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "strip/WindowTable.hpp"

namespace sliverine {
namespace {

// Half of the steps assign, a quarter erase by key, and a quarter flip whether the window is
// present: found entries go out through their iterator, missing ones come in by emplace. The table
// and the model get the same change, so their return values can be compared at once and their
// contents at intervals.
TEST(WindowTable, AnswersAsAMapThroughInsertsAndErasures) {
    // Few distinct windows, so that probes collide, erasures land inside runs and windows come back.
    for (const std::uint32_t windows : {8u, 64u, 3000u}) {
        WindowTable<int> table;
        std::unordered_map<std::uint32_t, int> model;
        // Seeding with the window count makes each of the three runs repeat exactly, so a failing
        // step can be reached again.
        std::mt19937 random(windows);
        for (int step = 0; step < 40000; ++step) {
            const std::uint32_t w = random() % windows;
            switch (random() % 4) {
                case 0:
                case 1:
                    table[w] = step;
                    model[w] = step;
                    break;
                case 2:
                    ASSERT_EQ(table.erase(w), model.erase(w)) << "window " << w;
                    break;
                case 3:
                    if (auto it = table.find(w); it != table.end()) {
                        ASSERT_EQ(it->first, w);
                        // The key is checked first, because the iterator must not be read once its
                        // entry is erased.
                        table.erase(it);
                    } else {
                        ASSERT_TRUE(table.emplace(w, step).second);
                        // The refused value differs from the stored one, so an emplace that
                        // overwrote would disagree with the model, which keeps step.
                        ASSERT_FALSE(table.emplace(w, step + 1).second) << "an entry is kept";
                        model[w] = step;
                        // Leaves the switch, so the model's erase below runs only when the entry
                        // was found.
                        break;
                    }
                    model.erase(w);
                    break;
            }
            if (step % 97 == 0) {
                ASSERT_EQ(table.size(), model.size());
                for (std::uint32_t v = 0; v < windows; ++v) {
                    const auto it = table.find(v);
                    const auto expected = model.find(v);
                    ASSERT_EQ(it != table.end(), expected != model.end()) << "window " << v << " at step " << step;
                    if (it != table.end()) {
                        ASSERT_EQ(it->second, expected->second) << "window " << v;
                        ASSERT_EQ(table.at(v), expected->second);
                    } else {
                        ASSERT_THROW((void)table.at(v), std::out_of_range);
                    }
                }
                // A walk meets every window once, with its value.
                std::unordered_map<std::uint32_t, int> walked;
                // Emplace refuses a key already walked, which catches an entry met twice; the
                // comparison with the model then catches one left out.
                for (const auto& [window, value] : table) ASSERT_TRUE(walked.emplace(window, value).second);
                ASSERT_EQ(walked, model);
                WindowTable<int> copy = table;
                ASSERT_EQ(copy, table);
                if (!model.empty()) {
                    // Changing a single value under an unchanged set of keys shows that equality
                    // looks at values too.
                    ++copy.at(model.begin()->first);
                    ASSERT_NE(copy, table);
                }
            }
        }
        table.clear();
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.contains(0));
    }
}

TEST(WindowSet, AnswersAsASetThroughInsertsAndErasures) {
    WindowSet set;
    std::unordered_set<std::uint32_t> model;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const std::uint32_t w = random() % 500;
        if (random() % 2 == 0) {
            ASSERT_EQ(set.insert(w).second, model.insert(w).second) << "window " << w;
        } else {
            ASSERT_EQ(set.erase(w), model.erase(w)) << "window " << w;
        }
        if (step % 101 == 0) {
            ASSERT_EQ(set.size(), model.size());
            // Counted on the raw walk, since the set built on the next line would swallow a window
            // met twice.
            ASSERT_EQ(static_cast<std::size_t>(std::distance(set.begin(), set.end())), model.size()) << "a walk meets every window once";
            EXPECT_EQ(std::unordered_set<std::uint32_t>(set.begin(), set.end()), model);
            for (std::uint32_t v = 0; v < 500; ++v) ASSERT_EQ(set.contains(v), model.contains(v)) << "window " << v;
        }
    }
}

}  // namespace
}  // namespace sliverine
