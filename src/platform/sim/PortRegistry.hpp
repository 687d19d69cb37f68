#pragma once
// The message ports of a world on virtual time, registered by name. A port's messages run on
// its own serial queue; its replies are handed back on a second queue at the moment the callout
// finished (so a callout that took long answers late), without waiting behind the next message.
// A name can also be marked as held by another running instance.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/runtime/Runtime.hpp"
#include "platform/services/MessagePort.hpp"

namespace platform::sim {

struct PortEndpoint {
    std::string name;
    QueueRef queue;
    QueueRef replies;
    LocalMessagePort::AnsweringCallout callout;
    std::atomic<bool> valid{true};
};

class PortRegistry {
public:
    /// False when the name is held, here or by another instance.
    bool add(const std::shared_ptr<PortEndpoint>& endpoint);
    /// Frees the endpoint's name (when it still holds it).
    void remove(const PortEndpoint& endpoint);
    std::shared_ptr<PortEndpoint> find(const std::string& name) const;
    /// Another running instance holds (or gives up) the name.
    void holdElsewhere(const std::string& name);
    void releaseElsewhere(const std::string& name);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<PortEndpoint>> ports_;
    std::set<std::string> elsewhere_;
};

}  // namespace platform::sim
