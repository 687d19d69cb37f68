#pragma once
// A mutex that debug builds can assert held or not held, and a check that the calling thread
// holds no such lock (around calls that may block on another process).

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

namespace platform {

class Lock {
public:
    void lock();
    void unlock();
    bool try_lock();

    /// Debug builds stop when the calling thread does not hold the lock.
    void assertHeld() const;
    /// Debug builds stop when the calling thread holds the lock.
    void assertNotHeld() const;
    bool isHeldByCurrentThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    /// How many `Lock`s the calling thread holds.
    static int heldByCurrentThread();
    /// Debug builds stop when the calling thread holds any `Lock`.
    static void assertNoneHeld();

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

/// Debug builds stop when the calling code is not on the main queue.
void assertMainQueue();

}  // namespace platform
