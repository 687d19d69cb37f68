#include "platform/sim/AnsweringTime.hpp"

#include <atomic>
#include <chrono>

namespace platform::sim {
namespace {

std::atomic<long long> counted{0};
thread_local int depth = 0;

long long nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

AnsweringTime::AnsweringTime() {
    if (depth++ == 0) start_ = nanoseconds();
}

AnsweringTime::~AnsweringTime() {
    if (--depth == 0) counted.fetch_add(nanoseconds() - start_, std::memory_order_relaxed);
}

double AnsweringTime::totalSeconds() { return static_cast<double>(counted.load(std::memory_order_relaxed)) * 1e-9; }

}  // namespace platform::sim
