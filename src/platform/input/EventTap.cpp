/*
 * Hands tap operations to the tap chain of the current simulated world, together with the state
 * the chain returned at creation. A tap shares ownership of its state but holds the chain weakly,
 * so it does not keep the chain alive. Once the chain is gone, changes do nothing and the enabled
 * and valid queries answer false.
 */
#include "platform/input/EventTap.hpp"

#include "platform/sim/EventTapChain.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace platform {

std::shared_ptr<EventTap> EventTap::create(EventTapLocation location, EventTapPlacement placement,
                                           EventTapOptions options, EventMask mask, EventTapCallback callback) {
    sim::World* world = sim::World::current();
    if (!world) return nullptr;
    sim::InputDevices& input = world->input();
    if (!input.tapsAllowed()) return nullptr;
    auto chain = input.tapChain();
    auto state = chain->add(location, placement, options == EventTapOptions::listenOnly, mask, std::move(callback));
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<EventTap>(new EventTap(std::move(state), chain));
}

EventTap::~EventTap() { invalidate(); }

void EventTap::attach(QueueRef runLoop) {
    if (auto chain = chain_.lock()) chain->attach(*state_, std::move(runLoop));
}

void EventTap::detach() {
    // A null queue stands for being attached to no run loop.
    if (auto chain = chain_.lock()) chain->attach(*state_, nullptr);
}

void EventTap::enable(bool on) {
    if (auto chain = chain_.lock()) chain->enable(*state_, on);
}

bool EventTap::isEnabled() const {
    auto chain = chain_.lock();
    return chain && chain->isEnabled(*state_);
}

void EventTap::invalidate() {
    if (auto chain = chain_.lock()) chain->invalidate(*state_);
}

bool EventTap::isValid() const {
    auto chain = chain_.lock();
    return chain && chain->isValid(*state_);
}

// These read the tap's own state, so they still answer after the chain is gone.
bool EventTap::isListenOnly() const { return state_->listenOnly; }
EventMask EventTap::mask() const { return state_->mask; }
EventTapPlacement EventTap::placement() const { return state_->placement; }

}  // namespace platform
