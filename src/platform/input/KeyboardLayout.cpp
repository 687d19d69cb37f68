/*
 * Translates a virtual key code into UTF-16 text by looking it up in the layout's table, which
 * holds plain and shifted text per key.
 */
#include "platform/input/KeyboardLayout.hpp"

#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace platform {

std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
    sim::World* world = sim::World::current();
    return world ? world->input().keyboardLayout() : nullptr;
}

OSStatus KeyboardLayout::translate(std::uint16_t keyCode, KeyAction /*action*/, std::uint32_t modifierKeyState,
                                   std::uint32_t /*keyboardType*/, std::uint32_t /*options*/,
                                   std::uint32_t& deadKeyState, std::size_t maxLength, std::u16string& out) const {
    out.clear();
    // Each call resets the state, so no dead key carries over to the next one.
    deadKeyState = 0;
    if (!table_ || maxLength == 0) return paramErr;
    auto it = table_->find(keyCode);
    // A key without an entry is a success with empty text.
    if (it == table_->end()) return noErr;
    // The modifier state is the hot-key mask shifted down by 8 bits, so shift, 0x200, is tested as
    // 0x02.
    constexpr std::uint32_t shiftState = HotKeyModifier::shift >> 8;
    const bool shifted = (modifierKeyState & shiftState) != 0 && !it->second.shifted.empty();
    const std::u16string& units = shifted ? it->second.shifted : it->second.plain;
    if (units.size() > maxLength) return keyTranslateOutputBufferTooSmall;
    out = units;
    return noErr;
}

std::uint32_t keyboardType() { return 40; }

}  // namespace platform
