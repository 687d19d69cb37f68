/*
 * Runs the main queue as an asio context on one thread and the serial queues as strands over a
 * shared worker pool. Delayed work on both goes through `scheduleAfter`, which ties a cancellable
 * item to an asio timer. Signals arrive on the main context and are passed on to the queue of each
 * matching handler. The thread that constructs the engine counts as the main thread, so it must
 * also be the one that calls `run` or `runFor`.
 */
#include "platform/runtime/ThreadEngine.hpp"

#include <asio.hpp>
#include <chrono>
#include <csignal>
#include <ctime>
#include <map>
#include <set>

#include "platform/runtime/BootClock.hpp"

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;

// The negated test catches NaN along with zero and negatives. The cap keeps the product in range:
// 1e9 seconds are 1e18 nanoseconds, while a signed 64-bit count ends near 9.2e18.
std::chrono::nanoseconds toDuration(double seconds) {
    if (!(seconds > 0)) return std::chrono::nanoseconds(0);
    if (seconds > 1e9) seconds = 1e9;  // a delay beyond thirty years is as good as never
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

/// Work on a timer. Cancelling it takes the timer out of its queue at once, so work put off again
/// and again (a save, a fade) leaves no dead timers behind to wake the queue when they run out.
class TimerWork final : public WorkItem {
public:
    explicit TimerWork(std::weak_ptr<asio::steady_timer> timer) : timer_(std::move(timer)) {}

private:
    // An asio timer must not be used from two threads at once, so the cancel goes through the
    // timer's own executor.
    void dropped() override {
        const auto timer = timer_.lock();
        if (!timer) return;  // it has run, or its queue is gone
        // On the timer's own queue: at once when cancelled there, as it most often is.
        asio::dispatch(timer->get_executor(), [weak = timer_] {
            if (const auto t = weak.lock()) t->cancel();
        });
    }
    std::weak_ptr<asio::steady_timer> timer_;
};

template <class Executor>
WorkItemRef scheduleAfter(Executor executor, double delay, Task task) {
    auto timer = std::make_shared<asio::steady_timer>(executor, toDuration(delay));
    auto item = std::make_shared<TimerWork>(timer);
    // The closure owns the timer until it fires or is cancelled; the item has only a weak pointer,
    // so dropping the item does not cancel the work.
    timer->async_wait([timer, item, task = std::move(task)](const asio::error_code& ec) {
        // A cancel can come after the timer expired but before this runs; `ec` is then clear, and
        // only the flag stops the task.
        if (ec || item->isCancelled()) return;
        task();
    });
    return item;
}
}  // namespace

struct ThreadEngine::Impl {
    asio::io_context mainContext;
    // Keeps `run()` from returning whenever the main queue is empty.
    asio::executor_work_guard<asio::io_context::executor_type> guard{mainContext.get_executor()};
    asio::thread_pool pool;
    std::thread::id mainThread = std::this_thread::get_id();
    std::shared_ptr<Queue> main;
    asio::signal_set signals{mainContext};
    std::mutex signalMutex;
    struct Handler {
        int signalNumber;
        QueueRef queue;
        Task handler;
    };
    std::map<std::uint64_t, Handler> handlers;
    std::set<int> watched;
    // Starts at 1 because `SignalSource` takes 0 as no registration.
    std::uint64_t nextHandler = 1;
    bool listening = false;

    explicit Impl(unsigned workers) : pool(workers) {}

    // One `async_wait` delivers one signal, so the callback must listen again. It copies the
    // matching handlers under the mutex and queues them after releasing it.
    void listen() {
        signals.async_wait([this](const asio::error_code& ec, int signo) {
            if (ec) return;
            std::vector<std::pair<QueueRef, Task>> targets;
            {
                std::lock_guard lock(signalMutex);
                for (auto& [id, h] : handlers)
                    if (h.signalNumber == signo) targets.emplace_back(h.queue, h.handler);
            }
            for (auto& [q, t] : targets) q->async(t);
            listen();
        });
    }
};

namespace {
class MainQueue final : public Queue {
public:
    // Keeps references into the engine's `Impl`, so the queue must not be used once the engine is
    // destroyed.
    MainQueue(asio::io_context& ctx, std::thread::id& mainThread) : Queue("main"), ctx_(ctx), mainThread_(mainThread) {}
    void async(Task task) override { asio::post(ctx_, std::move(task)); }
    WorkItemRef asyncAfter(double delay, Task task) override {
        return scheduleAfter(ctx_.get_executor(), delay, std::move(task));
    }
    bool isCurrent() const override { return std::this_thread::get_id() == mainThread_; }

private:
    asio::io_context& ctx_;
    std::thread::id& mainThread_;
};

class StrandQueue final : public Queue {
public:
    StrandQueue(std::string label, asio::thread_pool& pool) : Queue(std::move(label)), strand_(asio::make_strand(pool)) {}
    void async(Task task) override { asio::post(strand_, std::move(task)); }
    WorkItemRef asyncAfter(double delay, Task task) override { return scheduleAfter(strand_, delay, std::move(task)); }
    bool isCurrent() const override { return strand_.running_in_this_thread(); }

private:
    asio::strand<asio::thread_pool::executor_type> strand_;
};
}  // namespace

// Zero workers would leave the strand queues with no thread to run on.
ThreadEngine::ThreadEngine(unsigned workerThreads) : impl_(std::make_unique<Impl>(workerThreads ? workerThreads : 1)) {
    impl_->main = std::make_shared<MainQueue>(impl_->mainContext, impl_->mainThread);
}

ThreadEngine::~ThreadEngine() {
    impl_->guard.reset();
    asio::error_code ec;
    impl_->signals.cancel(ec);
    impl_->signals.clear(ec);
    // Work still waiting on the main queue is dropped, whereas `join` waits for work already given
    // to the pool.
    impl_->mainContext.stop();
    impl_->pool.join();
}

void ThreadEngine::run() {
    // A context that was stopped would return from `run` at once until it is restarted.
    impl_->mainContext.restart();
    impl_->mainContext.run();
}

void ThreadEngine::runFor(double seconds) {
    impl_->mainContext.restart();
    impl_->mainContext.run_for(toDuration(seconds));
}

void ThreadEngine::stop() { impl_->mainContext.stop(); }

QueueRef ThreadEngine::mainQueue() { return impl_->main; }
QueueRef ThreadEngine::makeSerialQueue(std::string label) { return std::make_shared<StrandQueue>(std::move(label), impl_->pool); }
bool ThreadEngine::isMainQueue() { return std::this_thread::get_id() == impl_->mainThread; }

double ThreadEngine::mediaTime() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

Date ThreadEngine::now() {
    const double unix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return Date::fromUnix(unix);
}

double ThreadEngine::systemUptime() {
    const double seconds = runtime_detail::bootClockSeconds();
    // The boot clock gives 0 when it cannot be read; the steady clock then stands in.
    return seconds > 0 ? seconds : mediaTime();
}

void ThreadEngine::chargeCurrentQueue(double seconds) { std::this_thread::sleep_for(toDuration(seconds)); }

bool ThreadEngine::waitUntil(std::mutex& mutex, std::condition_variable& cv, const std::function<bool()>& ready,
                             double timeout) {
    std::unique_lock lock(mutex);
    // Returns the last result of `ready`, so a condition that comes true right at the deadline
    // still counts.
    return cv.wait_for(lock, toDuration(timeout), ready);
}

std::uint64_t ThreadEngine::addSignalHandler(int signalNumber, QueueRef queue, Task handler) {
    std::lock_guard lock(impl_->signalMutex);
    const auto id = impl_->nextHandler++;
    impl_->handlers.emplace(id, Impl::Handler{signalNumber, std::move(queue), std::move(handler)});
    if (impl_->watched.insert(signalNumber).second) {
        asio::error_code ec;
        impl_->signals.add(signalNumber, ec);
    }
    if (!impl_->listening) {
        impl_->listening = true;
        impl_->listen();
    }
    return id;
}

void ThreadEngine::removeSignalHandler(std::uint64_t id) {
    std::lock_guard lock(impl_->signalMutex);
    auto it = impl_->handlers.find(id);
    if (it == impl_->handlers.end()) return;
    const int signo = it->second.signalNumber;
    impl_->handlers.erase(it);
    // Another handler for the same signal keeps it watched: with ids 1 and 2 on one signal,
    // removing 1 returns here, and removing 2 goes on to take the signal out of the set.
    for (auto& [other, h] : impl_->handlers)
        if (h.signalNumber == signo) return;
    impl_->watched.erase(signo);
    asio::error_code ec;
    impl_->signals.remove(signo, ec);
}

}  // namespace platform
