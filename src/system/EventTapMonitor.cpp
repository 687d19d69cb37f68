#include "system/EventTapMonitor.hpp"

#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

namespace sliverine {

namespace {

using platform::EventField;
using platform::EventType;

// Control and Option held, Command not; Shift and Caps Lock do not matter.
constexpr std::uint64_t kModifierScrollMask =
    platform::ModifierFlag::control | platform::ModifierFlag::option | platform::ModifierFlag::command;
constexpr std::uint64_t kModifierScrollFlags = platform::ModifierFlag::control | platform::ModifierFlag::option;

bool isTapDisabled(EventType type) {
    return type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput;
}

/// The window under the pointer that can handle the event; 0 when the field does not fit.
std::uint32_t windowNumber(const platform::Event& event) {
    const std::int64_t value = event.integerValueField(EventField::windowThatCanHandleEvent);
    if (value < 0 || value > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) return 0;
    return static_cast<std::uint32_t>(value);
}

bool anyContains(const std::vector<platform::Rect>& frames, platform::Point point) {
    for (const platform::Rect& frame : frames) {
        if (frame.contains(point)) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<EventTapMonitor> EventTapMonitor::create() {
    std::shared_ptr<EventTapMonitor> monitor(new EventTapMonitor());
    monitor->shared_->owner = monitor;
    return monitor;
}

EventTapMonitor::EventTapMonitor() : shared_(std::make_shared<ScrollShared>()) {}

EventTapMonitor::~EventTapMonitor() { stop(); }

// ---- listen tap ---------------------------------------------------------------------------------

void EventTapMonitor::startListenTap() {
    platform::assertMainQueue();
    if (listenTap_) return;
    // A retry still pending from before lapses: this attempt replaces it.
    const std::uint64_t generation = ++listenGeneration_;

    std::weak_ptr<EventTapMonitor> weak = weak_from_this();
    auto tap = platform::EventTap::create(
        platform::EventTapLocation::session, platform::EventTapPlacement::tailAppend,
        platform::EventTapOptions::listenOnly, listenMask,
        [weak](EventType type, platform::EventRef event) -> platform::EventRef {
            // The listen tap runs on the main run loop, where the monitor may be held.
            if (auto monitor = weak.lock(); monitor && event) monitor->handleListenEvent(type, *event);
            return event;
        });
    if (!tap) {
        platform::printLine("Sliverine: could not create listen event tap, retrying");
        platform::mainQueue()->asyncAfter(retryInterval, [weak, generation] {
            auto monitor = weak.lock();
            if (!monitor || monitor->listenGeneration_ != generation) return;
            monitor->startListenTap();
        });
        return;
    }
    auto runLoop = platform::mainQueue();
    tap->attach(runLoop);
    tap->enable(true);
    listenTap_ = std::move(tap);
    listenSource_ = std::move(runLoop);
}

void EventTapMonitor::handleListenEvent(EventType type, const platform::Event& event) {
    switch (type) {
        case EventType::leftMouseDown:
        case EventType::leftMouseUp:
            if (auto callback = onMouseButton) {
                callback(type == EventType::leftMouseDown, event.location(), windowNumber(event));
            }
            break;
        case EventType::mouseMoved:
            if (auto callback = onMouseMoved) callback(event.location(), windowNumber(event));
            break;
        case EventType::leftMouseDragged:
            if (auto callback = onMouseDragged) callback(event.location());
            break;
        case EventType::gesture:
            // A gesture whose touches cannot be read is dropped.
            if (auto appEvent = platform::AppEvent::fromEvent(event)) {
                if (auto callback = onGesture) callback(*appEvent);
            }
            break;
        case EventType::tapDisabledByTimeout:
        case EventType::tapDisabledByUserInput:
            if (listenTap_) listenTap_->enable(true);
            break;
        default:
            break;
    }
}

// ---- scroll tap -----------------------------------------------------------------------------------

bool EventTapMonitor::hasScrollThread() const {
    std::lock_guard lock(shared_->scrollLock);
    return shared_->scrollThread != nullptr;
}

bool EventTapMonitor::hasScrollTap() const {
    std::lock_guard lock(shared_->scrollLock);
    return shared_->scrollTap != nullptr;
}

void EventTapMonitor::startScrollTap() {
    platform::assertMainQueue();
    platform::QueueRef thread;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->scrollLock);
        // One scroll thread at a time, also while it waits to retry.
        if (shared_->scrollThread) return;
        generation = ++shared_->generation;
        shared_->scrollThread = platform::makeSerialQueue(platform::bundleIdentifier() + ".scroll-tap");
        thread = shared_->scrollThread;
    }
    std::weak_ptr<ScrollShared> weakShared = shared_;
    thread->async([weakShared, generation] { runScrollThread(weakShared, generation); });
}

void EventTapMonitor::runScrollThread(const std::weak_ptr<ScrollShared>& weakShared, std::uint64_t generation) {
    auto shared = weakShared.lock();
    if (!shared) return;
    {
        std::lock_guard lock(shared->scrollLock);
        if (shared->generation != generation) return;  // stopped before the thread got going
    }

    auto tap = platform::EventTap::create(
        platform::EventTapLocation::session, platform::EventTapPlacement::headInsert, platform::EventTapOptions::active,
        scrollMask, [weakShared](EventType type, platform::EventRef event) -> platform::EventRef {
            auto state = weakShared.lock();
            if (!state || !event) return event;
            return decideScroll(*state, type, *event) ? nullptr : event;
        });
    if (!tap) {
        platform::printLine("Sliverine: could not create scroll event tap, retrying");
        // The thread ends here; the main queue tries again with a new one unless a stop or a
        // newer start came in between.
        std::weak_ptr<EventTapMonitor> owner = shared->owner;
        platform::mainQueue()->asyncAfter(retryInterval, [owner, generation] {
            if (auto monitor = owner.lock()) monitor->retryScrollTap(generation);
        });
        return;
    }

    std::lock_guard lock(shared->scrollLock);
    if (shared->generation != generation) {
        // A stop came while the tap was being made: it never enters the event stream.
        tap->invalidate();
        return;
    }
    tap->attach(shared->scrollThread);
    tap->enable(true);
    shared->scrollTap = std::move(tap);
    shared->scrollRunLoop = shared->scrollThread;
}

void EventTapMonitor::retryScrollTap(std::uint64_t generation) {
    platform::assertMainQueue();
    {
        std::lock_guard lock(shared_->scrollLock);
        if (shared_->generation != generation) return;
        shared_->scrollThread.reset();
    }
    startScrollTap();
}

bool EventTapMonitor::handleScrollEvent(EventType type, const platform::Event& event) {
    return decideScroll(*shared_, type, event);
}

bool EventTapMonitor::decideScroll(ScrollShared& shared, EventType type, const platform::Event& event) {
    if (isTapDisabled(type)) {
        platform::EventTapRef tap;
        {
            std::lock_guard lock(shared.scrollLock);
            tap = shared.scrollTap;
        }
        if (tap) tap->enable(true);
        return false;
    }
    if (type != EventType::scrollWheel) return false;
    // The modifiers are checked first: most scrolls are plain and need no lock.
    if ((event.flags() & kModifierScrollMask) != kModifierScrollFlags) return false;

    const platform::Point location = event.location();
    {
        std::lock_guard lock(shared.flagLock);
        const bool inside = shared.interceptScroll && anyContains(shared.scrollFrames, location) &&
                            !anyContains(shared.excludedScrollFrames, location);
        if (!inside) return false;
    }

    const ScrollSample sample{
        .location = location,
        .deltaX = event.doubleValueField(EventField::scrollPointDeltaAxis2),
        .deltaY = event.doubleValueField(EventField::scrollPointDeltaAxis1),
        .isContinuous = event.integerValueField(EventField::scrollIsContinuous) != 0,
        .phase = event.integerValueField(EventField::scrollPhase),
        .momentumPhase = event.integerValueField(EventField::scrollMomentumPhase),
    };
    // The scroll thread never calls into the window manager: the sample goes to the main queue.
    std::weak_ptr<EventTapMonitor> owner = shared.owner;
    platform::mainQueue()->async([owner, sample] {
        auto monitor = owner.lock();
        if (!monitor || !monitor->onModifierScroll) return;
        auto callback = monitor->onModifierScroll;
        callback(sample);
    });
    return true;
}

// ---- stop -----------------------------------------------------------------------------------------

void EventTapMonitor::stop() {
    platform::assertMainQueue();
    ++listenGeneration_;
    if (listenTap_) {
        listenTap_->enable(false);
        listenTap_->detach();
        listenTap_->invalidate();
    }
    listenTap_.reset();
    listenSource_.reset();

    platform::EventTapRef scrollTap;
    platform::QueueRef scrollThread;
    platform::QueueRef scrollRunLoop;
    {
        std::lock_guard lock(shared_->scrollLock);
        // A thread that has not stored its tap yet sees the new generation and ends without one.
        ++shared_->generation;
        scrollTap = std::exchange(shared_->scrollTap, nullptr);
        scrollThread = std::exchange(shared_->scrollThread, nullptr);
        scrollRunLoop = std::exchange(shared_->scrollRunLoop, nullptr);
    }
    if (scrollTap) {
        scrollTap->enable(false);
        scrollTap->detach();
        scrollTap->invalidate();
    }
}

// ---- interception state ---------------------------------------------------------------------------

bool EventTapMonitor::interceptScroll() const {
    std::lock_guard lock(shared_->flagLock);
    return shared_->interceptScroll;
}

void EventTapMonitor::setInterceptScroll(bool on) {
    std::lock_guard lock(shared_->flagLock);
    shared_->interceptScroll = on;
}

std::vector<platform::Rect> EventTapMonitor::scrollFrames() const {
    std::lock_guard lock(shared_->flagLock);
    return shared_->scrollFrames;
}

void EventTapMonitor::setScrollFrames(std::vector<platform::Rect> frames) {
    {
        std::lock_guard lock(shared_->flagLock);
        std::swap(shared_->scrollFrames, frames);
    }
    // The old list is freed here, outside the lock that the scroll thread waits for.
}

std::vector<platform::Rect> EventTapMonitor::excludedScrollFrames() const {
    std::lock_guard lock(shared_->flagLock);
    return shared_->excludedScrollFrames;
}

void EventTapMonitor::setExcludedScrollFrames(std::vector<platform::Rect> frames) {
    {
        std::lock_guard lock(shared_->flagLock);
        std::swap(shared_->excludedScrollFrames, frames);
    }
    // The old list is freed here, outside the lock that the scroll thread waits for.
}

}  // namespace sliverine
