/*
 * Checks key combinations from creation to use: building them from event flags, naming them for
 * display, collecting the system's hot keys, converting to and from JSON, and the default table.
 * Display names and system hot keys depend on keyboard state that is not passed as an argument, so
 * those tests set it through the simulated world before each query. The other tests work on plain
 * values and need no world.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "settings/Bindings.hpp"
#include "settings/KeyCombo.hpp"
#include "platform/input/KeyboardLayout.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

using namespace sliverine;
using platform::Value;
using platform::ValueDictionary;

namespace {

/// A world whose keyboard layout and system shortcuts the tests choose.
class KeyboardFixture : public ::testing::Test {
protected:
    // Built anew for each test, so a layout or hot key list set in one does not carry over to the
    // next.
    platform::sim::World world;
};

// The parameters are untyped values so that a test can also build malformed entries, such as a
// code given as text.
Value hotKey(Value enabled, Value code, Value modifiers) {
    return Value(ValueDictionary{{"kHISymbolicHotKeyEnabled", std::move(enabled)},
                                 {"kHISymbolicHotKeyCode", std::move(code)},
                                 {"kHISymbolicHotKeyModifiers", std::move(modifiers)}});
}

}  // namespace

TEST(KeyCombo, FromEventKeepsOnlyTheFourModifiers) {
    struct Case {
        std::uint64_t flags;
        std::uint32_t modifiers;
    };
    // Event flags use other bit positions than the stored mask, so each one is translated: shift
    // and command become 0x200 + 0x100 = 0x300. Flags outside the four, such as caps lock, add
    // nothing.
    const Case cases[] = {
        {KeyCombo::shiftFlag | KeyCombo::commandFlag, 0x300},
        {0x10000 /* caps lock */, 0},
        {KeyCombo::controlFlag | KeyCombo::optionFlag | 0x800000 /* function */, 0x1800},
        {KeyCombo::controlFlag | KeyCombo::optionFlag | KeyCombo::shiftFlag | KeyCombo::commandFlag, 0x1B00},
    };
    for (const auto& c : cases) {
        auto k = KeyCombo::fromEvent(4, c.flags);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->keyCode, 4u);
        EXPECT_EQ(k->modifiers, c.modifiers) << std::hex << c.flags;
    }
    // A key code must fit 32 unsigned bits. -1 and 0x100000000 give no combination, while
    // 0xFFFFFFFF is the largest accepted.
    EXPECT_FALSE(KeyCombo::fromEvent(-1, 0));
    EXPECT_FALSE(KeyCombo::fromEvent(0x100000000LL, 0));
    EXPECT_EQ(KeyCombo::fromEvent(0xFFFFFFFFLL, 0)->keyCode, 0xFFFFFFFFu);
}

TEST_F(KeyboardFixture, DisplayTextUsesGlyphsTheLayoutAndAFallbackName) {
    // The world's US layout.
    EXPECT_EQ((KeyCombo{123, 0x1800}).displayText(), "\u2303\u2325\u2190");
    // Modifier glyphs come in the fixed order control, option, shift, command, followed by the
    // key. 0x1A00 is 0x1000 + 0x800 + 0x200, hence three glyphs before T.
    EXPECT_EQ((KeyCombo{17, 0x1A00}).displayText(), "\u2303\u2325\u21E7T");
    EXPECT_EQ((KeyCombo{49, 0}).displayText(), "\u2423");
    EXPECT_EQ((KeyCombo{53, 0x1000}).displayText(), "\u2303\u238B");
    EXPECT_EQ((KeyCombo{4, 0x1B00}).displayText(), "\u2303\u2325\u21E7\u2318H");
    EXPECT_EQ(keyName(24), "=");
    EXPECT_EQ(keyName(90), "F20");
    EXPECT_EQ(keyName(200), "Key 200");
    // Cut to 16 bits this code would be 4 and come out as H, so the fallback shows that the full
    // value is checked.
    EXPECT_EQ(keyName(0x10004), "Key 65540");  // beyond the layout's key codes

    using Layout = platform::KeyboardLayout;
    // The name comes from the first string of a pair, in upper case: key 41 has an empty second
    // string and still yields a letter, and both characters of key 7 are kept.
    world.input().setKeyboardLayout(std::make_shared<Layout>(
        "Test", Layout::KeyTable{{4, {u"h", u"H"}}, {41, {u"\u00f6", u""}}, {50, {u" \n", u""}}, {7, {u"ab", u""}}}));
    EXPECT_EQ(keyName(4), "H");
    EXPECT_EQ(keyName(41), "\u00d6");
    EXPECT_EQ(keyName(50), "Key 50");  // nothing printable
    EXPECT_EQ(keyName(7), "AB");
    EXPECT_EQ(keyName(8), "Key 8");  // the layout has no such key

    // A layout without key data and no layout at all both lead to the fallback name. Key 115 keeps
    // its glyph even then, so that name does not depend on the layout.
    world.input().setKeyboardLayout(std::make_shared<Layout>("No Unicode data", std::nullopt));
    EXPECT_EQ(keyName(4), "Key 4");
    world.input().setKeyboardLayout(nullptr);
    EXPECT_EQ(keyName(4), "Key 4");
    EXPECT_EQ(keyName(115), "\u2196");
}

TEST_F(KeyboardFixture, SystemHotKeysTakeOnlyEnabledEntriesWithAKey) {
    // An entry counts only if its enabled value is a real Boolean true and its code is a usable
    // number. The modifiers are then masked with 0x1B00: 0x1800 | 0x400 becomes 0x1800, and
    // 0x20000 | 0x200 becomes 0x200. One bad entry does not spoil the rest.
    world.input().setSymbolicHotKeyEntries(platform::ValueArray{
        hotKey(true, 49, 0x100),
        hotKey(true, 65535, 0x100),        // no key
        hotKey(false, 50, 0x100),          // disabled
        hotKey(1, 51, 0x100),              // not a Boolean
        hotKey(true, 36, 0x1800 | 0x400),  // caps-lock bit dropped
        hotKey(true, "37", 0x100),         // code is no number
        hotKey(true, -1, 0x100),           // negative: a huge unsigned code
        hotKey(true, 38.0, 0x20000 | 0x200),
        Value(ValueDictionary{{"kHISymbolicHotKeyEnabled", true}}),
        Value("not a dictionary"),
    });
    const auto set = KeyCombo::systemHotKeys();
    // Three of the ten entries pass: codes 49, 36 and 38, the last given as the floating-point
    // number 38.0.
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.count(KeyCombo{49, 0x100}));
    EXPECT_TRUE(set.count(KeyCombo{36, 0x1800}));
    EXPECT_TRUE(set.count(KeyCombo{38, 0x200}));

    world.input().setSymbolicHotKeyEntries(std::nullopt);
    EXPECT_TRUE(KeyCombo::systemHotKeys().empty());
    // The list holds a valid entry, but the error status makes the result empty all the same.
    world.input().setSymbolicHotKeyEntries(platform::ValueArray{hotKey(true, 49, 0x100)}, platform::paramErr);
    EXPECT_TRUE(KeyCombo::systemHotKeys().empty());

    // A standard system reserves some combinations; none of them is lost to the mask.
    world.input().setSymbolicHotKeys(platform::sim::InputDevices::standardSymbolicHotKeys());
    for (const auto& k : KeyCombo::systemHotKeys()) EXPECT_EQ(k.modifiers & ~0x1B00u, 0u);
}

TEST(KeyCombo, JsonFormIsStrict) {
    // 6144 is 0x1800 in decimal; JSON has no hexadecimal numbers.
    EXPECT_EQ(platform::dumpJson(platform::toJson(KeyCombo{123, 6144})), R"({"keyCode":123,"modifiers":6144})");
    // Member order does not matter when reading, and unknown members such as "x" are ignored.
    EXPECT_EQ(platform::fromJson<KeyCombo>(*platform::parseJson(R"({"modifiers":6144,"keyCode":4,"x":1})")),
              (KeyCombo{4, 6144}));
    // Both members are required and must be whole numbers from 0 to 4294967295. 4294967296 is one
    // too large, and fractions, text and arrays are rejected rather than converted.
    for (const char* bad : {R"({"keyCode":4})", R"({"modifiers":1})", R"({"keyCode":-1,"modifiers":0})",
                            R"({"keyCode":4294967296,"modifiers":0})", R"({"keyCode":4.5,"modifiers":0})",
                            R"({"keyCode":"4","modifiers":0})", R"([4,0])"})
        EXPECT_FALSE(platform::fromJson<KeyCombo>(*platform::parseJson(bad))) << bad;
}

TEST(DefaultBindings, EveryCommandHasItsDefaultCombinations) {
    constexpr std::uint32_t co = 0x1800;   // control and option
    constexpr std::uint32_t cos = 0x1A00;  // control, option and shift
    // Lists are compared whole, so the order of the combinations within a row counts. The codes of
    // the column keys do not run in sequence: column 5 has 23 and column 6 has 22.
    const std::vector<std::pair<Action, std::vector<KeyCombo>>> table = {
        {Action::focusLeft, {{123, co}, {4, co}}},
        {Action::focusRight, {{124, co}, {37, co}}},
        {Action::focusUp, {{126, co}, {40, co}}},
        {Action::focusDown, {{125, co}, {38, co}}},
        {Action::focusFirst, {{115, co}}},
        {Action::focusLast, {{119, co}}},
        {Action::focusColumn1, {{18, co}}},
        {Action::focusColumn2, {{19, co}}},
        {Action::focusColumn3, {{20, co}}},
        {Action::focusColumn4, {{21, co}}},
        {Action::focusColumn5, {{23, co}}},
        {Action::focusColumn6, {{22, co}}},
        {Action::focusColumn7, {{26, co}}},
        {Action::focusColumn8, {{28, co}}},
        {Action::focusColumn9, {{25, co}}},
        {Action::moveLeft, {{123, cos}, {4, cos}}},
        {Action::moveRight, {{124, cos}, {37, cos}}},
        {Action::moveUp, {{126, cos}, {40, cos}}},
        {Action::moveDown, {{125, cos}, {38, cos}}},
        {Action::moveToFirst, {{115, cos}}},
        {Action::moveToLast, {{119, cos}}},
        {Action::cycleWidth, {{15, co}}},
        {Action::cycleWidthBack, {{15, cos}}},
        {Action::fullWidth, {{3, co}}},
        {Action::center, {{8, co}}},
        {Action::widen, {{24, co}}},
        {Action::narrow, {{27, co}}},
        {Action::stackIntoLeft, {{33, co}}},
        {Action::popOut, {{30, co}}},
        {Action::toggleFloat, {{17, co}}},
        {Action::retile, {{17, cos}}},
        {Action::togglePause, {{35, co}}},
        {Action::toggleCarousel, {{1, co}}},
        {Action::showMinimap, {{46, co}}},
    };
    const Bindings d = defaultBindings();
    // The 34 rows above plus 36 commands without a default combination.
    EXPECT_EQ(d.size(), 70u);
    for (const auto& [action, combos] : table) {
        // Asserted first because at() throws for a missing key, which would end the test without
        // naming the command.
        ASSERT_TRUE(d.count(action)) << rawValue(action);
        EXPECT_EQ(d.at(action), combos) << rawValue(action);
    }
    // Every other command is present with an empty list.
    for (const auto& [action, combos] : d) {
        const bool listed = std::any_of(table.begin(), table.end(), [&](const auto& row) { return row.first == action; });
        if (!listed) {
            EXPECT_TRUE(combos.empty()) << rawValue(action);
        }
    }
    ASSERT_TRUE(d.count(Action::previousWorkspace));
    // No combination is bound twice by default.
    std::vector<KeyCombo> all;
    // The lists are flattened so that pairs from different commands are compared as well as pairs
    // within one list. A shared combination would answer for only one of its commands.
    for (const auto& [a, list] : d) all.insert(all.end(), list.begin(), list.end());
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(all[i] == all[j]);
    // 26 rows with one combination and 8 rows with two: 26 + 16 = 42.
    EXPECT_EQ(all.size(), 42u);
}
