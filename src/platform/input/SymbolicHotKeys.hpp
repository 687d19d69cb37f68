#pragma once
// The system's own keyboard shortcuts, as its keyboard settings keep them: an array of
// dictionaries, one per shortcut, with a Boolean under `symbolicHotKeyEnabledKey`, the virtual key
// code under `symbolicHotKeyCodeKey` (65535 for a shortcut without a key) and the hot-key modifier
// mask under `symbolicHotKeyModifiersKey`. Entries are what the settings hold: any of them may be
// missing or of another type.

#include <optional>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"
#include "platform/input/HotKeys.hpp"

namespace platform {

inline constexpr std::string_view symbolicHotKeyEnabledKey = "kHISymbolicHotKeyEnabled";
inline constexpr std::string_view symbolicHotKeyCodeKey = "kHISymbolicHotKeyCode";
inline constexpr std::string_view symbolicHotKeyModifiersKey = "kHISymbolicHotKeyModifiers";

/// Copies the shortcuts into `out`: the array, or nullopt when the system returns nothing. An
/// error status leaves `out` nullopt.
OSStatus copySymbolicHotKeys(std::optional<ValueArray>& out);

}  // namespace platform
