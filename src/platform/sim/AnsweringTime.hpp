#pragma once
// The time the simulated desktop spends answering the program's calls (Accessibility and the
// window list). A real desktop answers them in other processes, so benchmarks report this time
// apart from the program's own.

namespace platform::sim {

/// Counts the time from its construction to its destruction, unless an outer one on the same
/// thread is already counting.
class AnsweringTime {
public:
    AnsweringTime();
    ~AnsweringTime();
    AnsweringTime(const AnsweringTime&) = delete;
    AnsweringTime& operator=(const AnsweringTime&) = delete;

    /// The time counted so far, on every thread.
    static double totalSeconds();
    /// The part of it counted on the main queue, in the main thread's processor time.
    static double mainQueueSeconds();

private:
    long long start_ = 0;
    bool onMain_ = false;
    long long threadStart_ = 0;
};

}  // namespace platform::sim
