#pragma once
// Scheduling: the main queue, serial queues, delayed work items, repeating timers, groups,
// semaphores, run-once, clocks, the display link and signal sources.
//
// Every call goes to the current engine (see Engine.hpp): the deterministic virtual engine in
// tests, the thread engine in the program. Product code is the same on both.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Date.hpp"

namespace platform {

using Task = std::function<void()>;

/// Delayed work that can be cancelled until it starts; cancelling work that already ran is harmless.
class WorkItem {
public:
    virtual ~WorkItem() = default;
    void cancel() {
        if (!cancelled_.exchange(true, std::memory_order_relaxed)) dropped();
    }
    bool isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

protected:
    /// Called once, by the first `cancel`: lets the queue let go of the work at once.
    virtual void dropped() {}

private:
    std::atomic<bool> cancelled_{false};
};
using WorkItemRef = std::shared_ptr<WorkItem>;

/// A serial queue: work runs one item at a time, in submission order for work due at once.
class Queue {
public:
    virtual ~Queue() = default;
    const std::string& label() const { return label_; }

    /// Runs `task` on this queue as soon as it can.
    virtual void async(Task task) = 0;
    /// Runs `task` on this queue after `delay` seconds unless the returned item is cancelled first.
    virtual WorkItemRef asyncAfter(double delay, Task task) = 0;
    /// Whether the calling code runs on this queue.
    virtual bool isCurrent() const = 0;

protected:
    explicit Queue(std::string label) : label_(std::move(label)) {}

private:
    std::string label_;
};
using QueueRef = std::shared_ptr<Queue>;

/// The main queue of the current engine.
QueueRef mainQueue();
/// A new serial queue with a label (labels are for diagnostics and test stepping).
QueueRef makeSerialQueue(std::string label);
/// Whether the calling code runs on the main queue (the main thread).
bool isMainQueue();

// ---- clocks ------------------------------------------------------------------------------

/// Seconds of the media clock, monotonic; used for animations and deadlines.
double mediaTime();
/// The wall clock.
Date now();
/// Seconds since the system started.
double systemUptime();

/// Stands for a call that takes `seconds` on the calling queue (a slow or hung peer): only that
/// queue is held up. The virtual engine charges the time to the queue; the thread engine sleeps.
void chargeCurrentQueue(double seconds);

// ---- timers, groups, semaphores ----------------------------------------------------------

/// A repeating timer that fires on a queue every `interval` seconds until invalidated.
class RepeatingTimer {
public:
    static std::shared_ptr<RepeatingTimer> schedule(double interval, QueueRef queue, Task task);
    ~RepeatingTimer();
    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }

    struct State;

private:
    explicit RepeatingTimer(std::shared_ptr<State> state, double interval) : state_(std::move(state)), interval_(interval) {}
    std::shared_ptr<State> state_;
    double interval_;
};
using TimerRef = std::shared_ptr<RepeatingTimer>;

/// Counts outstanding work; `notify` runs once the count is back at zero.
class Group {
public:
    Group();
    void enter();
    void leave();
    /// Runs `task` on `queue` when the group is empty (at once if it already is).
    void notify(QueueRef queue, Task task);
    /// Waits until the group is empty or `timeout` seconds have passed; true when it emptied.
    bool wait(double timeout);

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// A counting semaphore whose wait has a deadline.
class Semaphore {
public:
    explicit Semaphore(std::int64_t value = 0);
    void signal();
    /// Waits until a signal is available or `timeout` seconds have passed; true when signalled.
    bool wait(double timeout);

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// Runs a function once per instance, whichever thread comes first.
class Once {
public:
    void run(const std::function<void()>& f) { std::call_once(flag_, f); }

private:
    std::once_flag flag_;
};

// ---- display link and signals ------------------------------------------------------------

/// Calls its handler on the main queue once per display refresh while started; the argument is
/// the media time of the tick.
class DisplayLink {
public:
    static std::shared_ptr<DisplayLink> create(std::function<void(double)> onTick);
    ~DisplayLink();
    void start();
    void stop();
    bool isRunning() const { return running_; }

private:
    explicit DisplayLink(std::function<void(double)> onTick) : onTick_(std::move(onTick)) {}
    void arm();
    std::function<void(double)> onTick_;
    bool running_ = false;
    WorkItemRef pending_;
    std::weak_ptr<DisplayLink> self_;
};

/// Delivers a process signal (SIGTERM, SIGINT, SIGHUP) to a handler on a queue instead of its
/// default action, until cancelled.
class SignalSource {
public:
    static std::shared_ptr<SignalSource> create(int signalNumber, QueueRef queue, Task handler);
    ~SignalSource();
    void cancel();
    int signalNumber() const { return signal_; }

private:
    SignalSource(int signalNumber, std::uint64_t registration) : signal_(signalNumber), registration_(registration) {}
    int signal_;
    std::uint64_t registration_ = 0;
};

}  // namespace platform
