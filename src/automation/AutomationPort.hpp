#pragma once
// The local command port: other processes of the same user (the command-line client) send it a
// command with an expiry; the handler runs it on the main queue and the port answers one byte,
// the result's code.
//
// A message is id 1 with a JSON body {"action": name, "expires": sender's uptime + 7 s} of at
// most 128 bytes. Oversized, undecodable and unknown requests are answered 2 on the port's own
// queue; a request taken up on the main queue with less than 4.5 or more than 8 seconds left is
// answered 9 (busy); a handler that does not answer within 6 seconds gets 10 (unconfirmed).
// Messages are handled one at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "automation/AutomationResult.hpp"
#include "platform/services/MessagePort.hpp"
#include "settings/Action.hpp"

namespace sliverine {

class AutomationPort {
public:
    /// Called on the main queue once per accepted request; calls the completion at most once, on
    /// the main queue.
    using Handler = std::function<void(Action, std::function<void(AutomationResult)>)>;

    static constexpr std::int32_t kMessageID = 1;
    static constexpr std::size_t kLongestRequest = 128;
    static constexpr double kExpiry = 7.0;
    static constexpr double kEarliestLeft = 4.5;
    static constexpr double kLatestLeft = 8.0;
    static constexpr double kHandlerWait = 6.0;

    /// Listens under `name` (none: `automationPortName()`); null when the name is held, by this
    /// process or another, or the port cannot be created.
    static std::unique_ptr<AutomationPort> create(std::optional<std::string> name, Handler handler);
    /// Invalidates the port: no later request reaches the handler.
    ~AutomationPort();
    AutomationPort(const AutomationPort&) = delete;
    AutomationPort& operator=(const AutomationPort&) = delete;

    const std::string& name() const { return port_->name(); }

    /// Answers one message (the port's callout), on the port's queue.
    struct Endpoint;
    static void handleMessage(const std::weak_ptr<Endpoint>& endpoint, std::int32_t messageID, const platform::PortBytes& body,
                              const platform::PortAnswer& client);

private:
    AutomationPort(std::shared_ptr<Endpoint> endpoint, std::shared_ptr<platform::LocalMessagePort> port)
        : endpoint_(std::move(endpoint)), port_(std::move(port)) {}
    std::shared_ptr<Endpoint> endpoint_;
    std::shared_ptr<platform::LocalMessagePort> port_;
};

/// A request as the port reads it: a public command and its expiry (seconds of system uptime).
struct CommandRequest {
    Action action = Action::focusLeft;
    double expires = 0;
};
/// The request a message body holds; none for more than 128 bytes, a body that is not a JSON
/// object with a text "action" and a number "expires", or a name that is no public command.
std::optional<CommandRequest> decodeCommandRequest(const platform::PortBytes& body);

/// The JSON request for a command that expires at `expires` (seconds of system uptime).
platform::PortBytes encodeCommandRequest(Action action, double expires);

/// Sends one command to the port of that name and waits for its answer: `unavailable` when no
/// port listens, `unconfirmed` when the exchange fails or the answer is not one known code.
AutomationResult sendCommand(Action action, const std::string& portName);

}  // namespace sliverine
