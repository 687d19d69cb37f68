/*
 * Forwards queue and clock calls to the installed engine and builds timers, groups, semaphores,
 * display links and signal sources on top of it. The engine sits in one atomic pointer, and calls
 * that go through `engine()` abort the process while it is null. Timers, groups and semaphores
 * keep their data in a shared `State`, which a running callback or wait can hold on to after the
 * handle is gone. Timers and display links repeat by one-shot delayed work that arms its
 * successor.
 */
#include "platform/runtime/Runtime.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/runtime/BootClock.hpp"
#include "platform/runtime/Engine.hpp"
#include "platform/runtime/Lock.hpp"

namespace platform {

namespace {
// Release on store and acquire on load let a thread that sees the engine also see everything done
// to set it up.
std::atomic<Engine*> gEngine{nullptr};
thread_local int tHeldLocks = 0;

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "sliverine: %s\n", what);
    std::abort();
}
}  // namespace

Engine* currentEngine() { return gEngine.load(std::memory_order_acquire); }
Engine& engine() {
    Engine* e = currentEngine();
    if (!e) fatal("no engine installed: create a world first");
    return *e;
}
void setCurrentEngine(Engine* e) { gEngine.store(e, std::memory_order_release); }

QueueRef mainQueue() { return engine().mainQueue(); }
QueueRef makeSerialQueue(std::string label) { return engine().makeSerialQueue(std::move(label)); }
bool isMainQueue() { return engine().isMainQueue(); }
double mediaTime() { return engine().mediaTime(); }
Date now() { return engine().now(); }
double systemUptime() {
    // The command-line client runs without a world: it reads the system's clock itself.
    if (Engine* e = currentEngine()) return e->systemUptime();
    return runtime_detail::bootClockSeconds();
}
void chargeCurrentQueue(double seconds) {
    if (seconds > 0) engine().chargeCurrentQueue(seconds);
}

// ---- repeating timer -----------------------------------------------------------------------

struct RepeatingTimer::State {
    double interval;
    QueueRef queue;
    Task task;
    std::atomic<bool> valid{true};
    std::mutex mutex;
    WorkItemRef pending;

    // Queues one firing. The closure holds a weak pointer, because a strong one would let queued
    // work keep an abandoned timer's state alive.
    static void arm(const std::shared_ptr<State>& s) {
        std::weak_ptr<State> weak = s;
        auto item = s->queue->asyncAfter(s->interval, [weak] {
            auto self = weak.lock();
            if (!self || !self->valid.load()) return;
            arm(self);  // schedule the next firing first, so a slow handler does not drift the period
            self->task();
        });
        std::lock_guard lock(s->mutex);
        // `invalidate` clears `valid` before it takes the mutex. If that happened already, the new
        // item is cancelled here; if it happens later, `invalidate` finds the item in `pending`.
        // Either way no firing stays armed.
        if (!s->valid.load()) {
            item->cancel();
            return;
        }
        s->pending = std::move(item);
    }
};

// The first firing comes one interval from now. An interval of 0 or NaN becomes 0.0001 seconds,
// and `interval()` reports the adjusted value.
std::shared_ptr<RepeatingTimer> RepeatingTimer::schedule(double interval, QueueRef queue, Task task) {
    // A zero or negative period would spin; a tenth of a millisecond is the shortest period.
    if (!(interval >= 1e-4)) interval = 1e-4;
    auto state = std::make_shared<State>();
    state->interval = interval;
    state->queue = std::move(queue);
    state->task = std::move(task);
    State::arm(state);
    return std::shared_ptr<RepeatingTimer>(new RepeatingTimer(std::move(state), interval));
}

RepeatingTimer::~RepeatingTimer() { invalidate(); }

// Does not wait: a task already past its `valid` check on another thread still runs to its end.
// The mutex is free while the task runs, so the task may call this itself.
void RepeatingTimer::invalidate() {
    state_->valid.store(false);
    std::lock_guard lock(state_->mutex);
    if (state_->pending) state_->pending->cancel();
}

bool RepeatingTimer::isValid() const { return state_->valid.load(); }

// ---- group ---------------------------------------------------------------------------------

struct Group::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::int64_t count = 0;
    std::vector<std::pair<QueueRef, Task>> waiting;
};

Group::Group() : state_(std::make_shared<State>()) {}

void Group::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

// Takes the waiting tasks out under the mutex but queues them after releasing it. With a count of
// 2, the first leave lowers it to 1 and the second releases the tasks.
void Group::leave() {
    std::vector<std::pair<QueueRef, Task>> ready;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count == 0) fatal("group left more often than entered");
        if (--state_->count == 0) ready.swap(state_->waiting);
    }
    state_->cv.notify_all();
    for (auto& [q, t] : ready) q->async(std::move(t));
}

void Group::notify(QueueRef queue, Task task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->waiting.emplace_back(std::move(queue), std::move(task));
            return;
        }
    }
    queue->async(std::move(task));
}

bool Group::wait(double timeout) {
    // Copying the pointer keeps the mutex and condition alive if the `Group` is destroyed during
    // the wait.
    auto s = state_;
    return engine().waitUntil(s->mutex, s->cv, [s] { return s->count == 0; }, timeout);
}

// ---- semaphore -----------------------------------------------------------------------------

struct Semaphore::State {
    std::mutex mutex;
    std::condition_variable cv;
    std::int64_t value = 0;
};

Semaphore::Semaphore(std::int64_t value) : state_(std::make_shared<State>()) { state_->value = value; }

void Semaphore::signal() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->value;
    }
    state_->cv.notify_one();
}

bool Semaphore::wait(double timeout) {
    auto s = state_;
    // The test also takes the unit, under the mutex, so two waiters cannot share one signal. An
    // engine must therefore stop calling it once it has returned true.
    return engine().waitUntil(
        s->mutex, s->cv,
        [s] {
            if (s->value <= 0) return false;
            --s->value;
            return true;
        },
        timeout);
}

// ---- display link --------------------------------------------------------------------------

std::shared_ptr<DisplayLink> DisplayLink::create(std::function<void(double)> onTick) {
    std::shared_ptr<DisplayLink> link(new DisplayLink(std::move(onTick)));
    link->self_ = link;
    return link;
}

DisplayLink::~DisplayLink() {
    if (pending_) pending_->cancel();
}

void DisplayLink::start() {
    if (running_) return;
    running_ = true;
    arm();
}

void DisplayLink::stop() {
    running_ = false;
    if (pending_) pending_->cancel();
    pending_.reset();
}

// Queues a single tick. A rate of 120 gives a period of about 8.3 ms; a rate of zero or less falls
// back to 60 per second.
void DisplayLink::arm() {
    const double rate = engine().refreshRate();
    const double period = rate > 0 ? 1.0 / rate : 1.0 / 60.0;
    std::weak_ptr<DisplayLink> weak = self_;
    pending_ = mainQueue()->asyncAfter(period, [weak] {
        auto self = weak.lock();
        if (!self || !self->running_) return;
        // Armed before the handler runs, so that a `stop()` in the handler cancels the next tick
        // instead of being undone.
        self->arm();
        self->onTick_(mediaTime());
    });
}

// ---- signal source -------------------------------------------------------------------------

std::shared_ptr<SignalSource> SignalSource::create(int signalNumber, QueueRef queue, Task handler) {
    const auto id = engine().addSignalHandler(signalNumber, std::move(queue), std::move(handler));
    return std::shared_ptr<SignalSource>(new SignalSource(signalNumber, id));
}

SignalSource::~SignalSource() { cancel(); }

void SignalSource::cancel() {
    if (registration_ == 0) return;
    // Uses `currentEngine`, since `engine()` would abort when a source is destroyed after the
    // engine was uninstalled.
    if (auto* e = currentEngine()) e->removeSignalHandler(registration_);
    registration_ = 0;
}

// ---- locks ---------------------------------------------------------------------------------

void Lock::lock() {
#ifdef SLIVERINE_DEBUG_ASSERTS
    if (isHeldByCurrentThread()) fatal("lock taken twice by one thread");
#endif
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++tHeldLocks;
}

bool Lock::try_lock() {
    if (!mutex_.try_lock()) return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++tHeldLocks;
    return true;
}

void Lock::unlock() {
    // Cleared while the mutex is still held; afterwards it could erase the id of the next owner.
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    --tHeldLocks;
    mutex_.unlock();
}

void Lock::assertHeld() const {
#ifdef SLIVERINE_DEBUG_ASSERTS
    if (!isHeldByCurrentThread()) fatal("a lock that must be held is not held");
#endif
}

void Lock::assertNotHeld() const {
#ifdef SLIVERINE_DEBUG_ASSERTS
    if (isHeldByCurrentThread()) fatal("a lock that must not be held is held");
#endif
}

int Lock::heldByCurrentThread() { return tHeldLocks; }

void Lock::assertNoneHeld() {
#ifdef SLIVERINE_DEBUG_ASSERTS
    if (tHeldLocks != 0) fatal("a lock is held around a call that may block");
#endif
}

void assertMainQueue() {
#ifdef SLIVERINE_DEBUG_ASSERTS
    if (!isMainQueue()) fatal("main-queue work ran off the main queue");
#endif
}

}  // namespace platform
