/*
 * Passes hot-key and handler calls to the registry of the current simulated world, and packs event
 * parameters as typed bytes. The registry is looked up on each call, and without a world these
 * calls answer paramErr. A handler reads the pressed hot key's id back through getParameter, using
 * the name and type that hotKeyPressed stored it under.
 */
#include "platform/input/HotKeys.hpp"

#include <cstring>

#include "platform/sim/HotKeyRegistry.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {
sim::HotKeyRegistry* registry() {
    sim::World* world = sim::World::current();
    return world ? &world->input().hotKeys() : nullptr;
}
}  // namespace

EventTarget applicationEventTarget() { return EventTarget{sim::HotKeyRegistry::applicationTarget}; }

void HotKeyEvent::setParameter(std::uint32_t name, std::uint32_t type, std::span<const std::byte> bytes) {
    // The bytes are copied, so the caller's buffer need not outlive the call; setting a name again
    // replaces its type and bytes.
    parameters_[name] = Parameter{type, std::vector<std::byte>(bytes.begin(), bytes.end())};
}

OSStatus HotKeyEvent::getParameter(std::uint32_t name, std::uint32_t desiredType, std::span<std::byte> out,
                                   std::size_t* actualSize) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return eventParameterNotFoundErr;
    const Parameter& p = it->second;
    // Written before the checks below, so a caller whose buffer is too small still learns the size
    // it needs.
    if (actualSize) *actualSize = p.bytes.size();
    if (p.type != desiredType || p.bytes.size() > out.size()) return paramErr;
    // An empty vector or span may have a null data pointer, which memcpy must not be given even
    // for zero bytes.
    if (!p.bytes.empty()) std::memcpy(out.data(), p.bytes.data(), p.bytes.size());
    return noErr;
}

HotKeyEvent HotKeyEvent::hotKeyPressed(HotKeyID id) {
    HotKeyEvent event(eventClassKeyboard, eventHotKeyPressed);
    event.setParameter(eventParamDirectObject, typeEventHotKeyID, std::as_bytes(std::span(&id, 1)));
    return event;
}

OSStatus installEventHandler(EventTarget target, EventHandlerProc handler, std::span<const EventTypeSpec> types,
                             EventHandlerRef* outRef) {
    // Cleared first, so a call that fails for want of a world leaves no stale handle behind.
    if (outRef) *outRef = {};
    auto* r = registry();
    if (!r) return paramErr;
    return r->installHandler(target, std::move(handler), std::vector<EventTypeSpec>(types.begin(), types.end()),
                             outRef);
}

OSStatus removeEventHandler(EventHandlerRef ref) {
    auto* r = registry();
    return r ? r->removeHandler(ref) : paramErr;
}

OSStatus registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id, EventTarget target,
                             std::uint32_t options, HotKeyRef* outRef) {
    if (outRef) *outRef = {};
    auto* r = registry();
    if (!r) return paramErr;
    return r->registerHotKey(keyCode, modifiers, id, target, options, outRef);
}

OSStatus unregisterEventHotKey(HotKeyRef ref) {
    auto* r = registry();
    return r ? r->unregisterHotKey(ref) : paramErr;
}

}  // namespace platform
