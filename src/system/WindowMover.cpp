// The mover's construction, queues, tokens and tables.

#include "system/WindowMover.hpp"

#include <mutex>

namespace sliverine {

using Guard = std::lock_guard<platform::Lock>;

// The constructor is private, so `make_shared` cannot reach it. A shared pointer has to own the
// object before any work is queued, because that work gets back to it through `weak_from_this()`.
std::shared_ptr<WindowMover> WindowMover::create(std::shared_ptr<platform::Defaults> defaults) {
    return std::shared_ptr<WindowMover>(new WindowMover(std::move(defaults)));
}

// The record is loaded without the lock, as nothing else can reach the object yet.
WindowMover::WindowMover(std::shared_ptr<platform::Defaults> defaults) : defaults(std::move(defaults)) {
    loadMinimizedTabs();
}

WindowMover::~WindowMover() {
    Guard g(lock);
    // A write queued by `saveMinimizedTabsSoon` holds the mover weakly and does nothing once it is
    // gone, so a removal still waiting would be lost without this.
    if (minimizedTabsWriteQueued) saveMinimizedTabs();
}

std::string WindowMover::queueLabel(std::int32_t pid) { return "org.sliverine.ax." + std::to_string(pid); }

// ---- queues --------------------------------------------------------------------------------

platform::QueueRef WindowMover::appQueue(std::int32_t pid) {
    lock.assertHeld();
    // `operator[]` inserts an empty reference for a new pid; the next line fills it under the same
    // lock.
    auto& queue = queues[pid];
    if (!queue) queue = platform::makeSerialQueue(queueLabel(pid));
    return queue;
}

void WindowMover::runOnAppQueue(std::int32_t pid, platform::Task work) {
    platform::QueueRef queue;
    {
        Guard g(lock);
        queue = appQueue(pid);
    }
    queue->async(std::move(work));
}

void WindowMover::whenQueuesIdle(platform::Task completion) {
    std::vector<std::pair<std::int32_t, platform::QueueRef>> all;
    {
        Guard g(lock);
        // Works on a copy, so the lock is free while blocks are submitted. A queue created after
        // this point is not waited for.
        all.assign(queues.begin(), queues.end());
    }
    if (all.empty()) {
        platform::mainQueue()->async(std::move(completion));
        return;
    }
    platform::Group group;
    std::weak_ptr<WindowMover> weak = weak_from_this();
    for (const auto& [pid, queue] : all) {
        // Entered before the block is submitted, not inside it; otherwise `notify` could find the
        // group empty while blocks still wait.
        group.enter();
        queue->async([weak, pid = pid, group]() mutable {
            // No application is left with its enhanced user interface off after a stop.
            if (auto self = weak.lock()) self->restoreEnhancedUserInterface(pid);
            // Reached even when the mover is gone, since an unmatched enter would hold the
            // completion back for good.
            group.leave();
        });
    }
    group.notify(platform::mainQueue(), std::move(completion));
}

// ---- tokens and tables ------------------------------------------------------------------------

std::uint64_t WindowMover::advanceTokenLocked(std::uint32_t window) {
    lock.assertHeld();
    // One counter for all windows: a token is never handed out twice, so work of a window's
    // earlier life can never match it again.
    const std::uint64_t next = ++tokenCounter_;
    tokens[window] = next;
    return next;
}

bool WindowMover::tokenIsLocked(std::uint32_t window, std::uint64_t token) const {
    lock.assertHeld();
    auto it = tokens.find(window);
    // Work made with token 7 stops matching once the window is renewed to 8, and also once it is
    // forgotten, because a missing entry matches no token.
    return it != tokens.end() && it->second == token;
}

bool WindowMover::hasPendingMove(std::uint32_t window) const {
    Guard g(lock);
    return pending.contains(window);
}

std::optional<platform::Rect> WindowMover::appliedFrame(std::uint32_t window) const {
    Guard g(lock);
    auto it = applied.find(window);
    if (it == applied.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint64_t> WindowMover::token(std::uint32_t window) const {
    Guard g(lock);
    auto it = tokens.find(window);
    if (it == tokens.end()) return std::nullopt;
    return it->second;
}

void WindowMover::cancelPendingLocked(std::uint32_t window) { renewTokenLocked(window); }

std::uint64_t WindowMover::renewTokenLocked(std::uint32_t window) {
    lock.assertHeld();
    pending.erase(window);
    applied.erase(window);
    gaveUp.erase(window);
    return advanceTokenLocked(window);
}

void WindowMover::cancelAllLocked() {
    lock.assertHeld();
    pending.clear();
    gaveUp.clear();
    // Assigns through the reference into the table: with the counter at 9, two tracked windows get
    // 10 and 11.
    for (auto& [window, token] : tokens) token = ++tokenCounter_;
}

void WindowMover::resetAppliedLocked() {
    lock.assertHeld();
    applied.clear();
    gaveUp.clear();
}

void WindowMover::resetAppliedLocked(std::uint32_t window) {
    lock.assertHeld();
    applied.erase(window);
    gaveUp.erase(window);
}

void WindowMover::forgetWindow(std::uint32_t window) {
    {
        Guard g(lock);
        applied.erase(window);
        pending.erase(window);
        gaveUp.erase(window);
        // With the token gone, a hide still queued fails its token check and cannot record the
        // window again after the entry is removed below.
        tokens.erase(window);
        refusedFrames_.erase(window);
    }
    Guard g(lock);
    if (removeMinimizedTabLocked(window)) saveMinimizedTabs();
}

}  // namespace sliverine
