/*
 * Changes signal masks per thread and runs one thread that lets the given signals through until
 * the destructor ends it.
 */
#include "platform/runtime/SignalTaker.hpp"

#include <pthread.h>
#include <signal.h>

namespace platform {

namespace {
void setHeld(const std::vector<int>& signals, bool hold) {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : signals) sigaddset(&set, signo);
    pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}
}  // namespace

void holdSignals(std::initializer_list<int> signals, bool hold) { setHeld(std::vector<int>(signals), hold); }

SignalTaker::SignalTaker(std::initializer_list<int> signals) : signals_(signals) {
    thread_ = std::thread([this] {
        // Must run on the new thread, as `pthread_sigmask` changes only the caller's mask.
        setHeld(signals_, false);
        // A signal's handler runs on this thread while it waits; the wait goes on afterwards.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return ending_; });
        setHeld(signals_, true);
    });
}

SignalTaker::~SignalTaker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or the thread could miss the wake between its test and its sleep.
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

}  // namespace platform
