#pragma once
// The deterministic engine of tests: one thread, one virtual clock.
//
// Work runs in order of its start time, then submission order. A queue's start time is the later
// of the work's due time and the queue's busy-until time: a call that takes a while (see
// `chargeCurrentQueue`) holds up only the queue it runs on. Nothing runs between calls to
// `advance`, `runUntilIdle` or `runQueue`; the code of a test counts as the main queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/Engine.hpp"

namespace platform {

class VirtualEngine final : public Engine {
public:
    struct Start {
        double mediaTime = 1000.0;
        Date date = Date{800000000.0};
        double uptime = 5000.0;
    };
    VirtualEngine() : VirtualEngine(Start{}) {}
    explicit VirtualEngine(Start start);
    ~VirtualEngine() override;

    /// Moves the clock `seconds` ahead, running everything that falls due on the way.
    void advance(double seconds);
    /// Runs everything due now, including work that this work submits for now.
    void runUntilIdle() { advance(0); }
    /// Runs the work of one queue that is due now, nothing else; returns how many items ran.
    std::size_t runQueue(const std::string& label);
    /// Work submitted and neither run nor cancelled.
    std::size_t pendingCount() const;
    /// The due time of the earliest pending work, if any.
    std::optional<double> nextDueTime() const;
    /// The processor time the main queue's work has taken so far, without the work of other
    /// queues it waited for: the one meter of the main thread's share that benchmarks read. Test
    /// code calling the product directly is not counted.
    double mainQueueSeconds() const { return mainSeconds_; }
    void setRefreshRate(double rate) { refreshRate_ = rate; }
    /// Delivers a process signal to its handlers, as the system would.
    void deliverSignal(int signalNumber);

    // Engine
    QueueRef mainQueue() override;
    QueueRef makeSerialQueue(std::string label) override;
    bool isMainQueue() override;
    double mediaTime() override;
    Date now() override;
    double systemUptime() override;
    void chargeCurrentQueue(double seconds) override;
    bool waitUntil(std::mutex& mutex, std::condition_variable& cv, const std::function<bool()>& ready,
                   double timeout) override;
    double refreshRate() override { return refreshRate_; }
    std::uint64_t addSignalHandler(int signalNumber, QueueRef queue, Task handler) override;
    void removeSignalHandler(std::uint64_t id) override;

    struct Lane;  // the pending work and busy time of one queue

private:
    class VQueue;
    struct Pick {
        Lane* lane = nullptr;
        double start = 0;
    };
    void submit(Lane& lane, double delay, Task task, WorkItemRef item);
    Pick pickNext(double limit, const std::string* onlyLabel) const;
    void runOne(const Pick& pick);

    Start start_;
    double clock_;
    double refreshRate_ = 60.0;
    std::uint64_t sequence_ = 0;
    std::vector<std::shared_ptr<Lane>> lanes_;
    std::shared_ptr<VQueue> main_;
    Lane* current_ = nullptr;  // the lane whose work runs now; null in test code (the main thread)
    double localNow_ = 0;      // the clock as the running work sees it
    double mainSeconds_ = 0;   // see mainQueueSeconds
    double nestedSeconds_ = 0; // the time of work run inside the running main-queue work
    int mainDepth_ = 0;        // main-queue work running, with the work it waits for
    struct SignalHandler {
        int signalNumber;
        QueueRef queue;
        Task handler;
    };
    std::map<std::uint64_t, SignalHandler> signalHandlers_;
    std::uint64_t nextSignalId_ = 1;
};

}  // namespace platform
