#pragma once
// A key combination as the hot-key service takes it: a virtual key code and a modifier mask.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/foundation/Json.hpp"
#include "platform/input/Event.hpp"
#include "platform/input/HotKeys.hpp"

namespace sliverine {

struct KeyCombo {
    /// Hot-key modifier bits; any other bit is carried along but never set here.
    static constexpr std::uint32_t commandMask = platform::HotKeyModifier::command;
    static constexpr std::uint32_t shiftMask = platform::HotKeyModifier::shift;
    static constexpr std::uint32_t optionMask = platform::HotKeyModifier::option;
    static constexpr std::uint32_t controlMask = platform::HotKeyModifier::control;

    /// Device-independent modifier flags of a keyboard event.
    static constexpr std::uint64_t shiftFlag = platform::ModifierFlag::shift;
    static constexpr std::uint64_t controlFlag = platform::ModifierFlag::control;
    static constexpr std::uint64_t optionFlag = platform::ModifierFlag::option;
    static constexpr std::uint64_t commandFlag = platform::ModifierFlag::command;

    /// Virtual key code of the key (4 for H, 123 for the left arrow).
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;

    /// From a keyboard event's key code and modifier flags; only command, option, control and
    /// shift are kept. None when the key code is outside 0 ... 4294967295.
    static std::optional<KeyCombo> fromEvent(std::int64_t keyCode, std::uint64_t flags);

    /// Modifier glyphs (control, option, shift, command, in that order) and the key's name.
    std::string displayText() const;

    /// The combinations of the enabled system shortcuts, read fresh on each call.
    static std::unordered_set<KeyCombo> systemHotKeys();
};

/// The name of a key: a glyph or function-key name, the character of the current keyboard
/// layout, or "Key N".
std::string keyName(std::uint32_t keyCode);

}  // namespace sliverine

template <>
struct std::hash<sliverine::KeyCombo> {
    std::size_t operator()(const sliverine::KeyCombo& k) const noexcept {
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(k.keyCode) << 32) | k.modifiers);
    }
};

/// {"keyCode": unsigned 32-bit, "modifiers": unsigned 32-bit}; both required, other keys ignored.
template <>
struct platform::JsonCodec<sliverine::KeyCombo> {
    static Json encode(const sliverine::KeyCombo& k);
    static std::optional<sliverine::KeyCombo> decode(const Json& j, JsonContext& ctx);
};
