#include "automation/AutomationPort.hpp"

#include <cmath>
#include <string_view>

#include "automation/CommandNames.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/runtime/Runtime.hpp"

namespace sliverine {

struct AutomationPort::Endpoint {
    Handler handler;
};

namespace {

platform::PortBytes answer(AutomationResult result) { return {static_cast<std::uint8_t>(code(result))}; }

/// A message that would wait behind too many others: a request is answered `busy` at once, one
/// that cannot be read as always.
std::optional<platform::PortBytes> busyAnswer(std::int32_t messageID, const platform::PortBytes& body) {
    if (messageID != AutomationPort::kMessageID || body.empty()) return std::nullopt;  // no data
    return answer(decodeCommandRequest(body) ? AutomationResult::busy : AutomationResult::invalidCommand);
}

/// One accepted request's answer, shared by the port's queue (which waits) and the main queue
/// (which answers). The main queue answers the client with the result, then signals; the port's
/// queue answers `unconfirmed` when the wait runs out first, and a later result is dropped.
struct Reply {
    explicit Reply(platform::PortAnswer client) : client(std::move(client)) {}
    platform::PortAnswer client;
    platform::Semaphore ready{0};

    void finish(AutomationResult result) {
        client.send(answer(result));
        ready.signal();
    }
};

/// Takes the request up on the main queue: the handler runs only while the port exists and the
/// request is neither stale nor dated too far ahead.
void runRequest(const std::weak_ptr<AutomationPort::Endpoint>& weakEndpoint, const std::shared_ptr<Reply>& reply,
                Action action, double expires) {
    const auto endpoint = weakEndpoint.lock();
    if (!endpoint) {
        reply->finish(AutomationResult::unconfirmed);
        return;
    }
    const double left = expires - platform::systemUptime();
    if (!(left >= AutomationPort::kEarliestLeft && left <= AutomationPort::kLatestLeft)) {
        reply->finish(AutomationResult::busy);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    endpoint->handler(action, [reply, answered](AutomationResult result) {
        if (*answered) return;
        *answered = true;
        reply->finish(result);
    });
}

}  // namespace

std::optional<CommandRequest> decodeCommandRequest(const platform::PortBytes& body) {
    if (body.size() > AutomationPort::kLongestRequest) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    const auto json = platform::parseJson(text);
    if (!json || !json->is_object()) return std::nullopt;
    const auto action = json->find("action");
    const auto expires = json->find("expires");
    if (action == json->end() || !action->is_string()) return std::nullopt;
    if (expires == json->end() || !expires->is_number()) return std::nullopt;
    const auto command = parseCommandName(action->get_ref<const std::string&>());
    if (!command) return std::nullopt;
    return CommandRequest{*command, expires->get<double>()};
}

void AutomationPort::handleMessage(const std::weak_ptr<Endpoint>& endpoint, std::int32_t messageID, const platform::PortBytes& body,
                                   const platform::PortAnswer& client) {
    if (messageID != kMessageID || body.empty() || endpoint.expired()) return;  // no data
    const auto request = decodeCommandRequest(body);
    if (!request) {
        client.send(answer(AutomationResult::invalidCommand));
        return;
    }
    // A request that has already waited too long is answered here: it can only grow staler.
    if (request->expires - platform::systemUptime() < kEarliestLeft) {
        client.send(answer(AutomationResult::busy));
        return;
    }
    // The queue stays held until the main queue has answered (or the wait ran out), so requests
    // are taken one at a time; the client has its answer as soon as the main queue gives it.
    auto reply = std::make_shared<Reply>(client);
    platform::mainQueue()->async([endpoint, reply, action = request->action, expires = request->expires] {
        runRequest(endpoint, reply, action, expires);
    });
    if (!reply->ready.wait(kHandlerWait)) client.send(answer(AutomationResult::unconfirmed));
}

std::unique_ptr<AutomationPort> AutomationPort::create(std::optional<std::string> name, Handler handler) {
    if (!handler) return nullptr;
    auto endpoint = std::make_shared<Endpoint>(Endpoint{std::move(handler)});
    std::weak_ptr<Endpoint> weak = endpoint;
    auto port = platform::LocalMessagePort::create(
        name.value_or(automationPortName()),
        [weak](std::int32_t id, const platform::PortBytes& body, const platform::PortAnswer& client) {
            handleMessage(weak, id, body, client);
        },
        busyAnswer);
    if (!port) return nullptr;
    return std::unique_ptr<AutomationPort>(new AutomationPort(std::move(endpoint), std::move(port)));
}

AutomationPort::~AutomationPort() {
    port_->invalidate();
    endpoint_.reset();
}

platform::PortBytes encodeCommandRequest(Action action, double expires) {
    platform::Json json = platform::Json::object();
    json["action"] = std::string(rawValue(action));
    json["expires"] = expires;
    const std::string text = platform::dumpJson(json);
    return platform::PortBytes(text.begin(), text.end());
}

AutomationResult sendCommand(Action action, const std::string& portName) {
    const auto remote = platform::RemoteMessagePort::open(portName);
    if (!remote) return AutomationResult::unavailable;
    const double expires = platform::systemUptime() + AutomationPort::kExpiry;
    const auto body = encodeCommandRequest(action, expires);
    if (!std::isfinite(expires) || body.size() > AutomationPort::kLongestRequest) {
        remote->invalidate();
        return AutomationResult::invalidCommand;
    }
    const auto reply = remote->send(AutomationPort::kMessageID, body, 1, 8);
    remote->invalidate();
    if (reply.status != platform::PortSendStatus::success || !reply.data || reply.data->size() != 1)
        return AutomationResult::unconfirmed;
    return resultFromCode(reply.data->front()).value_or(AutomationResult::unconfirmed);
}

}  // namespace sliverine
