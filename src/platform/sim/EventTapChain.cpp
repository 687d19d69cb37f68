/*
 * Moves events one at a time through an ordered list of taps, hopping between the caller's thread
 * and each tap's queue. send() starts pump() unless a pump is already under way; pump() posts the
 * event to listeners up to the next active tap, then leaves, and runActive() passes that tap's
 * answer to resume(), which re-enters pump(). Across those hops current_ holds the event and
 * pumping_ stays true, which keeps later events waiting. One mutex guards this shared state. The
 * chain must be owned by a shared_ptr, because posted work reaches it through a weak reference.
 */
#include "platform/sim/EventTapChain.hpp"

#include <algorithm>

namespace platform::sim {

std::shared_ptr<EventTapChain::TapState> EventTapChain::add(EventTapLocation location, EventTapPlacement placement,
                                                            bool listenOnly, EventMask mask,
                                                            EventTapCallback callback) {
    // A new tap starts enabled but has no queue, so pump() passes over it until attach() gives it
    // one.
    auto tap = std::make_shared<TapState>();
    tap->location = location;
    tap->placement = placement;
    tap->listenOnly = listenOnly;
    tap->mask = mask;
    // Shared so that a run can take the pointer under the lock and call it after unlocking, even
    // if the tap is removed meanwhile.
    tap->callback = std::make_shared<const EventTapCallback>(std::move(callback));
    std::lock_guard lock(mutex_);
    tap->id = nextId_++;
    // With taps A and B in place, a head insert of C gives C, A, B; otherwise the order becomes A,
    // B, C.
    if (placement == EventTapPlacement::headInsert)
        order_.insert(order_.begin(), tap);
    else
        order_.push_back(tap);
    return tap;
}

void EventTapChain::attach(TapState& tap, QueueRef runLoop) {
    std::lock_guard lock(mutex_);
    // Invalidation is final: a removed tap can't be attached or enabled again.
    if (tap.valid) tap.runLoop = std::move(runLoop);
}

void EventTapChain::enable(TapState& tap, bool on) {
    std::lock_guard lock(mutex_);
    if (tap.valid) tap.enabled = on;
}

void EventTapChain::invalidate(TapState& tap) {
    std::lock_guard lock(mutex_);
    // Erasing from order_ is not enough, since an event under way keeps its own list of taps; the
    // cleared flag makes pump() and receives() refuse this one.
    tap.valid = false;
    tap.enabled = false;
    tap.runLoop.reset();
    std::erase_if(order_, [&](const auto& t) { return t.get() == &tap; });
}

bool EventTapChain::isEnabled(const TapState& tap) const {
    std::lock_guard lock(mutex_);
    return tap.valid && tap.enabled;
}

bool EventTapChain::isValid(const TapState& tap) const {
    std::lock_guard lock(mutex_);
    return tap.valid;
}

void EventTapChain::setTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    timeout_ = seconds;
}

double EventTapChain::timeout() const {
    std::lock_guard lock(mutex_);
    return timeout_;
}

std::vector<EventTapChain::TapInfo> EventTapChain::taps() const {
    std::lock_guard lock(mutex_);
    std::vector<TapInfo> out;
    for (const auto& t : order_)
        out.push_back({t->listenOnly, t->placement, t->mask, t->enabled, t->runLoop ? t->runLoop->label() : ""});
    return out;
}

std::size_t EventTapChain::disabledCount() const {
    std::lock_guard lock(mutex_);
    return disabledCount_;
}

void EventTapChain::send(EventRef event, bool throughTaps, Done done) {
    {
        std::lock_guard lock(mutex_);
        // The event must not be null, as pump() reads its type.
        waiting_.push_back(InFlight{std::move(event), throughTaps, std::move(done), {}, 0});
        if (pumping_) return;  // whoever pumps now takes this one in turn
        pumping_ = true;
    }
    pump();
}

void EventTapChain::pump() {
    for (;;) {
        std::vector<std::pair<std::shared_ptr<TapState>, QueueRef>> listeners;
        std::shared_ptr<TapState> active;
        QueueRef activeQueue;
        EventRef event;
        Done done;
        {
            std::lock_guard lock(mutex_);
            // current_ is still set when resume() comes back from an active tap; the walk then
            // goes on from `next` instead of taking a new event.
            if (!current_) {
                if (waiting_.empty()) {
                    pumping_ = false;
                    return;
                }
                current_ = std::move(waiting_.front());
                waiting_.pop_front();
                // The copied order fixes the route: a tap added later misses this event. Without
                // throughTaps the list stays empty and the event goes straight to `done`.
                if (current_->throughTaps) current_->taps = order_;
            }
            InFlight& c = *current_;
            // Worked out again on each round, because an active tap may have answered with an
            // event of another type.
            const EventMask bit = eventMaskBit(c.event->type());
            while (c.next < c.taps.size()) {
                // `next` moves on before the checks, so a resumed walk starts behind this tap. For
                // listener, active, listener, the first round posts to two taps and stops with
                // next = 2; the second posts to the last one and finishes.
                const auto& tap = c.taps[c.next++];
                if (!tap->valid || !tap->enabled || !tap->runLoop || !(tap->mask & bit)) continue;
                if (tap->listenOnly) {
                    listeners.emplace_back(tap, tap->runLoop);
                    continue;
                }
                active = tap;
                activeQueue = tap->runLoop;
                break;
            }
            event = c.event;
            // No active tap is left, so the path ends here. `done` is moved out before current_ is
            // cleared, to be called without the lock.
            if (!active) {
                done = std::move(c.done);
                current_.reset();
            }
        }

        // The clock starts at posting, so time spent waiting in the tap's queue counts towards the
        // timeout too.
        const double now = mediaTime();
        std::weak_ptr<EventTapChain> weak = weak_from_this();
        for (auto& [tap, queue] : listeners) {
            // Each listener gets its own copy, so its changes to the event reach neither the other
            // taps nor `done`.
            auto copy = std::make_shared<Event>(*event);
            // The raw queue pointer serves only as an identity for receives() to compare.
            queue->async([weak, tap = tap, copy, now, runLoop = queue.get()] {
                if (auto self = weak.lock()) self->runListener(tap, runLoop, copy, now);
            });
        }
        if (active) {
            // The path goes on from the tap's queue once it has answered.
            activeQueue->async([weak, tap = active, event, now, queue = activeQueue.get()] {
                if (auto self = weak.lock()) self->runActive(tap, queue, event, now);
            });
            return;
        }
        // If `done` sends another event, pumping_ is still true, so that event is queued and this
        // loop picks it up without recursion.
        if (done) done(event);
    }
}

// A tap moved to another queue after the event was posted fails the comparison and doesn't get
// that event.
bool EventTapChain::receives(const TapState& tap, const Queue* runLoop) const {
    return tap.valid && tap.enabled && tap.runLoop.get() == runLoop;
}

void EventTapChain::runActive(const std::shared_ptr<TapState>& tap, const Queue* runLoop, const EventRef& event,
                              double postedAt) {
    std::shared_ptr<const EventTapCallback> callback;
    double limit = 0;
    {
        std::lock_guard lock(mutex_);
        // The tap may have been switched off, detached or removed while the event waited for it.
        if (receives(*tap, runLoop)) callback = tap->callback;
        limit = timeout_;
    }
    EventRef out = event;
    if (callback && *callback) {
        // Kept because the callback may change the event in place, which a late answer must not do
        // to the stream.
        const Event before = *event;
        EventRef answer = (*callback)(event->type(), event);
        // With a limit of 1.0, an event posted at 10.0 and answered at 11.2 is late, and even a
        // null answer is dropped; exactly 1.0 is still in time.
        if (mediaTime() - postedAt > limit) {
            // The system gave up waiting: the event went on as it was, and the tap is off.
            switchOff(tap, EventType::tapDisabledByTimeout);
            out = std::make_shared<Event>(before);
        } else {
            out = std::move(answer);
        }
    }
    // Reached on every path, also when the tap no longer takes the event; otherwise the stream
    // would stall with pumping_ set.
    resume(std::move(out));
}

void EventTapChain::runListener(const std::shared_ptr<TapState>& tap, const Queue* runLoop, const EventRef& event,
                                double postedAt) {
    std::shared_ptr<const EventTapCallback> callback;
    double limit = 0;
    {
        std::lock_guard lock(mutex_);
        if (receives(*tap, runLoop)) callback = tap->callback;
        limit = timeout_;
    }
    if (!callback || !*callback) return;
    (*callback)(event->type(), event);
    // A late listener loses its tap, but the event's path never waited for it.
    if (mediaTime() - postedAt > limit) switchOff(tap, EventType::tapDisabledByTimeout);
}

void EventTapChain::resume(EventRef out) {
    Done done;
    {
        std::lock_guard lock(mutex_);
        if (!current_) return;
        if (out) {
            current_->event = std::move(out);
        } else {
            // A null answer ends the path: the remaining taps don't see the event, and `done` gets
            // null before the next event starts.
            done = std::move(current_->done);
            current_.reset();
        }
    }
    if (done) done(nullptr);
    pump();
}

void EventTapChain::switchOff(const std::shared_ptr<TapState>& tap, EventType reason) {
    QueueRef runLoop;
    {
        std::lock_guard lock(mutex_);
        // Test and change share one lock, so two late callbacks of the same tap lead to one count
        // and one notice.
        if (!tap->valid || !tap->enabled) return;
        tap->enabled = false;
        ++disabledCount_;
        runLoop = tap->runLoop;
    }
    if (runLoop) notifyDisabled(tap, runLoop, reason);
}

void EventTapChain::notifyDisabled(const std::shared_ptr<TapState>& tap, const QueueRef& runLoop, EventType reason) {
    std::weak_ptr<EventTapChain> weak = weak_from_this();
    runLoop->async([weak, tap, reason] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<const EventTapCallback> callback;
        {
            std::lock_guard lock(self->mutex_);
            // Only validity is checked, since the tap is already disabled and receives() would
            // refuse it. The tap's mask plays no part either.
            if (tap->valid) callback = tap->callback;
        }
        if (!callback || !*callback) return;
        auto note = std::make_shared<Event>(reason);
        note->setTimestamp(mediaTime());
        (*callback)(reason, note);
    });
}

void EventTapChain::disableAll(EventType reason) {
    std::vector<std::shared_ptr<TapState>> taps;
    {
        std::lock_guard lock(mutex_);
        // Copied because switchOff() takes the mutex itself and would deadlock if called with it
        // held.
        taps = order_;
    }
    for (const auto& tap : taps) switchOff(tap, reason);
}

bool EventTapChain::disable(std::size_t index, EventType reason) {
    std::shared_ptr<TapState> tap;
    {
        std::lock_guard lock(mutex_);
        // The index counts in order_ as it is now. The answer is true even for a tap that was
        // already off.
        if (index >= order_.size()) return false;
        tap = order_[index];
    }
    switchOff(tap, reason);
    return true;
}

}  // namespace platform::sim
