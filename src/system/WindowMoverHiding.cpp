// Hiding windows by minimizing them, and the persisted record of the hidden tabs this mover
// minimized, so that a later move (or a later run) knows to bring them back.

#include <charconv>
#include <limits>
#include <mutex>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"
#include "system/AXUIElement.hpp"
#include "system/WindowMover.hpp"

namespace sliverine {

using Guard = std::lock_guard<platform::Lock>;

namespace {

/// A record key as a window number: decimal digits only, within 32 bits.
std::optional<std::uint32_t> windowNumberOfKey(std::string_view key) {
    if (key.empty()) return std::nullopt;
    for (char c : key)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
    // 4294967296 is one past the 32-bit range, so `from_chars` reports an error and the key is
    // refused; "00102" is accepted as 102.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return n;
}

// Writes no leading zeros, so a key that comes back unchanged from number and `keyOf` is in the
// form this mover uses.
std::string keyOf(std::uint32_t window) { return std::to_string(window); }

}  // namespace

void WindowMover::loadMinimizedTabs() {
    if (!defaults) return;
    auto stored = defaults->objectForKey(kMinimizedTabsKey);
    if (!stored) return;
    bool readable = stored->dictionary() != nullptr;
    if (readable) {
        // Filled aside and moved in only when every value could be read, so a bad value halfway
        // leaves the table empty, not partly loaded.
        std::map<std::string, std::int64_t> record;
        for (const auto& [key, value] : *stored->dictionary()) {
            auto pid = value.integerValue();
            if (!pid) {
                readable = false;
                break;
            }
            // Window numbers are compared as numbers: a hand-written "00102" is window 102, held
            // under the key this mover writes, so that it is found and removed like any other.
            const auto window = windowNumberOfKey(key);
            // A key that is no window number stays as it is: it is written back with the record,
            // but `minimizedTabIDs` skips it.
            const std::string canonical = window ? keyOf(*window) : key;
            // An entry already in canonical form wins over other spellings of the same number:
            // with "00102" mapped to 5 and "102" to 7, the table holds 7 in whichever order they
            // are read. Between two non-canonical spellings the first one read stays.
            if (canonical == key || !record.contains(canonical)) record.insert_or_assign(canonical, *pid);
        }
        if (readable) minimizedTabs = std::move(record);
    }
    if (!readable)
        platform::keepUnreadableValue(*defaults, kMinimizedTabsKey, "not a table of window numbers to process ids",
                                      "an empty record", platform::Log(platform::bundleIdentifier(), "windowMover"));
}

// ---- the record --------------------------------------------------------------------------------

bool WindowMover::isMinimizedTab(const ManagedWindow& window) const {
    lock.assertHeld();
    // Spares building a key string in the usual case of an empty record.
    if (minimizedTabs.empty()) return false;
    auto it = minimizedTabs.find(keyOf(window.id));
    // The pid must match too, so a window of another process that carries a recorded number is not
    // taken for a hidden tab.
    return it != minimizedTabs.end() && it->second == window.pid;
}

bool WindowMover::removeMinimizedTabLocked(std::uint32_t window) {
    lock.assertHeld();
    // Changes the table only. The answer tells the caller whether the stored record needs writing.
    return minimizedTabs.erase(keyOf(window)) > 0;
}

std::map<std::uint32_t, std::int32_t> WindowMover::minimizedTabIDs() const {
    Guard g(lock);
    std::map<std::uint32_t, std::int32_t> ids;
    for (const auto& [key, pid] : minimizedTabs) {
        auto window = windowNumberOfKey(key);
        // Stored pids have 64 bits; without the range check 4294967301 would be cut down to 5 by
        // the cast.
        if (!window || pid < std::numeric_limits<std::int32_t>::min() || pid > std::numeric_limits<std::int32_t>::max())
            continue;
        ids.emplace(*window, static_cast<std::int32_t>(pid));
    }
    return ids;
}

void WindowMover::saveMinimizedTabs() {
    lock.assertHeld();
    // This write covers all changes made so far, so a queued one finds the flag down and does
    // nothing.
    minimizedTabsWriteQueued = false;
    if (!defaults) return;
    // Written under the lock, so the stored record follows the order of the changes.
    if (minimizedTabs.empty()) {
        defaults->remove(kMinimizedTabsKey);
        return;
    }
    platform::ValueDictionary record;
    for (const auto& [key, pid] : minimizedTabs) record.emplace_hint(record.end(), key, platform::Value(pid));
    defaults->set(kMinimizedTabsKey, platform::Value(std::move(record)));
}

void WindowMover::saveMinimizedTabsSoon(std::int32_t pid) {
    lock.assertHeld();
    // `unminimize` runs on the application queue, so the write queued by the first of three tabs
    // brought back lies behind the other two if they were already waiting there. They find the
    // flag up, and one write stores all three removals.
    if (minimizedTabsWriteQueued) return;
    minimizedTabsWriteQueued = true;
    std::weak_ptr<WindowMover> weak = weak_from_this();
    appQueue(pid)->async([weak] {
        const auto self = weak.lock();
        if (!self) return;
        Guard g(self->lock);
        // A direct `saveMinimizedTabs` may have run since this was queued.
        if (self->minimizedTabsWriteQueued) self->saveMinimizedTabs();
    });
}

std::set<std::uint32_t> WindowMover::storedMinimizedTabIDs(const platform::Defaults& defaults) {
    std::set<std::uint32_t> ids;
    auto stored = defaults.dictionaryForKey(kMinimizedTabsKey);
    if (!stored) return ids;
    for (const auto& [key, value] : *stored)
        if (auto window = windowNumberOfKey(key)) ids.insert(*window);
    return ids;
}

// ---- hiding -------------------------------------------------------------------------------------

void WindowMover::hideWindow(const ManagedWindowRef& window, HideCompletion completion) {
    // Without a window the completion is not called.
    if (!window) return;
    std::uint64_t token;
    platform::QueueRef queue;
    {
        Guard g(lock);
        // No queued move may undo the hide, and the next move applies in full.
        token = renewTokenLocked(window->id);
        queue = appQueue(window->pid);
    }
    std::weak_ptr<WindowMover> weak = weak_from_this();
    queue->async([weak, window, token, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) self->minimizeOnAppQueue(window, token, std::move(completion));
    });
}

// Reads the window's state first. An unreadable state is reported as absent and an already
// minimized window is reported without touching it; a shown one is recorded, minimized and read
// back. If the read-back does not confirm it, `recheckMinimized` decides later.
void WindowMover::minimizeOnAppQueue(const ManagedWindowRef& window, std::uint64_t token, HideCompletion completion) {
    platform::Lock::assertNoneHeld();
    const std::uint32_t id = window->id;
    {
        Guard g(lock);
        if (!tokenIsLocked(id, token)) return;
    }
    const auto minimized = AXUIElement::copyBool(window->element, "AXMinimized");
    if (!minimized) {
        deliverHide(id, token, completion, std::nullopt);
        return;
    }
    if (*minimized) {
        bool ours;
        {
            Guard g(lock);
            ours = isMinimizedTab(*window);
        }
        // A tab this mover recorded earlier counts as hidden by it and gives false. One minimized
        // by somebody else gives true and stays unrecorded, so `unminimize` will leave it alone.
        deliverHide(id, token, completion, !ours);
        return;
    }
    {
        Guard g(lock);
        // The token may have moved on during the unlocked read above. Checking and recording under
        // one lock keeps a cancel or `forgetWindow` from slipping in between.
        if (!tokenIsLocked(id, token)) return;
        // Recorded before minimizing: a run that ends abruptly still knows to bring it back.
        minimizedTabs[keyOf(id)] = window->pid;
        saveMinimizedTabs();
    }
    window->element.setAttributeValue("AXMinimized", platform::Value(true));
    // The result of the set call is not used; only the state read back counts. An unreadable state
    // does not equal true and so goes to the recheck.
    if (AXUIElement::copyBool(window->element, "AXMinimized") == true) {
        deliverHide(id, token, completion, false);
        return;
    }
    platform::QueueRef queue;
    {
        Guard g(lock);
        queue = appQueue(window->pid);
    }
    std::weak_ptr<WindowMover> weak = weak_from_this();
    // Gives the application 0.08 seconds to finish minimizing, without blocking its queue
    // meanwhile.
    queue->asyncAfter(kVerifyDelay, [weak, window, token, completion = std::move(completion)]() mutable {
        if (auto self = weak.lock()) self->recheckMinimized(window, token, std::move(completion));
    });
}

void WindowMover::recheckMinimized(const ManagedWindowRef& window, std::uint64_t token, HideCompletion completion) {
    const std::uint32_t id = window->id;
    {
        Guard g(lock);
        if (!tokenIsLocked(id, token)) return;
    }
    const auto minimized = AXUIElement::copyBool(window->element, "AXMinimized");
    // The window may be minimized after all, so its record stays and a later `unminimize` can
    // still bring it back.
    if (!minimized) {
        deliverHide(id, token, completion, std::nullopt);
        return;
    }
    if (*minimized) {
        deliverHide(id, token, completion, false);
        return;
    }
    {
        Guard g(lock);
        // The window is shown: no record of it may stay, even when a move or a cancel overtook
        // the hide meanwhile (the delivery below then drops the outcome).
        if (removeMinimizedTabLocked(id)) saveMinimizedTabs();
    }
    deliverHide(id, token, completion, std::nullopt);
}

// The token is checked on the main queue just before the call, not when the result is posted, so a
// renewal in between still drops the outcome.
void WindowMover::deliverHide(std::uint32_t window, std::uint64_t token, const HideCompletion& completion,
                              std::optional<bool> result) {
    if (!completion) return;
    std::weak_ptr<WindowMover> weak = weak_from_this();
    platform::mainQueue()->async([weak, window, token, completion, result] {
        auto self = weak.lock();
        if (!self) return;
        {
            Guard g(self->lock);
            if (!self->tokenIsLocked(window, token)) return;
        }
        // Called after the lock is released, since the completion may call back into methods that
        // take it.
        completion(result);
    });
}

WindowMover::HideCompletion WindowMover::forwardIfSucceeded(HideCompletion completion) {
    return [completion = std::move(completion)](std::optional<bool> result) {
        // An absent result does not compare equal to false, so a failure is passed on along with
        // true.
        if (result == false) return;
        if (completion) completion(result);
    };
}

// ---- bringing back ------------------------------------------------------------------------------

bool WindowMover::unminimize(const ManagedWindow& window) {
    platform::Lock::assertNoneHeld();
    {
        Guard g(lock);
        if (!isMinimizedTab(window)) return true;
    }
    const auto minimized = AXUIElement::copyBool(window.element, "AXMinimized");
    // True for a minimized window and for an unreadable state, so both get an attempt. A window
    // already shown skips it and only loses its record.
    if (minimized != false) {
        window.element.setAttributeValue("AXMinimized", platform::Value(false));
        // Still minimized or unreadable: the record stays, so the next move tries again.
        if (AXUIElement::copyBool(window.element, "AXMinimized") != false) return false;
    }
    Guard g(lock);
    // The write can be deferred here because the destructor stores it if the queue never comes to
    // it.
    if (removeMinimizedTabLocked(window.id)) saveMinimizedTabsSoon(window.pid);
    return true;
}

}  // namespace sliverine
