#pragma once
// The current keyboard layout and the translation of a virtual key code into the characters the
// layout produces for it (as UTF-16 units). The world starts with a US English layout; a world
// can have no current layout, or one without Unicode key data, which cannot translate.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/HotKeys.hpp"

namespace platform {

/// What the key translation is for.
enum class KeyAction : std::uint16_t { down = 0, up = 1, autoKey = 2, display = 3 };

/// The translation needs more room than the caller gave.
inline constexpr OSStatus keyTranslateOutputBufferTooSmall = -25340;

class KeyboardLayout {
public:
    /// What one key produces, alone and with shift (empty `shifted`: the same as alone).
    struct KeyOutput {
        std::u16string plain;
        std::u16string shifted;
        friend bool operator==(const KeyOutput&, const KeyOutput&) = default;
    };
    using KeyTable = std::map<std::uint16_t, KeyOutput>;

    /// A layout named `name`; without a key table it has no Unicode key data.
    KeyboardLayout(std::string name, std::optional<KeyTable> unicodeData)
        : name_(std::move(name)), table_(std::move(unicodeData)) {}

    /// The current layout of the world, null when there is none.
    static std::shared_ptr<const KeyboardLayout> current();

    const std::string& name() const { return name_; }
    bool hasUnicodeData() const { return table_.has_value(); }

    /// Translates a key for the given modifier state (the hot-key modifier mask shifted right by 8
    /// and masked with 0xFF; only shift changes what this layout produces). The layout has no dead
    /// keys: `deadKeyState` comes back 0. A key the layout does not know produces no unit.
    /// Fails with `paramErr` without Unicode key data or room, and with
    /// `keyTranslateOutputBufferTooSmall` when the output has more than `maxLength` units.
    OSStatus translate(std::uint16_t keyCode, KeyAction action, std::uint32_t modifierKeyState,
                       std::uint32_t keyboardType, std::uint32_t options, std::uint32_t& deadKeyState,
                       std::size_t maxLength, std::u16string& out) const;

private:
    std::string name_;
    std::optional<KeyTable> table_;
};

/// The type of the keyboard in use, as the translation takes it.
std::uint32_t keyboardType();

}  // namespace platform
