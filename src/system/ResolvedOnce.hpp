#pragma once
// A private system service looked up by name once per process and kept, found or not, for the
// life of the process. Concurrent first uses resolve it once. (A new simulated world stands for
// a new process: it resolves afresh.)

#include <cstdint>
#include <mutex>

#include "platform/foundation/Process.hpp"

namespace sliverine {

template <class Function>
class ResolvedOnce {
public:
    using Resolver = Function (*)();
    explicit constexpr ResolvedOnce(Resolver resolver) : resolver_(resolver) {}

    /// The resolved function, or null when the process lacks it.
    Function get() {
        std::lock_guard lock(mutex_);
        const std::uint64_t generation = platform::processContextGeneration();
        if (!resolved_ || generation_ != generation) {
            function_ = resolver_();
            generation_ = generation;
            resolved_ = true;
        }
        return function_;
    }

private:
    Resolver resolver_;
    std::mutex mutex_;
    bool resolved_ = false;
    std::uint64_t generation_ = 0;
    Function function_{};
};

}  // namespace sliverine
