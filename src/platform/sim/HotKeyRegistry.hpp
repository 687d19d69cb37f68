#pragma once
// The world's global hot keys: the program's event handlers and registrations, the combinations
// that other programs hold, and a record of every press and of the handlers' answers.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/input/HotKeys.hpp"

namespace platform::sim {

class HotKeyRegistry {
public:
    static constexpr std::uint32_t applicationTarget = 1;
    /// The modifier bits that tell combinations apart (command, shift, option, control).
    static constexpr std::uint32_t significantModifiers = 0x1B00;

    // ---- the program's side (see platform/input/HotKeys.hpp) -----------------------------------
    OSStatus installHandler(EventTarget target, EventHandlerProc handler, std::vector<EventTypeSpec> types,
                            EventHandlerRef* outRef);
    OSStatus removeHandler(EventHandlerRef ref);
    OSStatus registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id, EventTarget target,
                            std::uint32_t options, HotKeyRef* outRef);
    OSStatus unregisterHotKey(HotKeyRef ref);

    // ---- the world's side -----------------------------------------------------------------------
    /// Another program holds the combination: registering it answers `status`, and pressing it
    /// goes to that program.
    void takeCombination(std::uint32_t keyCode, std::uint32_t modifiers, OSStatus status = eventHotKeyExistsErr,
                         std::int32_t ownerPID = 777);
    void releaseCombination(std::uint32_t keyCode, std::uint32_t modifiers);
    /// Registering the combination answers success without a handle and registers nothing.
    void answerWithoutReference(std::uint32_t keyCode, std::uint32_t modifiers, bool on = true);

    struct Registration {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;
        EventTarget target;
        std::uint32_t options = 0;
        HotKeyRef ref;
    };
    /// The program's registered hot keys, in registration order.
    std::vector<Registration> registrations() const;
    std::size_t handlerCount() const;

    /// Who a press of a combination goes to.
    struct Match {
        /// Set when the program registered it.
        std::optional<Registration> registration;
        /// The other program that holds it, when not the program.
        std::int32_t otherPID = 0;
    };
    std::optional<Match> match(std::uint32_t keyCode, std::uint32_t modifiers) const;

    /// Sends an event to the handlers of `target` that take its class and kind, newest first,
    /// until one answers something other than `eventNotHandledErr`; answers every answer, in
    /// order. Call it on the main queue with no lock held.
    std::vector<OSStatus> dispatch(const HotKeyEvent* event, EventTarget target, std::uint32_t eventClass,
                                   std::uint32_t eventKind);

    struct Press {
        HotKeyID id;
        /// The answers of the handlers that saw it, in the order they were asked.
        std::vector<OSStatus> answers;
    };
    void recordPress(Press press);
    /// The latest presses (at most `kPressRecord`), oldest first.
    std::vector<Press> presses() const;
    static constexpr std::size_t kPressRecord = 10000;

private:
    struct Handler {
        std::uint64_t ref = 0;
        EventTarget target;
        std::shared_ptr<const EventHandlerProc> proc;
        std::vector<EventTypeSpec> types;
    };
    struct Taken {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        OSStatus status = eventHotKeyExistsErr;
        std::int32_t pid = 0;
    };
    using Combination = std::pair<std::uint32_t, std::uint32_t>;
    static Combination combination(std::uint32_t keyCode, std::uint32_t modifiers) {
        return {keyCode, modifiers & significantModifiers};
    }

    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
    std::vector<Registration> registrations_;
    std::vector<Taken> taken_;
    std::set<Combination> withoutReference_;
    std::deque<Press> presses_;
    std::uint64_t nextRef_ = 1;
};

}  // namespace platform::sim
