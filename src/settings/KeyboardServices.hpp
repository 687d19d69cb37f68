#pragma once
// What key names and the system-shortcut check need of the keyboard: the character a key gives
// on the current layout, and the system's list of symbolic hot keys. The system bridge installs
// the real sources at start; tests install their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/PropertyList.hpp"

namespace sliverine {

struct KeyboardServices {
    /// The text the current layout produces for a key pressed without modifiers (at most four
    /// UTF-16 units, as UTF-8); none when there is no layout or the translation fails.
    std::function<std::optional<std::string>(std::uint16_t keyCode)> translateKey;
    /// The system's symbolic hot keys: one dictionary per entry with the members
    /// "kHISymbolicHotKeyEnabled", "kHISymbolicHotKeyCode" and "kHISymbolicHotKeyModifiers";
    /// none when the list cannot be read.
    std::function<std::optional<platform::ValueArray>()> symbolicHotKeys;
};

/// Replaces the installed sources; an empty function reads as "nothing available".
void installKeyboardServices(KeyboardServices services);
/// The installed sources (empty functions when none were installed).
KeyboardServices keyboardServices();

/// Calls the installed layout translation.
std::optional<std::string> translateKeyOnLayout(std::uint16_t keyCode);

}  // namespace sliverine
