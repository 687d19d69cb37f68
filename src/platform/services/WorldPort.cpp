// Message ports of a world on virtual time: registered by name in the world, messages run on
// the port's queue, and the client's wait runs the world's other work until the reply or its
// time-out, in virtual time.

#include <condition_variable>
#include <mutex>

#include "platform/runtime/Engine.hpp"
#include "platform/services/PortTransport.hpp"
#include "platform/sim/PortRegistry.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform::port_detail {

namespace {

std::shared_ptr<sim::PortRegistry> registry() {
    sim::World* world = sim::World::current();
    return world ? world->services().ports() : nullptr;
}

class WorldServer final : public Server {
public:
    WorldServer(std::shared_ptr<sim::PortEndpoint> endpoint, std::weak_ptr<sim::PortRegistry> registry)
        : endpoint_(std::move(endpoint)), registry_(std::move(registry)) {}
    ~WorldServer() override { invalidate(); }

    void invalidate() override {
        if (!endpoint_->valid.exchange(false)) return;
        if (auto r = registry_.lock()) r->remove(*endpoint_);
    }
    bool isValid() const override { return endpoint_->valid.load(); }

private:
    std::shared_ptr<sim::PortEndpoint> endpoint_;
    std::weak_ptr<sim::PortRegistry> registry_;
};

// Kept until the callout returns: the world hands every reply back at the moment its callout
// finished, also one answered earlier.
class KeptAnswer final : public Answer {
public:
    /// Once the callout returned.
    std::optional<PortBytes> take() { return std::move(reply_); }

private:
    void deliver(std::optional<PortBytes> reply) override { reply_ = std::move(reply); }
    std::optional<PortBytes> reply_;
};

struct Exchange {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool answered = false;
    std::optional<PortBytes> reply;
};

class WorldClient final : public Client {
public:
    explicit WorldClient(std::weak_ptr<sim::PortEndpoint> endpoint) : endpoint_(std::move(endpoint)) {}

    PortReply send(std::int32_t messageId, const PortBytes& body, double, double receiveTimeout) override {
        auto endpoint = endpoint_.lock();
        if (!endpoint || !endpoint->valid) return {PortSendStatus::invalid, std::nullopt};
        auto exchange = std::make_shared<Exchange>();
        endpoint->queue->async([endpoint, exchange, messageId, body] {
            std::optional<PortBytes> reply;
            const bool answered = endpoint->valid.load();
            if (answered) {
                auto answer = std::make_shared<KeptAnswer>();
                runCallout(endpoint->callout, messageId, body, answer);
                reply = answer->take();
            }
            // Handed back at the time the callout finished, also when it took long.
            endpoint->replies->async([exchange, answered, reply = std::move(reply)]() mutable {
                std::lock_guard lock(exchange->mutex);
                exchange->done = true;
                exchange->answered = answered;
                exchange->reply = std::move(reply);
                exchange->cv.notify_all();
            });
        });
        const bool done = engine().waitUntil(exchange->mutex, exchange->cv, [&] { return exchange->done; }, receiveTimeout);
        if (!done) return {PortSendStatus::receiveTimeout, std::nullopt};
        std::lock_guard lock(exchange->mutex);
        if (!exchange->answered) return {PortSendStatus::invalid, std::nullopt};
        return {PortSendStatus::success, exchange->reply};
    }

    void invalidate() override { endpoint_.reset(); }

private:
    std::weak_ptr<sim::PortEndpoint> endpoint_;
};

}  // namespace

std::unique_ptr<Server> makeWorldServer(const std::string& name, LocalMessagePort::AnsweringCallout callout) {
    auto r = registry();
    if (!r) return nullptr;
    auto endpoint = std::make_shared<sim::PortEndpoint>();
    endpoint->name = name;
    endpoint->queue = makeSerialQueue(name);
    endpoint->replies = makeSerialQueue(name + " replies");
    endpoint->callout = std::move(callout);
    if (!r->add(endpoint)) return nullptr;
    return std::make_unique<WorldServer>(std::move(endpoint), r);
}

std::unique_ptr<Client> openWorldClient(const std::string& name) {
    auto r = registry();
    if (!r) return nullptr;
    auto endpoint = r->find(name);
    if (!endpoint || !endpoint->valid) return nullptr;
    return std::make_unique<WorldClient>(endpoint);
}

}  // namespace platform::port_detail
