/*
 * Chooses the transport of a port once, when it is created or opened: the world's own on virtual
 * time, sockets otherwise. The port objects then own a server or client and pass their calls on to
 * it.
 */
#include "platform/services/MessagePort.hpp"

#include <atomic>

#include "platform/foundation/Process.hpp"
#include "platform/services/PortTransport.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {
// A negative value means no override. The 64-bit type holds every 32-bit user id, so even
// 4294967295 stays distinct from -1.
std::atomic<std::int64_t> gPeerUser{-1};

bool onVirtualTime() {
    sim::World* world = sim::World::current();
    return world && world->virtualEngine();
}
}  // namespace

bool PortAnswer::send(std::optional<PortBytes> reply) const { return answer_->answer(std::move(reply)); }

std::shared_ptr<LocalMessagePort> LocalMessagePort::create(const std::string& name, Callout callout) {
    // Checked before wrapping, because the lambda below is never empty and would pass the other
    // overload's check.
    if (!callout) return nullptr;
    return create(name, [callout = std::move(callout)](std::int32_t id, const PortBytes& body, const PortAnswer& answer) {
        // The returned value becomes the message's answer, so this form can reply only once the
        // callout has finished.
        answer.send(callout(id, body));
    });
}

std::shared_ptr<LocalMessagePort> LocalMessagePort::create(const std::string& name, AnsweringCallout callout, BusyAnswer busy) {
    if (name.empty() || !callout) return nullptr;
    // The world's ports keep every message until its turn; they never need the busy answer.
    auto server = onVirtualTime() ? port_detail::makeWorldServer(name, std::move(callout))
                                  : port_detail::makeSocketServer(name, std::move(callout), std::move(busy));
    if (!server) return nullptr;
    // The constructor is private, so `make_shared` cannot reach it. The server is known to be
    // non-null here, which lets the other methods use it unchecked.
    return std::shared_ptr<LocalMessagePort>(new LocalMessagePort(name, std::move(server)));
}

LocalMessagePort::LocalMessagePort(std::string name, std::unique_ptr<port_detail::Server> server)
    : name_(std::move(name)), server_(std::move(server)) {}

LocalMessagePort::~LocalMessagePort() { invalidate(); }

void LocalMessagePort::invalidate() { server_->invalidate(); }

bool LocalMessagePort::isValid() const { return server_->isValid(); }

std::shared_ptr<RemoteMessagePort> RemoteMessagePort::open(const std::string& name) {
    if (name.empty()) return nullptr;
    auto client = onVirtualTime() ? port_detail::openWorldClient(name) : port_detail::openSocketClient(name);
    if (!client) return nullptr;
    return std::shared_ptr<RemoteMessagePort>(new RemoteMessagePort(std::move(client)));
}

RemoteMessagePort::RemoteMessagePort(std::unique_ptr<port_detail::Client> client) : client_(std::move(client)) {}

RemoteMessagePort::~RemoteMessagePort() { invalidate(); }

PortReply RemoteMessagePort::send(std::int32_t messageId, const PortBytes& body, double sendTimeout, double receiveTimeout) {
    return client_->send(messageId, body, sendTimeout, receiveTimeout);
}

void RemoteMessagePort::invalidate() { client_->invalidate(); }

std::uint32_t acceptedPortPeerUser() {
    const std::int64_t set = gPeerUser.load();
    return set >= 0 ? static_cast<std::uint32_t>(set) : realUserID();
}

// Widening before the store keeps large ids positive; nullopt stores -1, which brings back the
// real user id.
void setAcceptedPortPeerUserForTesting(std::optional<std::uint32_t> uid) { gPeerUser.store(uid ? std::int64_t{*uid} : -1); }

}  // namespace platform
