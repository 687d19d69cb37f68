#pragma once
// Event taps: a callback in the path of the window server's event stream.
//
// A tap sees the events of the types in its mask, in tap order: taps placed at the head come
// before the taps that exist, taps appended at the tail after them. A listen-only tap gets a copy
// of each event and cannot change it. An active tap holds the event up until its callback answers:
// it may pass the event on (changed or not), hand back another event, or answer null to swallow it;
// the taps after it and the applications never see a swallowed event.
//
// A tap delivers on the run loop its source is attached to, modelled as a queue: the main queue,
// or a serial queue that stands for a thread of its own. A tap that is not attached, not enabled or
// invalidated receives nothing. The system switches off a tap whose callback takes longer than its
// time-out (or when the person's input requires it) and then calls that tap once with the type
// `tapDisabledByTimeout` or `tapDisabledByUserInput`, whatever its mask, so that it can enable
// itself again.
//
// Creating a tap fails (null) while the program is not trusted for Accessibility. Every member is
// safe to call from any thread.

#include <functional>
#include <memory>

#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"

namespace platform {

namespace sim {
class EventTapChain;
}

/// Where in the event stream the tap sits. The simulated stream has one chain of taps; the
/// location is kept for the record.
enum class EventTapLocation { hid = 0, session = 1, annotatedSession = 2 };

enum class EventTapPlacement { headInsert = 0, tailAppend = 1 };

enum class EventTapOptions { active = 0, listenOnly = 1 };

/// Answers the event to pass on, or null to swallow it. Listen-only taps' answers are ignored.
using EventTapCallback = std::function<EventRef(EventType type, EventRef event)>;

class EventTap {
public:
    /// A new enabled tap that is not attached to a run loop yet; null when the system refuses it
    /// (the program is not trusted, or no world is installed).
    static std::shared_ptr<EventTap> create(EventTapLocation location, EventTapPlacement placement,
                                            EventTapOptions options, EventMask mask, EventTapCallback callback);

    /// Invalidates the tap.
    ~EventTap();
    EventTap(const EventTap&) = delete;
    EventTap& operator=(const EventTap&) = delete;

    /// Adds the tap's source to a run loop: from now on its callback runs on `runLoop`.
    /// Attaching again moves it to the new run loop.
    void attach(QueueRef runLoop);
    /// Removes the tap's source from its run loop: the tap receives nothing until attached again.
    void detach();

    void enable(bool on);
    bool isEnabled() const;

    /// Removes the tap from the event stream for good. A callback that already started may
    /// still finish; no new one starts.
    void invalidate();
    bool isValid() const;

    bool isListenOnly() const;
    EventMask mask() const;
    EventTapPlacement placement() const;

    struct State;

private:
    EventTap(std::shared_ptr<State> state, std::weak_ptr<sim::EventTapChain> chain)
        : state_(std::move(state)), chain_(std::move(chain)) {}
    std::shared_ptr<State> state_;
    std::weak_ptr<sim::EventTapChain> chain_;
};

using EventTapRef = std::shared_ptr<EventTap>;

}  // namespace platform
