#pragma once
// Turns the screen's display link into a tick with a bounded time step. The owner sets `onTick`
// and calls `start` whenever a spring target changes; the animator stops itself on the first
// tick after which nothing moves any more. Main thread only.

#include <functional>
#include <memory>

#include "platform/runtime/Runtime.hpp"

namespace sliverine {

class Animator : public std::enable_shared_from_this<Animator> {
public:
    /// Shortest step handed to `onTick`: very fast links never produce vanishing steps.
    static constexpr double kMinStep = 1.0 / 240.0;
    /// Longest step: a stalled main thread never produces one large, unstable step.
    static constexpr double kMaxStep = 0.05;

    /// The animator lives in a shared pointer: the display link holds it weakly.
    static std::shared_ptr<Animator> create();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    /// The owner's per-frame work, given the clamped step in seconds; answers true while
    /// anything still moves.
    std::function<bool(double)> onTick;
    /// The running display link, or null while stopped.
    std::shared_ptr<platform::DisplayLink> link;
    /// Media time of the previous tick, or of the start.
    double lastTime = 0;

    /// Starts the display link unless it already runs; needs at least one screen. Cheap to call
    /// on every change.
    void start();
    /// One display refresh: advances `lastTime`, calls `onTick` with the clamped step and stops
    /// the link when it answers false or is not set.
    void step();

private:
    Animator() = default;
};

}  // namespace sliverine
