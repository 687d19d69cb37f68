#include <gtest/gtest.h>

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
    platform::sim::World world;
};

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
    EXPECT_FALSE(KeyCombo::fromEvent(-1, 0));
    EXPECT_FALSE(KeyCombo::fromEvent(0x100000000LL, 0));
    EXPECT_EQ(KeyCombo::fromEvent(0xFFFFFFFFLL, 0)->keyCode, 0xFFFFFFFFu);
}

TEST_F(KeyboardFixture, DisplayTextUsesGlyphsTheLayoutAndAFallbackName) {
    // The world's US layout.
    EXPECT_EQ((KeyCombo{123, 0x1800}).displayText(), "\u2303\u2325\u2190");
    EXPECT_EQ((KeyCombo{17, 0x1A00}).displayText(), "\u2303\u2325\u21E7T");
    EXPECT_EQ((KeyCombo{49, 0}).displayText(), "\u2423");
    EXPECT_EQ((KeyCombo{53, 0x1000}).displayText(), "\u2303\u238B");
    EXPECT_EQ((KeyCombo{4, 0x1B00}).displayText(), "\u2303\u2325\u21E7\u2318H");
    EXPECT_EQ(keyName(24), "=");
    EXPECT_EQ(keyName(90), "F20");
    EXPECT_EQ(keyName(200), "Key 200");
    EXPECT_EQ(keyName(0x10004), "Key 65540");  // beyond the layout's key codes

    using Layout = platform::KeyboardLayout;
    world.input().setKeyboardLayout(std::make_shared<Layout>(
        "Test", Layout::KeyTable{{4, {u"h", u"H"}}, {41, {u"\u00f6", u""}}, {50, {u" \n", u""}}, {7, {u"ab", u""}}}));
    EXPECT_EQ(keyName(4), "H");
    EXPECT_EQ(keyName(41), "\u00d6");
    EXPECT_EQ(keyName(50), "Key 50");  // nothing printable
    EXPECT_EQ(keyName(7), "AB");
    EXPECT_EQ(keyName(8), "Key 8");  // the layout has no such key

    world.input().setKeyboardLayout(std::make_shared<Layout>("No Unicode data", std::nullopt));
    EXPECT_EQ(keyName(4), "Key 4");
    world.input().setKeyboardLayout(nullptr);
    EXPECT_EQ(keyName(4), "Key 4");
    EXPECT_EQ(keyName(115), "\u2196");
}

TEST_F(KeyboardFixture, SystemHotKeysTakeOnlyEnabledEntriesWithAKey) {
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
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.count(KeyCombo{49, 0x100}));
    EXPECT_TRUE(set.count(KeyCombo{36, 0x1800}));
    EXPECT_TRUE(set.count(KeyCombo{38, 0x200}));

    world.input().setSymbolicHotKeyEntries(std::nullopt);
    EXPECT_TRUE(KeyCombo::systemHotKeys().empty());
    world.input().setSymbolicHotKeyEntries(platform::ValueArray{hotKey(true, 49, 0x100)}, platform::paramErr);
    EXPECT_TRUE(KeyCombo::systemHotKeys().empty());

    // A standard system reserves some combinations; none of them is lost to the mask.
    world.input().setSymbolicHotKeys(platform::sim::InputDevices::standardSymbolicHotKeys());
    for (const auto& k : KeyCombo::systemHotKeys()) EXPECT_EQ(k.modifiers & ~0x1B00u, 0u);
}

TEST(KeyCombo, JsonFormIsStrict) {
    EXPECT_EQ(platform::dumpJson(platform::toJson(KeyCombo{123, 6144})), R"({"keyCode":123,"modifiers":6144})");
    EXPECT_EQ(platform::fromJson<KeyCombo>(*platform::parseJson(R"({"modifiers":6144,"keyCode":4,"x":1})")),
              (KeyCombo{4, 6144}));
    for (const char* bad : {R"({"keyCode":4})", R"({"modifiers":1})", R"({"keyCode":-1,"modifiers":0})",
                            R"({"keyCode":4294967296,"modifiers":0})", R"({"keyCode":4.5,"modifiers":0})",
                            R"({"keyCode":"4","modifiers":0})", R"([4,0])"})
        EXPECT_FALSE(platform::fromJson<KeyCombo>(*platform::parseJson(bad))) << bad;
}

TEST(DefaultBindings, EveryCommandIsPresent) {
    const Bindings d = defaultBindings();
    EXPECT_EQ(d.size(), 70u);
    ASSERT_TRUE(d.count(Action::previousWorkspace));
    EXPECT_TRUE(d.at(Action::previousWorkspace).empty());
    EXPECT_EQ(d.at(Action::focusLeft), (std::vector<KeyCombo>{{123, 0x1800}, {4, 0x1800}}));
    EXPECT_EQ(d.at(Action::retile), (std::vector<KeyCombo>{{17, 0x1A00}}));
    EXPECT_EQ(d.at(Action::focusColumn5), (std::vector<KeyCombo>{{23, 0x1800}}));
    EXPECT_EQ(d.at(Action::focusColumn9), (std::vector<KeyCombo>{{25, 0x1800}}));
    // No combination is bound twice by default.
    std::vector<KeyCombo> all;
    for (const auto& [a, list] : d) all.insert(all.end(), list.begin(), list.end());
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(all[i] == all[j]);
    EXPECT_EQ(all.size(), 42u);
}
