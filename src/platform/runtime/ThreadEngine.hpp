#pragma once
// The engine of the program: the main loop runs on the thread that calls `run`, serial queues run
// on a pool of worker threads, timers use the monotonic clock, and signals reach the main loop.

#include <memory>
#include <thread>

#include "platform/runtime/Engine.hpp"

namespace platform {

class ThreadEngine final : public Engine {
public:
    /// The calling thread becomes the main thread.
    explicit ThreadEngine(unsigned workerThreads = 4);
    ~ThreadEngine() override;

    /// Runs the main loop until `stop`; call it on the thread that created the engine.
    void run();
    /// Runs the main loop for at most `seconds`, or until `stop`.
    void runFor(double seconds);
    /// Makes `run` return; callable from any thread.
    void stop();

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
    void setRefreshRate(double rate) { refreshRate_ = rate; }
    std::uint64_t addSignalHandler(int signalNumber, QueueRef queue, Task handler) override;
    void removeSignalHandler(std::uint64_t id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    double refreshRate_ = 60.0;
};

}  // namespace platform
