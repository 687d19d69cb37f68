/*
 * Keeps hot key registrations and event handlers in memory and decides which program a key
 * combination belongs to. registerHotKey() and match() compare combinations by key code and masked
 * modifiers, and both look at other programs' holds before the program's own registrations.
 * Handlers and registrations draw their references from one counter, and one mutex guards all the
 * tables. dispatch() lets go of that mutex before it runs handlers, so a handler can call back
 * into the registry.
 */
#include "platform/sim/HotKeyRegistry.hpp"

#include <algorithm>

namespace platform::sim {

OSStatus HotKeyRegistry::installHandler(EventTarget target, EventHandlerProc handler, std::vector<EventTypeSpec> types,
                                        EventHandlerRef* outRef) {
    // Cleared first, so every failure leaves the caller with an empty reference.
    if (outRef) *outRef = {};
    if (target.value != applicationTarget || types.empty() || !handler) return paramErr;
    std::lock_guard lock(mutex_);
    Handler h{nextRef_++, target, std::make_shared<const EventHandlerProc>(std::move(handler)), std::move(types)};
    if (outRef) *outRef = EventHandlerRef{h.ref};
    handlers_.push_back(std::move(h));
    return noErr;
}

OSStatus HotKeyRegistry::removeHandler(EventHandlerRef ref) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.ref == ref.value; });
    // The counter starts at 1, so a zero reference never names a handler.
    if (!ref || it == handlers_.end()) return paramErr;
    handlers_.erase(it);
    return noErr;
}

OSStatus HotKeyRegistry::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id, EventTarget target,
                                        std::uint32_t options, HotKeyRef* outRef) {
    if (outRef) *outRef = {};
    if (target.value != applicationTarget) return paramErr;
    // Modifier bits outside significantModifiers don't count: 0x0500 & 0x1B00 is 0x0100, so
    // modifiers 0x0500 and 0x0100 on the same key clash.
    const Combination combo = combination(keyCode, modifiers);
    std::lock_guard lock(mutex_);
    // The order of the checks decides the answer: another program's hold comes first with its own
    // status, then a duplicate of the program's own.
    for (const Taken& t : taken_)
        if (combination(t.keyCode, t.modifiers) == combo) return t.status;
    for (const Registration& r : registrations_)
        if (combination(r.keyCode, r.modifiers) == combo) return eventHotKeyExistsErr;
    // Success with `outRef` left empty, so a caller can't take noErr alone as proof of a
    // registration.
    if (withoutReference_.count(combo)) return noErr;
    // The modifiers are stored as given; masking happens at each comparison.
    Registration r{keyCode, modifiers, id, target, options, HotKeyRef{nextRef_++}};
    if (outRef) *outRef = r.ref;
    registrations_.push_back(r);
    return noErr;
}

OSStatus HotKeyRegistry::unregisterHotKey(HotKeyRef ref) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.ref == ref; });
    if (!ref || it == registrations_.end()) return paramErr;
    registrations_.erase(it);
    return noErr;
}

void HotKeyRegistry::takeCombination(std::uint32_t keyCode, std::uint32_t modifiers, OSStatus status,
                                     std::int32_t ownerPID) {
    std::lock_guard lock(mutex_);
    const Combination combo = combination(keyCode, modifiers);
    // Drops an earlier hold on the same combination, so there is at most one and the latest status
    // and owner apply.
    std::erase_if(taken_, [&](const Taken& t) { return combination(t.keyCode, t.modifiers) == combo; });
    // A stored noErr would make registerHotKey() report success without registering anything, so
    // it becomes eventHotKeyExistsErr.
    taken_.push_back({keyCode, modifiers, status == noErr ? eventHotKeyExistsErr : status, ownerPID});
}

void HotKeyRegistry::releaseCombination(std::uint32_t keyCode, std::uint32_t modifiers) {
    std::lock_guard lock(mutex_);
    const Combination combo = combination(keyCode, modifiers);
    // If the program had registered the combination before it was taken, match() finds that
    // registration again from here on.
    std::erase_if(taken_, [&](const Taken& t) { return combination(t.keyCode, t.modifiers) == combo; });
}

void HotKeyRegistry::answerWithoutReference(std::uint32_t keyCode, std::uint32_t modifiers, bool on) {
    std::lock_guard lock(mutex_);
    // Affects later registerHotKey() calls only; an existing registration stays and still matches.
    if (on)
        withoutReference_.insert(combination(keyCode, modifiers));
    else
        withoutReference_.erase(combination(keyCode, modifiers));
}

std::vector<HotKeyRegistry::Registration> HotKeyRegistry::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

std::size_t HotKeyRegistry::handlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
}

std::optional<HotKeyRegistry::Match> HotKeyRegistry::match(std::uint32_t keyCode, std::uint32_t modifiers) const {
    const Combination combo = combination(keyCode, modifiers);
    std::lock_guard lock(mutex_);
    // A hold wins even over a registration the program made earlier.
    for (const Taken& t : taken_)
        if (combination(t.keyCode, t.modifiers) == combo) return Match{std::nullopt, t.pid};
    for (const Registration& r : registrations_)
        if (combination(r.keyCode, r.modifiers) == combo) return Match{r, 0};
    return std::nullopt;
}

std::vector<OSStatus> HotKeyRegistry::dispatch(const HotKeyEvent* event, EventTarget target, std::uint32_t eventClass,
                                               std::uint32_t eventKind) {
    // The shared pointers keep each handler callable if it is removed while the dispatch runs;
    // such a handler is still asked.
    std::vector<std::shared_ptr<const EventHandlerProc>> procs;
    {
        std::lock_guard lock(mutex_);
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (it->target != target) continue;
            const EventTypeSpec spec{eventClass, eventKind};
            if (std::find(it->types.begin(), it->types.end(), spec) != it->types.end()) procs.push_back(it->proc);
        }
    }
    std::vector<OSStatus> answers;
    for (const auto& proc : procs) {
        const OSStatus answer = (*proc)(event);
        answers.push_back(answer);
        // If the newest of three handlers answers eventNotHandledErr and the next noErr, the
        // result has two entries and the oldest is not asked. No matching handler gives an empty
        // result.
        if (answer != eventNotHandledErr) break;
    }
    return answers;
}

void HotKeyRegistry::recordPress(Press press) {
    std::lock_guard lock(mutex_);
    presses_.push_back(std::move(press));
    // One press comes in per call, so dropping one from the front is enough to hold the limit.
    if (presses_.size() > kPressRecord) presses_.pop_front();
}

std::vector<HotKeyRegistry::Press> HotKeyRegistry::presses() const {
    std::lock_guard lock(mutex_);
    return {presses_.begin(), presses_.end()};
}

}  // namespace platform::sim
