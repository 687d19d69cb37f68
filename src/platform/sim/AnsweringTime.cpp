/*
 * Adds the lifetimes of scoped timer objects into two process-wide totals: steady-clock time over
 * all threads, and processor time for scopes opened on the main queue. Nested scopes on one thread
 * fold into the outermost, so no stretch is counted twice on that thread.
 */
#include "platform/sim/AnsweringTime.hpp"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/runtime/Runtime.hpp"

namespace platform::sim {
namespace {

std::atomic<long long> counted{0};
std::atomic<long long> countedOnMain{0};
thread_local int depth = 0;

/// The calling thread's processor time: answers on the main queue are set against the main
/// queue's processor time.
long long threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

long long nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

AnsweringTime::AnsweringTime() {
    // An inner object leaves its fields at their defaults, which its destructor does not read,
    // since it returns before using them.
    if (depth++ == 0) {
        start_ = nanoseconds();
        onMain_ = platform::isMainQueue();
        if (onMain_) threadStart_ = threadNanoseconds();
    }
}

AnsweringTime::~AnsweringTime() {
    // Objects must end on their own thread, innermost first.
    if (--depth != 0) return;
    const long long took = nanoseconds() - start_;
    counted.fetch_add(took, std::memory_order_relaxed);
    if (onMain_) countedOnMain.fetch_add(threadNanoseconds() - threadStart_, std::memory_order_relaxed);
}

double AnsweringTime::totalSeconds() { return static_cast<double>(counted.load(std::memory_order_relaxed)) * 1e-9; }

double AnsweringTime::mainQueueSeconds() { return static_cast<double>(countedOnMain.load(std::memory_order_relaxed)) * 1e-9; }

}  // namespace platform::sim
