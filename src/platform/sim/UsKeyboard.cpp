/*
 * Keeps one constant table of keys and answers from it in three ways: as a view of the whole
 * table, as a search from name to key code, and as a keyboard layout. Each row ties a code to a
 * name and to the characters typed alone and with shift. A test can therefore press a key by name
 * and get the text that the layout holds for the same code. The table never changes and the layout
 * is built once from it, so a new or changed row reaches all three.
 */
#include "platform/sim/UsKeyboard.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::sim {

namespace {
// Control characters the layout types for the keys that have no printable character.
constexpr char16_t kHome = 0x01, kEnd = 0x04, kHelp = 0x05, kEnter = 0x03, kBackspace = 0x08, kTab = 0x09,
                   kPageUp = 0x0B, kPageDown = 0x0C, kReturn = 0x0D, kFunctionKey = 0x10, kEscape = 0x1B,
                   kLeft = 0x1C, kRight = 0x1D, kUp = 0x1E, kDown = 0x1F, kForwardDelete = 0x7F;

// Rows need no order, because the readers scan from the start and match on the name or take every
// row. The codes do not follow the characters: "5" is 23 and "6" is 22, so look a code up instead
// of counting from a neighbour. Names must stay unique, since a search stops at the first match;
// that is why the keypad has names of its own ("5" is 23, "Keypad5" is 87, and both type 5). Two
// equal characters mean that shift changes nothing, and two zeros mean that the key types nothing.
constexpr UsKey kKeys[] = {
    {0, "A", u'a', u'A'},          {1, "S", u's', u'S'},          {2, "D", u'd', u'D'},
    {3, "F", u'f', u'F'},          {4, "H", u'h', u'H'},          {5, "G", u'g', u'G'},
    {6, "Z", u'z', u'Z'},          {7, "X", u'x', u'X'},          {8, "C", u'c', u'C'},
    {9, "V", u'v', u'V'},          {11, "B", u'b', u'B'},         {12, "Q", u'q', u'Q'},
    {13, "W", u'w', u'W'},         {14, "E", u'e', u'E'},         {15, "R", u'r', u'R'},
    {16, "Y", u'y', u'Y'},         {17, "T", u't', u'T'},         {18, "1", u'1', u'!'},
    {19, "2", u'2', u'@'},         {20, "3", u'3', u'#'},         {21, "4", u'4', u'$'},
    {22, "6", u'6', u'^'},         {23, "5", u'5', u'%'},         {24, "=", u'=', u'+'},
    {25, "9", u'9', u'('},         {26, "7", u'7', u'&'},         {27, "-", u'-', u'_'},
    {28, "8", u'8', u'*'},         {29, "0", u'0', u')'},         {30, "]", u']', u'}'},
    {31, "O", u'o', u'O'},         {32, "U", u'u', u'U'},         {33, "[", u'[', u'{'},
    {34, "I", u'i', u'I'},         {35, "P", u'p', u'P'},         {36, "Return", kReturn, kReturn},
    {37, "L", u'l', u'L'},         {38, "J", u'j', u'J'},         {39, "'", u'\'', u'"'},
    {40, "K", u'k', u'K'},         {41, ";", u';', u':'},         {42, "\\", u'\\', u'|'},
    {43, ",", u',', u'<'},         {44, "/", u'/', u'?'},         {45, "N", u'n', u'N'},
    {46, "M", u'm', u'M'},         {47, ".", u'.', u'>'},         {48, "Tab", kTab, kTab},
    {49, "Space", u' ', u' '},     {50, "`", u'`', u'~'},         {51, "Delete", kBackspace, kBackspace},
    {53, "Escape", kEscape, kEscape},
    {54, "RightCommand", 0, 0},    {55, "Command", 0, 0},         {56, "Shift", 0, 0},
    {57, "CapsLock", 0, 0},        {58, "Option", 0, 0},          {59, "Control", 0, 0},
    {60, "RightShift", 0, 0},      {61, "RightOption", 0, 0},     {62, "RightControl", 0, 0},
    {63, "Function", 0, 0},
    {65, "Keypad.", u'.', u'.'},   {67, "Keypad*", u'*', u'*'},   {69, "Keypad+", u'+', u'+'},
    {71, "KeypadClear", kEscape, kEscape},                        {75, "Keypad/", u'/', u'/'},
    {76, "KeypadEnter", kEnter, kEnter},                          {78, "Keypad-", u'-', u'-'},
    {81, "Keypad=", u'=', u'='},   {82, "Keypad0", u'0', u'0'},   {83, "Keypad1", u'1', u'1'},
    {84, "Keypad2", u'2', u'2'},   {85, "Keypad3", u'3', u'3'},   {86, "Keypad4", u'4', u'4'},
    {87, "Keypad5", u'5', u'5'},   {88, "Keypad6", u'6', u'6'},   {89, "Keypad7", u'7', u'7'},
    {91, "Keypad8", u'8', u'8'},   {92, "Keypad9", u'9', u'9'},
    {122, "F1", kFunctionKey, kFunctionKey},   {120, "F2", kFunctionKey, kFunctionKey},
    {99, "F3", kFunctionKey, kFunctionKey},    {118, "F4", kFunctionKey, kFunctionKey},
    {96, "F5", kFunctionKey, kFunctionKey},    {97, "F6", kFunctionKey, kFunctionKey},
    {98, "F7", kFunctionKey, kFunctionKey},    {100, "F8", kFunctionKey, kFunctionKey},
    {101, "F9", kFunctionKey, kFunctionKey},   {109, "F10", kFunctionKey, kFunctionKey},
    {103, "F11", kFunctionKey, kFunctionKey},  {111, "F12", kFunctionKey, kFunctionKey},
    {105, "F13", kFunctionKey, kFunctionKey},  {107, "F14", kFunctionKey, kFunctionKey},
    {113, "F15", kFunctionKey, kFunctionKey},  {106, "F16", kFunctionKey, kFunctionKey},
    {64, "F17", kFunctionKey, kFunctionKey},   {79, "F18", kFunctionKey, kFunctionKey},
    {80, "F19", kFunctionKey, kFunctionKey},   {90, "F20", kFunctionKey, kFunctionKey},
    {114, "Help", kHelp, kHelp},               {115, "Home", kHome, kHome},
    {116, "PageUp", kPageUp, kPageUp},         {117, "ForwardDelete", kForwardDelete, kForwardDelete},
    {119, "End", kEnd, kEnd},                  {121, "PageDown", kPageDown, kPageDown},
    {123, "Left", kLeft, kLeft},               {124, "Right", kRight, kRight},
    {125, "Down", kDown, kDown},               {126, "Up", kUp, kUp},
};
}  // namespace

// The span points at the constant table itself, so it stays valid for the whole run and nobody has
// to free it.
std::span<const UsKey> usKeys() { return kKeys; }

// Compares whole names exactly: "F5" gives 96, while "f5", "a" and an empty name match no row and
// give nullopt.
std::optional<std::uint16_t> keyCode(std::string_view name) {
    for (const UsKey& k : kKeys)
        if (k.name == name) return k.code;
    return std::nullopt;
}

// Meant for names fixed in the calling code, where an unknown one is a mistake; use keyCode() when
// the name may be unknown.
std::uint16_t key(std::string_view name) {
    if (auto code = keyCode(name)) return *code;
    // A string_view need not end in a zero byte, so the length is passed as the precision, which
    // printf expects as an int.
    std::fprintf(stderr, "sliverine: no key named \"%.*s\" on the US keyboard\n", static_cast<int>(name.size()),
                 name.data());
    std::abort();
}

// The layout is built on the first call and shared by every later one. Initialising a local static
// is thread-safe, so two threads calling at once still get the same object.
std::shared_ptr<const KeyboardLayout> usEnglishLayout() {
    static const std::shared_ptr<const KeyboardLayout> layout = [] {
        KeyboardLayout::KeyTable table;
        for (const UsKey& k : kKeys) {
            if (!k.plain) continue;  // modifier keys type nothing
            KeyboardLayout::KeyOutput out;
            out.plain = std::u16string(1, k.plain);
            // The shifted text is set only where it differs. "A" gets plain "a" and shifted "A",
            // while Return gets its plain character alone and leaves the shifted entry as
            // KeyOutput starts it.
            if (k.shifted != k.plain) out.shifted = std::u16string(1, k.shifted);
            // The table is keyed by code, not by character, so keys that type the same text keep
            // separate entries.
            table.emplace(k.code, std::move(out));
        }
        return std::make_shared<const KeyboardLayout>("U.S.", std::move(table));
    }();
    return layout;
}

}  // namespace platform::sim
