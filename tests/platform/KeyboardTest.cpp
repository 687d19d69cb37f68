/*
 * Checks what each key types under a keyboard layout, and how the system's own shortcuts are read
 * and take key presses. Tests replace the layout or the shortcut list through `world.input()`,
 * then read them back through free-standing calls such as `KeyboardLayout::current()` and
 * `copySymbolicHotKeys`, which take no world argument. The last test goes on to press keys and
 * looks at who received them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/input/KeyboardLayout.hpp"
#include "platform/input/SymbolicHotKeys.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/UsKeyboard.hpp"
#include "platform/sim/World.hpp"

using namespace platform;

namespace {

struct KeyboardTest : ::testing::Test {
    sim::World world;

    /// What the current layout types for a key, as the key-name lookup asks for it.
    static std::optional<std::u16string> typed(std::uint16_t keyCode, std::uint32_t modifierState = 0) {
        // An empty optional means the question could not be answered: no layout, a layout without
        // character data, or a failed translation. A key that types nothing gives an empty string
        // instead.
        auto layout = KeyboardLayout::current();
        if (!layout || !layout->hasUnicodeData()) return std::nullopt;
        std::uint32_t deadKeys = 0;
        std::u16string out;
        // The 4 is the room for the result; a key typing five characters would fail. `deadKeys`
        // starts at 0 on each call, so no earlier key influences the answer.
        const OSStatus s = layout->translate(keyCode, KeyAction::display, modifierState, keyboardType(), 0, deadKeys, 4, out);
        if (s != noErr) return std::nullopt;
        return out;
    }
};

}  // namespace

TEST_F(KeyboardTest, UsLayoutTypesEachKeysCharacter) {
    struct Case {
        const char* name;
        std::uint16_t code;
        std::u16string plain;
        std::u16string shifted;
    };
    // Non-printing keys type control characters, the same with and without shift. F1 and F20 share
    // one, so typed text alone does not tell function keys apart. Control is a known key that
    // types nothing.
    const Case cases[] = {
        {"A", 0, u"a", u"A"},         {"H", 4, u"h", u"H"},         {"L", 37, u"l", u"L"},
        {"1", 18, u"1", u"!"},        {"5", 23, u"5", u"%"},        {"=", 24, u"=", u"+"},
        {"-", 27, u"-", u"_"},        {"[", 33, u"[", u"{"},        {"]", 30, u"]", u"}"},
        {"Return", 36, u"\r", u"\r"}, {"Tab", 48, u"\t", u"\t"},    {"Space", 49, u" ", u" "},
        {"Delete", 51, u"\x08", u"\x08"}, {"Escape", 53, u"\x1b", u"\x1b"},
        {"F1", 122, u"\x10", u"\x10"},    {"F20", 90, u"\x10", u"\x10"},
        {"Left", 123, u"\x1c", u"\x1c"},  {"Up", 126, u"\x1e", u"\x1e"},
        {"Home", 115, u"\x01", u"\x01"},  {"ForwardDelete", 117, u"\x7f", u"\x7f"},
        {"Control", 59, u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::keyCode(c.name), c.code) << c.name;
        EXPECT_EQ(typed(c.code), c.plain) << c.name;
        // The translation takes modifier bits shifted down by 8, so a hot-key bit such as 0x400
        // would be passed as 0x04.
        EXPECT_EQ(typed(c.code, HotKeyModifier::shift >> 8), c.shifted) << c.name;
    }
    EXPECT_EQ(typed(200), u"") << "a key the layout does not know types nothing";
    EXPECT_FALSE(sim::keyCode("a").has_value()) << "names are case-sensitive";
    EXPECT_EQ(KeyboardLayout::current()->name(), "U.S.");
}

TEST_F(KeyboardTest, TranslationFailsWithoutLayoutDataOrRoom) {
    // Both start with leftovers, so the checks below show that they are overwritten and not merely
    // untouched.
    std::uint32_t deadKeys = 7;
    std::u16string out = u"x";
    auto us = KeyboardLayout::current();
    // No room at all is a `paramErr`, unlike too little room further down, and the old text is
    // cleared even so.
    EXPECT_EQ(us->translate(0, KeyAction::display, 0, keyboardType(), 0, deadKeys, 0, out), paramErr);
    EXPECT_TRUE(out.empty());

    // A layout with a single key, code 0, that types five characters plain and none with shift.
    // With room for 4 it falls one short.
    KeyboardLayout::KeyTable table{{0, {u"abcde", u""}}};
    world.input().setKeyboardLayout(std::make_shared<KeyboardLayout>("Long", table));
    EXPECT_EQ(KeyboardLayout::current()->translate(0, KeyAction::display, 0, keyboardType(), 0, deadKeys, 4, out),
              keyTranslateOutputBufferTooSmall);
    EXPECT_EQ(deadKeys, 0u);

    // A layout can exist and still have no key table. Callers have to tell this apart from having
    // no current layout, which the last lines set up.
    world.input().setKeyboardLayout(std::make_shared<KeyboardLayout>("Bare", std::nullopt));
    ASSERT_TRUE(KeyboardLayout::current());
    EXPECT_FALSE(KeyboardLayout::current()->hasUnicodeData());
    EXPECT_EQ(KeyboardLayout::current()->translate(0, KeyAction::display, 0, keyboardType(), 0, deadKeys, 4, out),
              paramErr);

    world.input().setKeyboardLayout(nullptr);
    EXPECT_FALSE(KeyboardLayout::current());
}

TEST_F(KeyboardTest, SystemShortcutsComeAsTheSettingsKeepThem) {
    std::optional<ValueArray> entries;
    ASSERT_EQ(copySymbolicHotKeys(entries), noErr);
    ASSERT_TRUE(entries);
    bool commandSpace = false;
    for (const Value& e : *entries) {
        ASSERT_TRUE(e.dictionary());
        // Key code 49 is Space. The flag takes over the entry's enabled state, so a shortcut that
        // is present but switched off would leave it false.
        if (e.member(symbolicHotKeyCodeKey)->integerValue() == 49 &&
            e.member(symbolicHotKeyModifiersKey)->integerValue() == HotKeyModifier::command)
            commandSpace = e.member(symbolicHotKeyEnabledKey)->boolValue() == true;
    }
    EXPECT_TRUE(commandSpace) << "a standard system has its search shortcut";

    // The fields are enabled, key code and modifiers. The result below has exactly two entries
    // although `entries` was already filled: each call replaces the old content.
    world.input().setSymbolicHotKeys({{false, 4, 0x1800}, {true, 65535, 0}});
    ASSERT_EQ(copySymbolicHotKeys(entries), noErr);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].member(symbolicHotKeyEnabledKey)->boolValue(), false);
    EXPECT_EQ((*entries)[1].member(symbolicHotKeyCodeKey)->integerValue(), 65535);

    // Malformed entries reach the reader as they are; a failing call gives no array.
    ValueDictionary odd;
    // The first entry has a number for its enabled state, a text for its code and no modifiers;
    // the second is not even a dictionary. Both are passed on, so checking types is left to the
    // reader.
    odd.emplace(std::string(symbolicHotKeyEnabledKey), Value(1));
    odd.emplace(std::string(symbolicHotKeyCodeKey), Value("four"));
    world.input().setSymbolicHotKeyEntries(ValueArray{Value(odd), Value(3)});
    ASSERT_EQ(copySymbolicHotKeys(entries), noErr);
    EXPECT_EQ(entries->size(), 2u);
    // A successful call may still give no array, so callers must check the status and the optional
    // separately.
    world.input().setSymbolicHotKeyEntries(std::nullopt);
    EXPECT_EQ(copySymbolicHotKeys(entries), noErr);
    EXPECT_FALSE(entries);
    // An array is supplied here, but the failing status wins and the result stays empty.
    world.input().setSymbolicHotKeyEntries(ValueArray{}, -50);
    EXPECT_EQ(copySymbolicHotKeys(entries), -50);
    EXPECT_FALSE(entries);
}

TEST_F(KeyboardTest, OnlyEnabledWellFormedSystemShortcutsTakePresses) {
    auto& input = world.input();
    // Takes `Value` for each field, so a test can put the wrong type into any of them.
    auto entry = [](Value enabled, Value code, Value modifiers) {
        ValueDictionary d;
        d.emplace(std::string(symbolicHotKeyEnabledKey), std::move(enabled));
        d.emplace(std::string(symbolicHotKeyCodeKey), std::move(code));
        d.emplace(std::string(symbolicHotKeyModifiersKey), std::move(modifiers));
        return Value(std::move(d));
    };
    input.setSymbolicHotKeyEntries(ValueArray{
        entry(true, "4", 0x1800),         // H, code of the wrong type
        entry(false, 38, 0x1800),         // J, disabled
        entry(1, 40, 0x1800),             // K, "enabled" not a Boolean
        entry(true, 37, 0x1800 | 0x400),  // L, the caps-lock bit does not count
    });
    // All four presses carry control and option, which matches the modifiers of every entry. The
    // outcome therefore depends only on each entry's code and enabled fields.
    for (const char* name : {"H", "J", "K", "L"}) input.pressKey(sim::key(name), ModifierFlag::control | ModifierFlag::option);
    world.runUntilIdle();
    std::vector<sim::InputDevices::Delivery::To> downs;
    // Keeps key-downs only, which leaves one entry per press in the order H, J, K, L.
    for (const auto& d : input.deliveries())
        if (d.event.type() == EventType::keyDown) downs.push_back(d.to);
    using To = sim::InputDevices::Delivery::To;
    EXPECT_EQ(downs, (std::vector<To>{To::application, To::application, To::application, To::system}));
}
