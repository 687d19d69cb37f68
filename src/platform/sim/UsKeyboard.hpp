#pragma once
// The US English keyboard of the world: every key's virtual key code, a name tests use to press
// it ("A", "7", "=", "Return", "Left", "F5" ...) and the characters it types.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/input/KeyboardLayout.hpp"

namespace platform::sim {

struct UsKey {
    std::uint16_t code = 0;
    std::string_view name;
    /// What the key types alone and with shift (0 for nothing).
    char16_t plain = 0;
    char16_t shifted = 0;
};

/// Every key of the US keyboard, modifier keys included.
std::span<const UsKey> usKeys();

/// The key code of a key by its name (case-sensitive: "A", "Space", "F12"); nullopt when unknown.
std::optional<std::uint16_t> keyCode(std::string_view name);
/// The key code of a key by its name; stops the test program for an unknown name.
std::uint16_t key(std::string_view name);

/// The US English layout.
std::shared_ptr<const KeyboardLayout> usEnglishLayout();

}  // namespace platform::sim
