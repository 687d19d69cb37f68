/*
 * Fetches the system shortcuts from the current world's input, clearing the output first so that
 * an error never leaves an earlier answer behind.
 */
#include "platform/input/SymbolicHotKeys.hpp"

#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace platform {

OSStatus copySymbolicHotKeys(std::optional<ValueArray>& out) {
    out.reset();
    sim::World* world = sim::World::current();
    if (!world) return paramErr;
    auto [status, entries] = world->input().symbolicHotKeyEntries();
    if (status == noErr) out = std::move(entries);
    return status;
}

}  // namespace platform
