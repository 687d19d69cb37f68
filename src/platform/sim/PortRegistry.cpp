/*
 * Maps port names to endpoints under one mutex; a name marked as held elsewhere blocks both adding
 * and finding, yet an endpoint already registered under it stays and is found again after the
 * release.
 */
#include "platform/sim/PortRegistry.hpp"

namespace platform::sim {

bool PortRegistry::add(const std::shared_ptr<PortEndpoint>& endpoint) {
    std::lock_guard lock(mutex_);
    if (elsewhere_.count(endpoint->name) || ports_.count(endpoint->name)) return false;
    ports_.emplace(endpoint->name, endpoint);
    return true;
}

void PortRegistry::remove(const PortEndpoint& endpoint) {
    std::lock_guard lock(mutex_);
    auto it = ports_.find(endpoint.name);
    // Compares addresses, so an endpoint whose name has since passed to another cannot free that
    // one's entry.
    if (it != ports_.end() && it->second.get() == &endpoint) ports_.erase(it);
}

std::shared_ptr<PortEndpoint> PortRegistry::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    if (elsewhere_.count(name)) return nullptr;
    auto it = ports_.find(name);
    return it == ports_.end() ? nullptr : it->second;
}

void PortRegistry::holdElsewhere(const std::string& name) {
    std::lock_guard lock(mutex_);
    elsewhere_.insert(name);
}

void PortRegistry::releaseElsewhere(const std::string& name) {
    std::lock_guard lock(mutex_);
    elsewhere_.erase(name);
}

}  // namespace platform::sim
