#pragma once
// Process signals taken by one thread only, so that a program can hold them back everywhere else.
//
// A signal sent to a process goes to any one of its threads that does not hold it back. A program
// that holds its quit signals back in its first line (`holdSignals`), before it starts a thread,
// keeps them held back in every thread it ever starts, because a thread starts with the mask of
// the thread that made it. A `SignalTaker` then lets them through on a thread of its own while it
// lives: the signals reach the handlers installed meanwhile (`SignalSource`), whatever threads the
// program starts later. Before it exists they wait, pending; once it is gone they wait again,
// until the process exits.

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

/// Holds back (true) or lets through the signals for the calling thread and the threads it starts.
void holdSignals(std::initializer_list<int> signals, bool hold = true);

class SignalTaker {
public:
    explicit SignalTaker(std::initializer_list<int> signals);
    /// The thread holds the signals back again and ends; later ones stay pending.
    ~SignalTaker();
    SignalTaker(const SignalTaker&) = delete;
    SignalTaker& operator=(const SignalTaker&) = delete;

private:
    std::vector<int> signals_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace platform
