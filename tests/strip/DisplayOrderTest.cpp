/*
 * Pins down how displays are ordered, picked as targets and merged into one span, and which ids a
 * span gets. The displays are plain values, so the functions are called without a simulated
 * desktop. The display order runs through the rest: it decides where a step to the next display
 * leads and how a span's name is put together. The last test also takes the combined id through
 * JSON and the strip key's storage text.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Json.hpp"
#include "strip/DisplayOrder.hpp"
#include "strip/DisplayStripKey.hpp"

namespace sliverine {
namespace {

using platform::Rect;

// Takes 25 points off the top, so the visible frame differs from the full one: a frame 800 high at
// y 0 is visible from 25 with a height of 775.
DisplayInfo displayWithMenuBar(std::string id, Rect frame, bool primary = false, std::uint32_t number = 1) {
    DisplayInfo d;
    d.id = std::move(id);
    d.displayID = number;
    d.name = "Display " + d.id;
    d.frame = frame;
    d.visibleFrame = Rect(frame.minX(), frame.minY() + 25, frame.width(), frame.height() - 25);
    d.isPrimary = primary;
    return d;
}

// Keeps the order of the input, so comparing the ids also checks the sequence.
std::vector<std::string> ids(const std::vector<DisplayInfo>& displays) {
    std::vector<std::string> out;
    for (const auto& d : displays) out.push_back(d.id);
    return out;
}

// Z has its centre at x -500 and comes first; the others share 500. B's top of -900 puts it before
// the two at 0, and those are settled by id. A display never precedes itself, as sorting requires.
TEST(DisplayOrder, CentreThenTopThenId) {
    const DisplayInfo left = displayWithMenuBar("Z", Rect(-1000, 0, 1000, 800));
    const DisplayInfo upper = displayWithMenuBar("B", Rect(0, -900, 1000, 900));
    const DisplayInfo lower = displayWithMenuBar("A", Rect(0, 0, 1000, 800));
    const DisplayInfo twin = displayWithMenuBar("C", Rect(0, 0, 1000, 800));
    EXPECT_TRUE(displayOrder(left, lower));
    EXPECT_TRUE(displayOrder(upper, lower));  // stacked: the upper display first
    EXPECT_TRUE(displayOrder(lower, twin));   // same place: by id
    EXPECT_FALSE(displayOrder(twin, lower));
    EXPECT_FALSE(displayOrder(lower, lower));
    EXPECT_EQ(ids(sortedByDisplayOrder({twin, lower, upper, left})), (std::vector<std::string>{"Z", "B", "A", "C"}));
}

TEST(DisplayOrder, TargetDisplays) {
    const DisplayInfo l = displayWithMenuBar("L", Rect(0, 0, 1000, 800));
    const DisplayInfo m = displayWithMenuBar("M", Rect(1000, 0, 1000, 800));
    const DisplayInfo r = displayWithMenuBar("R", Rect(2000, 0, 1000, 800));
    // Deliberately out of order, so a correct result cannot come from the order of the input.
    const std::vector<DisplayInfo> all = {r, l, m};
    struct Case {
        std::string anchor;
        DisplayTarget target;
        std::vector<std::string> expected;
    };
    // next and previous list all the other displays, starting one step from the anchor and
    // wrapping round: from R, next gives L and then M. A side gives at most one display, and an
    // unknown anchor or target gives none.
    const Case cases[] = {
        {"R", DisplayTarget::next(), {"L", "M"}},
        {"L", DisplayTarget::previous(), {"R", "M"}},
        {"M", DisplayTarget::next(), {"R", "L"}},
        {"M", DisplayTarget::side(true), {"R"}},
        {"M", DisplayTarget::side(false), {"L"}},
        {"R", DisplayTarget::side(true), {}},
        {"L", DisplayTarget::display("R"), {"R"}},
        {"L", DisplayTarget::display("L"), {}},  // the anchor itself
        {"L", DisplayTarget::display("gone"), {}},
        {"gone", DisplayTarget::next(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(targetDisplays(c.anchor, all, c.target)), c.expected) << "anchor " << c.anchor;
    }
    EXPECT_TRUE(targetDisplays("L", {l}, DisplayTarget::next()).empty());
    EXPECT_TRUE(targetDisplays("L", {l}, DisplayTarget::previous()).empty());
}

TEST(DisplayOrder, AdjacentDisplayNeedsVerticalOverlap) {
    const DisplayInfo anchor = displayWithMenuBar("A", Rect(0, 0, 1000, 800));
    const DisplayInfo above = displayWithMenuBar("Up", Rect(1000, -900, 1000, 900));  // right of it but wholly above
    const DisplayInfo small = displayWithMenuBar("S", Rect(1000, 600, 800, 600));     // overlaps 200
    const DisplayInfo big = displayWithMenuBar("T", Rect(1000, 100, 800, 1000));      // overlaps 700
    const DisplayInfo far = displayWithMenuBar("F", Rect(1100, 0, 800, 800));         // 100 away
    // It touches the anchor's right edge at x 1000 but ends at y 0, where the anchor begins, so
    // they share no height.
    EXPECT_FALSE(adjacentDisplay(anchor, true, {above}).has_value());
    // The smaller gap counts first: F overlaps the full 800 but lies 100 away. S and T both touch
    // the anchor, and T wins with an overlap of 700 against 200.
    EXPECT_EQ(adjacentDisplay(anchor, true, {above, small, big, far})->id, "T");
    EXPECT_EQ(adjacentDisplay(anchor, true, {far})->id, "F");
    EXPECT_FALSE(adjacentDisplay(anchor, false, {small, big, far}).has_value());
    // Overlapping horizontally is not beside.
    EXPECT_FALSE(adjacentDisplay(anchor, true, {displayWithMenuBar("O", Rect(999, 0, 800, 800))}).has_value());
}

TEST(DisplayOrder, SpanKeyAndDisplay) {
    // The ids are sorted, so the same displays give the same key in whatever order they come.
    EXPECT_EQ(spanKey({"B", "A"}), "span:A+B");
    EXPECT_EQ(spanKey({"only"}), "span:only");

    const DisplayInfo right = displayWithMenuBar("A", Rect(1512, 0, 1920, 1080), false, 7);
    const DisplayInfo left = displayWithMenuBar("B", Rect(0, 0, 1512, 982), true, 3);
    const DisplayInfo span = spanDisplay({right, left});
    EXPECT_EQ(span.id, "span:A+B");
    EXPECT_EQ(span.displayID, 3u);  // the primary member
    EXPECT_EQ(span.name, "Display B + Display A");
    // The union runs from 0 to 1512 + 1920 = 3432 and takes the greater height, 1080. Both visible
    // frames start at 25, which leaves 1055.
    EXPECT_EQ(span.frame, Rect(0, 0, 3432, 1080));
    EXPECT_EQ(span.visibleFrame, Rect(0, 25, 3432, 1055));
    EXPECT_TRUE(span.isPrimary);

    const DisplayInfo noPrimary = spanDisplay({displayWithMenuBar("X", Rect(2000, 0, 100, 100), false, 9),
                                               displayWithMenuBar("Y", Rect(0, 0, 100, 100), false, 4)});
    EXPECT_EQ(noPrimary.displayID, 4u);  // the first in display order
    EXPECT_FALSE(noPrimary.isPrimary);
}

TEST(DisplayOrder, CombinedSpaceID) {
    EXPECT_EQ(combinedSpaceID({}).id, 0);
    EXPECT_FALSE(combinedSpaceID({}).isFullscreen);

    // Members that agree on a Space keep its plain id; the result is fullscreen only if every
    // member is.
    const SpaceInfo same = combinedSpaceID({{"A", {5, true}}, {"B", {5, false}}});
    EXPECT_EQ(same.id, 5);
    EXPECT_FALSE(same.isFullscreen);
    EXPECT_TRUE(combinedSpaceID({{"A", {5, true}}, {"B", {5, true}}}).isFullscreen);

    // The FNV-1a steps by hand: basis, xor 5 then multiply, xor 9 then multiply.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // A's 5 is mixed before B's 9 although B is passed first below, so the members are taken in
    // order of their ids.
    h = (h ^ 5) * 0x100000001b3ULL;
    h = (h ^ 9) * 0x100000001b3ULL;
    // Keeps the low 62 bits and sets bit 62, so the result is positive as a signed number and at
    // least 2^62, far from small plain ids such as 5.
    const auto expected = static_cast<std::int64_t>((h & ((std::uint64_t{1} << 62) - 1)) | (std::uint64_t{1} << 62));
    const SpaceInfo mixed = combinedSpaceID({{"B", {9, false}}, {"A", {5, false}}});
    EXPECT_EQ(mixed.id, expected);
    EXPECT_GE(mixed.id, std::int64_t{1} << 62);
    // Negative Space ids mix as their two's complement words.
    EXPECT_GE(combinedSpaceID({{"A", {-1, false}}, {"B", {3, false}}}).id, std::int64_t{1} << 62);

    // A combined id survives JSON as an exact 64-bit integer.
    const auto text = platform::dumpJson(platform::toJson(mixed.id));
    const auto parsed = platform::parseJson(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(platform::fromJson<std::int64_t>(*parsed), mixed.id);
    // So does the strip key of a spanning strip, and its storage text.
    const DisplayStripKey key{spanKey({"B", "A"}), mixed.id, std::nullopt};
    const auto keyJson = platform::parseJson(platform::dumpJson(platform::toJson(key)));
    ASSERT_TRUE(keyJson.has_value());
    EXPECT_EQ(platform::fromJson<DisplayStripKey>(*keyJson), key);
    EXPECT_EQ(DisplayStripKey::fromStorageKey(key.storageKey()), key);
}

}  // namespace
}  // namespace sliverine
