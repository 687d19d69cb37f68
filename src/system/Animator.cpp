#include "system/Animator.hpp"

#include "platform/appkit/Screen.hpp"
#include "platform/runtime/Lock.hpp"

namespace sliverine {

std::shared_ptr<Animator> Animator::create() { return std::shared_ptr<Animator>(new Animator()); }

void Animator::start() {
    platform::assertMainQueue();
    if (link) return;
    // The first screen's link drives every display; without a screen there is nothing to show.
    if (platform::Screen::screens().empty()) return;
    std::weak_ptr<Animator> weak = weak_from_this();
    link = platform::DisplayLink::create([weak](double) {
        if (auto self = weak.lock()) self->step();
    });
    lastTime = platform::mediaTime();
    link->start();
}

void Animator::step() {
    platform::assertMainQueue();
    const double now = platform::mediaTime();
    double dt = now - lastTime;
    lastTime = now;
    if (onTick) {
        if (!(dt >= kMinStep)) dt = kMinStep;
        if (dt > kMaxStep) dt = kMaxStep;
        if (onTick(dt)) return;
    }
    // Settled (or nobody listens): drop the link; the next start makes a new one.
    if (link) {
        link->stop();
        link.reset();
    }
}

}  // namespace sliverine
