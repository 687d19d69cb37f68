#include "system/HotKeyManager.hpp"

#include <array>
#include <cstddef>
#include <span>

#include "platform/runtime/Lock.hpp"
#include "platform/runtime/Runtime.hpp"

namespace sliverine {

std::shared_ptr<HotKeyManager> HotKeyManager::create() {
    return std::shared_ptr<HotKeyManager>(new HotKeyManager());
}

HotKeyManager::~HotKeyManager() {
    // The handler stays installed (it holds the manager weakly and then passes every press on);
    // the keys themselves must not stay taken from other programs.
    for (const platform::HotKeyRef& ref : refs_) platform::unregisterEventHotKey(ref);
}

void HotKeyManager::registerBindings(const Bindings& bindings) {
    platform::assertMainQueue();
    bindings_ = bindings;
    if (!suspensions_.empty()) return;
    registrationPass();
}

void HotKeyManager::unregisterAll() {
    platform::assertMainQueue();
    for (const platform::HotKeyRef& ref : refs_) platform::unregisterEventHotKey(ref);
    refs_.clear();
    actions_.clear();
}

void HotKeyManager::setSuspended(bool on, HotKeySuspension reason) {
    platform::assertMainQueue();
    const bool wasSuspended = !suspensions_.empty();
    if (on) {
        suspensions_.insert(reason);
    } else {
        suspensions_.erase(reason);
    }
    const bool isSuspended = !suspensions_.empty();
    if (!wasSuspended && isSuspended) {
        unregisterAll();
    } else if (wasSuspended && !isSuspended) {
        registrationPass();
    }
}

void HotKeyManager::installHandlerIfNeeded() {
    if (handler_) return;
    const std::array<platform::EventTypeSpec, 1> types{
        platform::EventTypeSpec{platform::eventClassKeyboard, platform::eventHotKeyPressed}};
    std::weak_ptr<HotKeyManager> weak = weak_from_this();
    platform::EventHandlerRef ref;
    const platform::OSStatus status = platform::installEventHandler(
        platform::applicationEventTarget(),
        [weak](const platform::HotKeyEvent* event) { return handleHotKey(event, weak.lock()); }, types, &ref);
    // A handler that could not be installed is tried again on the next pass.
    if (status == platform::noErr && ref) handler_ = ref;
}

void HotKeyManager::registrationPass() {
    installHandlerIfNeeded();
    unregisterAll();

    HotKeyFailures failures;
    std::uint32_t counter = 1;
    const platform::EventTarget target = platform::applicationEventTarget();
    // The table is ordered by the commands' declared order; an absent command registers nothing.
    for (const auto& [action, combos] : bindings_) {
        for (const KeyCombo& combo : combos) {
            const platform::HotKeyID id{signature, counter};
            // Every combination tried takes an id, whether or not it registers.
            ++counter;
            platform::HotKeyRef ref;
            const platform::OSStatus status =
                platform::registerEventHotKey(combo.keyCode, combo.modifiers, id, target, 0, &ref);
            if (status == platform::noErr && ref) {
                refs_.push_back(ref);
                actions_[id.id] = HotKeyBinding{action, combo};
            } else {
                // A combination bound twice is refused the second time: that shortcut is reported
                // as failed, although its first registration works.
                failures.insert_or_assign(combo, status);
            }
        }
    }

    if (failures != failures_) {
        failures_ = std::move(failures);
        if (onFailuresChange) onFailuresChange(failures_);
    }
}

platform::OSStatus HotKeyManager::handleHotKey(const platform::HotKeyEvent* event,
                                               const std::shared_ptr<HotKeyManager>& userData) {
    if (!event || !userData) return platform::eventNotHandledErr;
    platform::HotKeyID id;
    const platform::OSStatus read = event->getParameter(platform::eventParamDirectObject, platform::typeEventHotKeyID,
                                                        std::as_writable_bytes(std::span(&id, 1)));
    if (read != platform::noErr) return read;
    if (id.signature != signature) return platform::eventNotHandledErr;
    const auto entry = userData->actions_.find(id.id);
    if (entry == userData->actions_.end()) return platform::eventNotHandledErr;

    // The command runs after the system's event has been dispatched, never inside it.
    std::weak_ptr<HotKeyManager> weak = userData;
    const HotKeyBinding binding = entry->second;
    platform::mainQueue()->async([weak, binding] {
        auto manager = weak.lock();
        if (!manager || !manager->onAction) return;
        auto onAction = manager->onAction;
        onAction(binding.action, binding.combo);
    });
    return platform::noErr;
}

}  // namespace sliverine
