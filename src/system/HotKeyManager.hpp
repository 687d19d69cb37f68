#pragma once
// The global hot keys of the commands: every key combination bound to a command is registered
// as one hot key signed "SLVM", and each press reaches `onAction` on the main queue. Refused
// combinations are collected and reported; registration can be suspended for a while (shortcut
// recording, tutorial practice) so that the keys reach the application in front.
// Main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/input/HotKeys.hpp"
#include "settings/Action.hpp"
#include "settings/Bindings.hpp"
#include "settings/KeyCombo.hpp"
#include "system/HotKeySuspension.hpp"

namespace sliverine {

/// Refused combinations with the status the system answered (0 for a success that registered
/// nothing).
using HotKeyFailures = std::unordered_map<KeyCombo, std::int32_t>;

/// What one registered hot-key id stands for.
struct HotKeyBinding {
    Action action = Action::focusLeft;
    KeyCombo combo;

    friend bool operator==(const HotKeyBinding&, const HotKeyBinding&) = default;
};

class HotKeyManager : public std::enable_shared_from_this<HotKeyManager> {
public:
    /// The signature of every hot key registered here.
    static constexpr std::uint32_t signature = platform::fourCharCode("SLVM");

    /// An empty manager: no callbacks, hot keys, handler, bindings, suspensions or failures.
    static std::shared_ptr<HotKeyManager> create();
    /// Unregisters the hot keys it still holds.
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    /// Stores the bindings and, unless suspended, registers exactly them in place of the hot keys
    /// registered before. An empty table drops every hot key.
    void registerBindings(const Bindings& bindings);
    /// Unregisters every hot key; the failures and the stored bindings stay.
    void unregisterAll();
    /// Adds (`on`) or removes a reason. The first reason unregisters everything; removing the
    /// last one registers the stored bindings again. Nothing else changes anything.
    void setSuspended(bool on, HotKeySuspension reason);

    /// The event handler for hot-key presses. Answers `eventNotHandledErr` for a press that is not
    /// one of this manager's current hot keys, so that other handlers see it.
    static platform::OSStatus handleHotKey(const platform::HotKeyEvent* event,
                                           const std::shared_ptr<HotKeyManager>& userData);

    /// Each accepted press, on the main queue.
    std::function<void(Action, KeyCombo)> onAction;
    /// The refused combinations, whenever they or their statuses change.
    std::function<void(const HotKeyFailures&)> onFailuresChange;

    const std::vector<platform::HotKeyRef>& refs() const { return refs_; }
    const std::map<std::uint32_t, HotKeyBinding>& actions() const { return actions_; }
    const std::optional<platform::EventHandlerRef>& handler() const { return handler_; }
    const Bindings& bindings() const { return bindings_; }
    const std::set<HotKeySuspension>& suspensions() const { return suspensions_; }
    const HotKeyFailures& failures() const { return failures_; }

private:
    HotKeyManager() = default;
    void registrationPass();
    void installHandlerIfNeeded();

    std::vector<platform::HotKeyRef> refs_;
    std::map<std::uint32_t, HotKeyBinding> actions_;
    std::optional<platform::EventHandlerRef> handler_;
    Bindings bindings_;
    std::set<HotKeySuspension> suspensions_;
    HotKeyFailures failures_;
};

}  // namespace sliverine
