/*
 * Hands event monitors to the current world's input and takes them back, refusing a request that
 * could never deliver an event.
 */
#include "platform/input/LocalEventMonitor.hpp"

#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"

namespace platform {

std::shared_ptr<LocalEventMonitor> LocalEventMonitor::add(EventMask mask, Handler handler) {
    sim::World* world = sim::World::current();
    if (!world || !handler || mask == 0) return nullptr;
    auto monitor = std::make_shared<LocalEventMonitor>(mask, std::move(handler));
    world->input().addLocalMonitor(monitor);
    return monitor;
}

void LocalEventMonitor::remove(const std::shared_ptr<LocalEventMonitor>& monitor) {
    sim::World* world = sim::World::current();
    // A monitor may outlive its world; with no world there is nothing to leave.
    if (world && monitor) world->input().removeLocalMonitor(monitor);
}

}  // namespace platform
