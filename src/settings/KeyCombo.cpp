#include "settings/KeyCombo.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/foundation/Localization.hpp"
#include "platform/input/KeyboardLayout.hpp"
#include "platform/input/SymbolicHotKeys.hpp"
#include "settings/TextTools.hpp"

namespace sliverine {

namespace {

/// Keys whose name is a glyph or a function-key name rather than the layout's character.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 34> kKeyNames{{
    {123, "\u2190"}, {124, "\u2192"}, {126, "\u2191"}, {125, "\u2193"}, {115, "\u2196"}, {119, "\u2198"},
    {116, "\u21DE"}, {121, "\u21DF"}, {36, "\u21A9"},  {48, "\u21E5"},  {49, "\u2423"},  {51, "\u232B"},
    {117, "\u2326"}, {53, "\u238B"},  {122, "F1"},     {120, "F2"},     {99, "F3"},      {118, "F4"},
    {96, "F5"},      {97, "F6"},      {98, "F7"},      {100, "F8"},     {101, "F9"},     {109, "F10"},
    {103, "F11"},    {111, "F12"},    {105, "F13"},    {107, "F14"},    {113, "F15"},    {106, "F16"},
    {64, "F17"},     {79, "F18"},     {80, "F19"},     {90, "F20"},
}};

/// The character the current layout gives the key pressed alone, trimmed and upper-cased; none
/// when there is no layout, it cannot translate, or it gives nothing printable.
std::optional<std::string> layoutCharacter(std::uint32_t keyCode) {
    if (keyCode > 0xFFFF) return std::nullopt;
    const auto layout = platform::KeyboardLayout::current();
    if (!layout || !layout->hasUnicodeData()) return std::nullopt;
    std::uint32_t deadKeyState = 0;
    std::u16string units;
    const platform::OSStatus status =
        layout->translate(static_cast<std::uint16_t>(keyCode), platform::KeyAction::display, 0, platform::keyboardType(),
                          0, deadKeyState, 4, units);
    if (status != platform::noErr || units.empty()) return std::nullopt;
    std::string trimmed = platform::trimmingWhitespaceAndNewlines(utf8FromUtf16(units));
    if (trimmed.empty()) return std::nullopt;
    return uppercased(trimmed);
}

}  // namespace

std::optional<KeyCombo> KeyCombo::fromEvent(std::int64_t keyCode, std::uint64_t flags) {
    if (keyCode < 0 || keyCode > 0xFFFFFFFFLL) return std::nullopt;
    std::uint32_t m = 0;
    if (flags & commandFlag) m |= commandMask;
    if (flags & optionFlag) m |= optionMask;
    if (flags & controlFlag) m |= controlMask;
    if (flags & shiftFlag) m |= shiftMask;
    return KeyCombo{static_cast<std::uint32_t>(keyCode), m};
}

std::string KeyCombo::displayText() const {
    std::string s;
    if (modifiers & controlMask) s += "\u2303";
    if (modifiers & optionMask) s += "\u2325";
    if (modifiers & shiftMask) s += "\u21E7";
    if (modifiers & commandMask) s += "\u2318";
    s += keyName(keyCode);
    return s;
}

namespace {

/// A symbolic hot key's number as an unsigned value: an integer's two's-complement bits (so a
/// negative code reads as a huge one), or a finite, non-negative double within 64 bits,
/// truncated as a number object converts it. None for anything that is no number.
std::optional<std::uint64_t> hotKeyNumber(const platform::Value* v) {
    if (!v) return std::nullopt;
    if (auto i = v->integerValue()) return static_cast<std::uint64_t>(*i);
    if (auto d = v->doubleValue()) {
        if (!std::isfinite(*d) || *d < 0 || *d >= 18446744073709551616.0) return std::nullopt;
        return static_cast<std::uint64_t>(*d);
    }
    return std::nullopt;
}

}  // namespace

std::unordered_set<KeyCombo> KeyCombo::systemHotKeys() {
    std::unordered_set<KeyCombo> out;
    std::optional<platform::ValueArray> entries;
    if (platform::copySymbolicHotKeys(entries) != platform::noErr || !entries) return out;
    for (const auto& entry : *entries) {
        const platform::Value* enabled = entry.member(platform::symbolicHotKeyEnabledKey);
        if (!enabled || enabled->boolValue() != std::optional<bool>(true)) continue;
        auto code = hotKeyNumber(entry.member(platform::symbolicHotKeyCodeKey));
        auto mods = hotKeyNumber(entry.member(platform::symbolicHotKeyModifiersKey));
        if (!code || !mods) continue;
        if (*code > 0xFFFE) continue;  // 0xFFFF: the shortcut has no key
        const std::uint32_t mask = commandMask | shiftMask | optionMask | controlMask;
        out.insert(KeyCombo{static_cast<std::uint32_t>(*code), static_cast<std::uint32_t>(*mods) & mask});
    }
    return out;
}

std::string keyName(std::uint32_t keyCode) {
    for (const auto& [code, name] : kKeyNames) {
        if (code == keyCode) return std::string(name);
    }
    if (auto c = layoutCharacter(keyCode)) return *c;
    return platform::localizedFormat("Key %lld", static_cast<long long>(keyCode));
}

}  // namespace sliverine

platform::Json platform::JsonCodec<sliverine::KeyCombo>::encode(const sliverine::KeyCombo& k) {
    Json j = Json::object();
    j["keyCode"] = k.keyCode;
    j["modifiers"] = k.modifiers;
    return j;
}

std::optional<sliverine::KeyCombo> platform::JsonCodec<sliverine::KeyCombo>::decode(const Json& j, JsonContext& ctx) {
    sliverine::KeyCombo k;
    JsonObjectReader r(j, ctx);
    if (!r.required("keyCode", k.keyCode) || !r.required("modifiers", k.modifiers)) return std::nullopt;
    return k;
}
