// The application-wide enhanced user interface makes many applications animate or resist moves
// made through the Accessibility interface. The mover switches it off before moving a window and
// switches it back on 0.5 seconds after the application's last move.

#include <mutex>

#include "system/AXUIElement.hpp"
#include "system/WindowMover.hpp"

namespace sliverine {

using Guard = std::lock_guard<platform::Lock>;

namespace {

constexpr std::string_view kEnhancedUserInterface = "AXEnhancedUserInterface";
/// A reading of the attribute is reused for this long.
constexpr double kReadingLifetime = 2.0;
constexpr int kRestoreTries = 3;
constexpr double kRestorePause = 0.1;

bool transient(platform::AXError e) { return e == platform::AXError::cannotComplete || e == platform::AXError::failure; }

}  // namespace

bool WindowMover::enhancedUserInterfaceEnabled(const ManagedWindow& window) {
    const platform::Date now = platform::now();
    {
        Guard g(lock);
        if (auto it = enhancedUI.find(window.pid);
            it != enhancedUI.end() && now.sinceReferenceDate - it->second.checked.sinceReferenceDate < kReadingLifetime)
            return it->second.value;
    }
    const bool value = AXUIElement::copyBool(window.appElement, kEnhancedUserInterface).value_or(false);
    Guard g(lock);
    enhancedUI[window.pid] = EnhancedUIReading{value, platform::now()};
    return value;
}

void WindowMover::suspendEnhancedUserInterface(const ManagedWindow& window) {
    bool alreadyOff;
    {
        Guard g(lock);
        alreadyOff = enhancedUIOff.contains(window.pid);
    }
    if (!alreadyOff) {
        if (!enhancedUserInterfaceEnabled(window)) return;
        // The answer does not matter: the move goes ahead either way.
        window.appElement.setAttributeValue(kEnhancedUserInterface, platform::Value(false));
    }
    std::uint64_t generation;
    platform::QueueRef queue;
    {
        Guard g(lock);
        generation = ++enhancedUIMoves;
        enhancedUIOff[window.pid] = EnhancedUIOff{generation, window.appElement};
        queue = appQueue(window.pid);
    }
    // A later move of any window of the application replaces the generation, so the attribute
    // comes back after the last one.
    std::weak_ptr<WindowMover> weak = weak_from_this();
    const std::int32_t pid = window.pid;
    queue->asyncAfter(kEnhancedUIRestoreDelay, [weak, pid, generation] {
        auto self = weak.lock();
        if (!self) return;
        {
            Guard g(self->lock);
            auto it = self->enhancedUIOff.find(pid);
            if (it == self->enhancedUIOff.end() || it->second.generation != generation) return;
        }
        self->restoreEnhancedUserInterface(pid);
    });
}

void WindowMover::restoreEnhancedUserInterface(std::int32_t pid) {
    platform::Lock::assertNoneHeld();
    platform::AXElement app;
    {
        Guard g(lock);
        auto it = enhancedUIOff.find(pid);
        if (it == enhancedUIOff.end()) return;
        app = it->second.app;
    }
    for (int attempt = 1;; ++attempt) {
        const platform::AXError e = app.setAttributeValue(kEnhancedUserInterface, platform::Value(true));
        if (!transient(e)) break;
        // Still busy after the last try: leave the entry for a later restore.
        if (attempt == kRestoreTries) return;
        // This queue serves this application only, so it may simply wait.
        platform::chargeCurrentQueue(kRestorePause);
    }
    Guard g(lock);
    enhancedUIOff.erase(pid);
}

}  // namespace sliverine
