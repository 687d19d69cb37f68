#pragma once
// The pointer and the trackpad as the window manager sees them, through two event taps.
//
// The listen tap observes left-button presses and releases, pointer moves, left-button drags
// and trackpad gestures on the main run loop and hands them to the callbacks, changing nothing.
// The scroll tap is an active tap on a run loop of its own: it swallows scroll-wheel events made
// with Control and Option held (Command not held) over the areas where interception is on, hands
// them to `onModifierScroll` on the main queue, and lets every other scroll pass untouched.
// A tap the system refuses to create (no Accessibility trust yet) is retried every 2 seconds;
// a tap the system switches off is switched on again.
//
// Start, stop and the callbacks belong to the main queue. The scroll tap's thread shares with it
// only the interception state (under `flagLock`) and the scroll tap's handles (under a lock of
// their own).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/input/AppEvent.hpp"
#include "platform/input/Event.hpp"
#include "platform/input/EventTap.hpp"
#include "platform/runtime/Lock.hpp"
#include "platform/runtime/Runtime.hpp"
#include "system/ScrollSample.hpp"

namespace sliverine {

class EventTapMonitor : public std::enable_shared_from_this<EventTapMonitor> {
public:
    /// Left down, left up, mouse moved, left dragged and gesture.
    static constexpr platform::EventMask listenMask = 0x20000066;
    /// Scroll wheel.
    static constexpr platform::EventMask scrollMask = 0x400000;
    /// Seconds between attempts to create a tap the system refused.
    static constexpr double retryInterval = 2.0;

    /// No callbacks, no taps, interception off, no frames.
    static std::shared_ptr<EventTapMonitor> create();
    /// Takes both taps out of the event stream.
    ~EventTapMonitor();
    EventTapMonitor(const EventTapMonitor&) = delete;
    EventTapMonitor& operator=(const EventTapMonitor&) = delete;

    /// Creates the listen tap on the main run loop unless it exists; retries while refused.
    void startListenTap();
    /// Starts the scroll tap's thread unless one runs (or waits to retry).
    void startScrollTap();
    /// Takes both taps out of the event stream and ends the scroll tap's thread, also one that
    /// has not set its tap up yet; pending retries lapse. Callbacks and the interception state
    /// stay, and both taps can be started again.
    void stop();

    /// The scroll tap's decision for one event: true swallows it. Runs on the scroll tap's thread.
    bool handleScrollEvent(platform::EventType type, const platform::Event& event);

    // ---- interception state, shared with the scroll tap's thread (any thread) ----------------
    bool interceptScroll() const;
    void setInterceptScroll(bool on);
    /// Areas (global, top-left origin) where Control-Option scrolls are intercepted.
    std::vector<platform::Rect> scrollFrames() const;
    void setScrollFrames(std::vector<platform::Rect> frames);
    /// Areas inside those where they are not (the program's own dock).
    std::vector<platform::Rect> excludedScrollFrames() const;
    void setExcludedScrollFrames(std::vector<platform::Rect> frames);

    // ---- state (main queue) --------------------------------------------------------------------
    bool hasListenTap() const { return listenTap_ != nullptr; }
    /// A scroll thread runs, or waits to retry after a refused tap.
    bool hasScrollThread() const;
    /// The scroll thread has its tap set up.
    bool hasScrollTap() const;

    /// A trackpad gesture event, on the main thread.
    std::function<void(const platform::AppEvent&)> onGesture;
    /// Left button pressed (true) or released (false), with the location and the number of the
    /// window under the pointer that can handle the event (0 when none).
    std::function<void(bool down, platform::Point, std::uint32_t window)> onMouseButton;
    /// The pointer moved with the left button held.
    std::function<void(platform::Point)> onMouseDragged;
    std::function<void(platform::Point, std::uint32_t window)> onMouseMoved;
    /// An intercepted Control-Option scroll, on the main queue.
    std::function<void(const ScrollSample&)> onModifierScroll;

private:
    /// What the scroll tap's thread shares with the main queue. Held by the monitor; the thread
    /// and the tap's callback hold it weakly, so that the monitor is only ever released on the
    /// main queue.
    struct ScrollShared {
        std::weak_ptr<EventTapMonitor> owner;

        mutable platform::Lock flagLock;
        bool interceptScroll = false;
        std::vector<platform::Rect> scrollFrames;
        std::vector<platform::Rect> excludedScrollFrames;

        /// Guards the scroll tap's handles and the generation.
        mutable platform::Lock scrollLock;
        platform::EventTapRef scrollTap;
        /// The serial queue that stands for the scroll tap's thread.
        platform::QueueRef scrollThread;
        /// The run loop the tap's source is attached to (that thread's queue).
        platform::QueueRef scrollRunLoop;
        /// Advances with every start and stop; a thread or retry of an older one does nothing.
        std::uint64_t generation = 0;
    };

    EventTapMonitor();
    void handleListenEvent(platform::EventType type, const platform::Event& event);
    void retryScrollTap(std::uint64_t generation);
    static void runScrollThread(const std::weak_ptr<ScrollShared>& weakShared, std::uint64_t generation);
    static bool decideScroll(ScrollShared& shared, platform::EventType type, const platform::Event& event);

    platform::EventTapRef listenTap_;
    /// The run loop the listen tap's source is attached to.
    platform::QueueRef listenSource_;
    /// Advances with every start and stop of the listen tap; an older retry does nothing.
    std::uint64_t listenGeneration_ = 0;
    std::shared_ptr<ScrollShared> shared_;
};

}  // namespace sliverine
