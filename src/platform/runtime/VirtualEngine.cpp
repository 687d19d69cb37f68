/*
 * Simulates serial queues on one thread by keeping each queue's work in a map sorted by due time
 * and running it against a virtual clock. Queue objects hand tasks to `submit`; `advance`,
 * `runQueue` and `waitUntil` then loop over `pickNext`, which chooses an item, and `runOne`, which
 * runs it. While an item runs, `current_` names its lane and `localNow_` is its private clock, so
 * time it charges delays its own lane and leaves `clock_` alone. `waitUntil` can run other lanes
 * from inside a running item, so `runOne` nests and puts that state back on the way out.
 */
#include "platform/runtime/VirtualEngine.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace platform {

namespace {
// A run that executes this many items in one call is stuck in work that re-submits itself.
constexpr std::uint64_t kRunawayLimit = 50'000'000;
// Advancing in several steps accumulates rounding; work due within this margin of the end of a
// step counts as due, so advance(0.15) then advance(0.05) runs work due at 0.2.
constexpr double kDueMargin = 1e-9;

/// The processor time of the calling thread: the one thread the engine runs its work on.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}

struct VirtualEngine::Lane {
    std::string label;
    // The earliest time the next item may start. An item that starts at 1000 and charges 0.3
    // leaves 1000.3 here, so work due at 1000.1 starts at 1000.3.
    double busyUntil = 0;
    // Makes `pickNext` skip the lane, so a nested wait can't start a second item on a serial queue
    // that is still inside its first.
    bool running = false;
    struct Item {
        Task task;
        WorkItemRef workItem;
    };
    std::map<std::pair<double, std::uint64_t>, Item> items;  // (due time, submission order)
};

class VirtualEngine::VQueue final : public Queue {
public:
    VQueue(VirtualEngine& e, std::shared_ptr<Lane> lane) : Queue(lane->label), engine_(e), lane_(std::move(lane)) {}
    void async(Task task) override { engine_.submit(*lane_, 0, std::move(task), nullptr); }
    WorkItemRef asyncAfter(double delay, Task task) override {
        auto item = std::make_shared<WorkItem>();
        engine_.submit(*lane_, delay, std::move(task), item);
        return item;
    }
    bool isCurrent() const override {
        if (engine_.current_ == lane_.get()) return true;
        return engine_.current_ == nullptr && lane_.get() == engine_.main_->lane_.get();
    }
    Lane& lane() { return *lane_; }

private:
    friend class VirtualEngine;
    VirtualEngine& engine_;
    std::shared_ptr<Lane> lane_;
};

VirtualEngine::VirtualEngine(Start start) : start_(start), clock_(start.mediaTime) {
    auto lane = std::make_shared<Lane>();
    lane->label = "main";
    lanes_.push_back(lane);
    main_ = std::make_shared<VQueue>(*this, lane);
}

VirtualEngine::~VirtualEngine() = default;

QueueRef VirtualEngine::mainQueue() { return main_; }

QueueRef VirtualEngine::makeSerialQueue(std::string label) {
    auto lane = std::make_shared<Lane>();
    lane->label = std::move(label);
    // The engine shares ownership of the lane, so pending work still runs after the caller drops
    // the queue, and raw `Lane*` values stay valid when the vector grows.
    lanes_.push_back(lane);
    return std::make_shared<VQueue>(*this, lane);
}

bool VirtualEngine::isMainQueue() { return current_ == nullptr || current_ == &main_->lane(); }

double VirtualEngine::mediaTime() { return current_ ? localNow_ : clock_; }
Date VirtualEngine::now() { return Date{start_.date.sinceReferenceDate + (mediaTime() - start_.mediaTime)}; }
double VirtualEngine::systemUptime() { return start_.uptime + (mediaTime() - start_.mediaTime); }

void VirtualEngine::chargeCurrentQueue(double seconds) {
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!(seconds > 0)) return;
    if (current_) {
        localNow_ += seconds;
    } else {
        // Test code is the main thread: a slow call there holds up the main queue.
        clock_ += seconds;
        // Work on other queues that fell due meanwhile does not run here; it waits for the next
        // run and starts no earlier than the new clock.
        main_->lane().busyUntil = std::max(main_->lane().busyUntil, clock_);
    }
}

void VirtualEngine::submit(Lane& lane, double delay, Task task, WorkItemRef item) {
    if (!(delay > 0)) delay = 0;  // also catches NaN
    // The delay counts from the submitter's own time: an item that started at 1000 and has charged
    // 0.2 gets 1000.3 for a delay of 0.1.
    const double due = mediaTime() + delay;
    // The sequence number keeps keys unique, so two items due at the same instant both stay in the
    // map, in submission order.
    lane.items.emplace(std::make_pair(due, ++sequence_), Lane::Item{std::move(task), std::move(item)});
}

// Compares only the first item of each lane, since the map is sorted. With the clock at 1000, a
// lane busy until 1000.5 with work due at 1000.1 loses to a lane free at 1000.3. Cancelled items
// are picked too, and `runOne` discards them. The result has a null lane when nothing can start by
// `limit`.
VirtualEngine::Pick VirtualEngine::pickNext(double limit, const std::string* onlyLabel) const {
    Pick best;
    std::uint64_t bestSeq = std::numeric_limits<std::uint64_t>::max();
    for (const auto& lane : lanes_) {
        if (lane->running || lane->items.empty()) continue;
        if (onlyLabel && lane->label != *onlyLabel) continue;
        const auto& [key, item] = *lane->items.begin();
        const double start = std::max({key.first, lane->busyUntil, clock_});
        if (start > limit + kDueMargin) continue;
        if (!best.lane || start < best.start || (start == best.start && key.second < bestSeq)) {
            best = Pick{lane.get(), start};
            bestSeq = key.second;
        }
    }
    return best;
}

void VirtualEngine::runOne(const Pick& pick) {
    Lane& lane = *pick.lane;
    // The item leaves the map before it runs, because its task may submit more work to this same
    // lane.
    auto node = lane.items.extract(lane.items.begin());
    Lane::Item item = std::move(node.mapped());
    // A cancelled item is dropped before the clock or the lane's busy time moves, so it costs no
    // virtual time.
    if (item.workItem && item.workItem->isCancelled()) return;

    Lane* savedCurrent = current_;
    const double savedLocal = localNow_;
    // The shared clock moves to the item's start, not its end: if this item charges 0.5 from 1000,
    // another lane's work due at 1000.2 still starts at 1000.2.
    clock_ = std::max(clock_, pick.start);
    current_ = &lane;
    localNow_ = pick.start;
    lane.running = true;
    // Only main-queue work and what runs inside it is timed, so the other queues cost nothing.
    const bool isMain = &lane == &main_->lane();
    if (isMain || mainDepth_ > 0) {
        // Each timed item reports its whole time to the item around it, which subtracts it. If
        // main work takes 5 ms, 3 of them in an item run by its wait, `mainSeconds_` grows by 2
        // ms.
        const double outerNested = nestedSeconds_;
        nestedSeconds_ = 0;
        ++mainDepth_;
        const double t0 = threadSeconds();
        item.task();
        const double took = threadSeconds() - t0;
        --mainDepth_;
        if (isMain) mainSeconds_ += took - nestedSeconds_;
        nestedSeconds_ = outerNested + took;
    } else {
        item.task();
    }
    lane.running = false;
    lane.busyUntil = std::max(lane.busyUntil, localNow_);
    current_ = savedCurrent;
    localNow_ = savedLocal;
}

void VirtualEngine::advance(double seconds) {
    if (current_) {
        std::fprintf(stderr, "sliverine: advance called from running work\n");
        std::abort();
    }
    const double target = clock_ + (seconds > 0 ? seconds : 0);
    std::uint64_t ran = 0;
    for (;;) {
        // The target stays fixed while work submitted by these items joins the same search, so a
        // chain of follow-ups runs in one call as far as the target.
        Pick p = pickNext(target, nullptr);
        if (!p.lane) break;
        runOne(p);
        if (++ran > kRunawayLimit) {
            std::fprintf(stderr, "sliverine: work keeps re-submitting itself at one instant\n");
            std::abort();
        }
    }
    // The clock reaches the target even when nothing ran; the maximum keeps it from stepping back
    // after an item that started within the margin past the target.
    clock_ = std::max(clock_, target);
}

std::size_t VirtualEngine::runQueue(const std::string& label) {
    std::size_t ran = 0;
    for (;;) {
        Pick p = pickNext(clock_, &label);
        if (!p.lane) break;
        runOne(p);
        ++ran;
    }
    return ran;
}

std::size_t VirtualEngine::pendingCount() const {
    std::size_t n = 0;
    // Cancelled items stay in the map until their turn comes, so they have to be filtered out
    // here.
    for (const auto& lane : lanes_)
        for (const auto& [key, item] : lane->items)
            if (!item.workItem || !item.workItem->isCancelled()) ++n;
    return n;
}

std::optional<double> VirtualEngine::nextDueTime() const {
    std::optional<double> best;
    for (const auto& lane : lanes_)
        for (const auto& [key, item] : lane->items) {
            if (item.workItem && item.workItem->isCancelled()) continue;
            // The clock is left out, so overdue work reports a time in the past.
            const double start = std::max(key.first, lane->busyUntil);
            if (!best || start < *best) best = start;
            break;
        }
    return best;
}

bool VirtualEngine::waitUntil(std::mutex& mutex, std::condition_variable&, const std::function<bool()>& ready,
                              double timeout) {
    auto check = [&] {
        // The lock is held only for the check: the items run between checks may take the same
        // mutex on this same thread, and would deadlock if it were still held.
        std::lock_guard lock(mutex);
        return ready();
    };
    if (check()) return true;
    const double deadline = mediaTime() + (timeout > 0 ? timeout : 0);
    // The waiting queue cannot run its own work meanwhile; test code waits as the main queue.
    Lane* waiting = current_ ? current_ : &main_->lane();
    const bool wasRunning = waiting->running;
    waiting->running = true;
    bool ok = false;
    for (;;) {
        Pick p = pickNext(deadline, nullptr);
        if (!p.lane) break;
        runOne(p);
        if (check()) {
            ok = true;
            break;
        }
    }
    waiting->running = wasRunning;
    // Success costs the time up to the start of the item that made `ready` true; failure costs the
    // whole timeout. Waiting from 1000 with a timeout of 2 ends at 1000.5 if the item at 1000.5
    // did it, otherwise at 1002.
    const double reached = ok ? clock_ : deadline;
    if (current_) {
        localNow_ = std::max(localNow_, reached);
    } else {
        clock_ = std::max(clock_, reached);
    }
    return ok;
}

std::uint64_t VirtualEngine::addSignalHandler(int signalNumber, QueueRef queue, Task handler) {
    const auto id = nextSignalId_++;
    signalHandlers_.emplace(id, SignalHandler{signalNumber, std::move(queue), std::move(handler)});
    return id;
}

void VirtualEngine::removeSignalHandler(std::uint64_t id) { signalHandlers_.erase(id); }

void VirtualEngine::deliverSignal(int signalNumber) {
    // Handlers are queued as copies, in the order they were added, and stay registered for the
    // next delivery.
    for (auto& [id, h] : signalHandlers_)
        if (h.signalNumber == signalNumber) h.queue->async(h.handler);
}

}  // namespace platform
