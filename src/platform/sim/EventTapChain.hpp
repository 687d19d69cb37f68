#pragma once
// The simulated event stream: the event taps in tap order, and the path of each event through them.
//
// Events travel one at a time, in the order they were sent: an event that waits for an active
// tap's answer holds up the events behind it, as the system's event stream does. Each tap's
// callback runs on the queue it is attached to; the path goes on from there. The callbacks run
// without any lock held.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/EventTap.hpp"

namespace platform {

struct EventTap::State {
    std::uint64_t id = 0;
    EventTapLocation location = EventTapLocation::session;
    EventTapPlacement placement = EventTapPlacement::tailAppend;
    bool listenOnly = false;
    EventMask mask = 0;
    std::shared_ptr<const EventTapCallback> callback;
    // Guarded by the chain's mutex.
    QueueRef runLoop;
    bool enabled = true;
    bool valid = true;
};

}  // namespace platform

namespace platform::sim {

class EventTapChain : public std::enable_shared_from_this<EventTapChain> {
public:
    using TapState = EventTap::State;
    /// Receives what comes out of the taps: the event, or null when a tap swallowed it. It runs
    /// on the queue of the last active tap the event passed, or in the sender when there was none.
    using Done = std::function<void(EventRef)>;

    /// How long a callback may take before the system switches its tap off.
    static constexpr double defaultTimeout = 1.0;

    std::shared_ptr<TapState> add(EventTapLocation location, EventTapPlacement placement, bool listenOnly,
                                  EventMask mask, EventTapCallback callback);
    void attach(TapState& tap, QueueRef runLoop);
    void enable(TapState& tap, bool on);
    void invalidate(TapState& tap);
    bool isEnabled(const TapState& tap) const;
    bool isValid(const TapState& tap) const;

    /// Sends an event along the taps (or past them when `throughTaps` is false, keeping its
    /// place in the stream); `done` gets the result.
    void send(EventRef event, bool throughTaps, Done done);

    /// Switches off every enabled tap and tells each why (`tapDisabledByTimeout` or
    /// `tapDisabledByUserInput`).
    void disableAll(EventType reason);
    /// Switches off the tap at `index` of `taps()` and tells it why; false when there is none.
    bool disable(std::size_t index, EventType reason);

    void setTimeout(double seconds);
    double timeout() const;

    struct TapInfo {
        bool listenOnly = false;
        EventTapPlacement placement = EventTapPlacement::tailAppend;
        EventMask mask = 0;
        bool enabled = false;
        /// The label of the queue it is attached to; empty when it is not attached.
        std::string runLoop;
    };
    /// The valid taps in tap order.
    std::vector<TapInfo> taps() const;
    /// How many times a tap was switched off by the system so far.
    std::size_t disabledCount() const;

private:
    struct InFlight {
        EventRef event;
        bool throughTaps = true;
        Done done;
        std::vector<std::shared_ptr<TapState>> taps;  // the tap order when the event set out
        std::size_t next = 0;
    };

    void pump();
    /// Whether the tap still takes events on `runLoop` (caller holds the mutex).
    bool receives(const TapState& tap, const Queue* runLoop) const;
    void runActive(const std::shared_ptr<TapState>& tap, const Queue* runLoop, const EventRef& event, double postedAt);
    void runListener(const std::shared_ptr<TapState>& tap, const Queue* runLoop, const EventRef& event,
                     double postedAt);
    void resume(EventRef out);
    void switchOff(const std::shared_ptr<TapState>& tap, EventType reason);
    void notifyDisabled(const std::shared_ptr<TapState>& tap, const QueueRef& runLoop, EventType reason);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<TapState>> order_;
    std::deque<InFlight> waiting_;
    std::optional<InFlight> current_;
    bool pumping_ = false;
    std::uint64_t nextId_ = 1;
    double timeout_ = defaultTimeout;
    std::size_t disabledCount_ = 0;
};

}  // namespace platform::sim
