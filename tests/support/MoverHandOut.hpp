#pragma once
// What a layout pass does with one frame for the window mover, for tests that drive the mover alone.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "system/ManagedWindow.hpp"
#include "system/WindowMover.hpp"

namespace testsupport {

/// Schedules the frame under the mover's lock and, when asked to, submits the attempt to the
/// window's application queue. Answers whether an attempt was submitted.
inline bool handFrameToMover(const std::shared_ptr<sliverine::WindowMover>& mover, const sliverine::ManagedWindowRef& window,
                             platform::Rect frame, std::optional<platform::Rect> parkedOff = std::nullopt,
                             std::vector<platform::Rect> otherScreens = {}) {
    bool start = false;
    platform::QueueRef queue;
    {
        std::lock_guard<platform::Lock> g(mover->lock);
        start = mover->scheduleMove(window, frame, parkedOff, std::move(otherScreens));
        if (start) queue = mover->appQueue(window->pid);
    }
    if (start) {
        std::weak_ptr<sliverine::WindowMover> weak = mover;
        queue->async([weak, id = window->id] {
            if (auto m = weak.lock()) m->runPendingMove(id);
        });
    }
    return start;
}

}  // namespace testsupport
