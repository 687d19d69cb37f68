#pragma once
// Local message ports: a named port that a program listens on, and remote ports that other
// processes of the same user open by that name to send it a message and wait for the reply.
//
// Two transports stand behind the same calls. In a world on virtual time, ports are registered
// by name in the world and messages, blocking waits and time-outs run in virtual time. On real
// threads (and without any world, as the command-line client runs), a port is a Unix-domain
// socket in the user's private runtime directory: only the same user can reach it, frames are
// bounded (see PortFrame.hpp), and a slow client holds up nobody but itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using PortBytes = std::vector<std::uint8_t>;

namespace port_detail {
class Server;
class Client;
class Answer;
}  // namespace port_detail

/// The one reply to a message. A callout that waits for another queue can hand the answer there,
/// so the client has it as soon as it is known, before the callout returns; the first answer is
/// the one the client gets. A message its callout returned from unanswered is answered with no
/// data.
class PortAnswer {
public:
    explicit PortAnswer(std::shared_ptr<port_detail::Answer> answer) : answer_(std::move(answer)) {}
    /// Answers with `reply` (none: no data), from any queue; false when the message was answered.
    bool send(std::optional<PortBytes> reply) const;

private:
    std::shared_ptr<port_detail::Answer> answer_;
};

class LocalMessagePort {
public:
    /// Answers one message: its id and body in, the reply out (none: no data). Runs on the
    /// port's own serial queue, one message at a time.
    using Callout = std::function<std::optional<PortBytes>(std::int32_t messageId, const PortBytes& body)>;
    /// Answers one message through `answer`, also before it returns; on the port's queue, one
    /// message at a time, as `Callout`.
    using AnsweringCallout = std::function<void(std::int32_t messageId, const PortBytes& body, const PortAnswer& answer)>;

    /// The answer to a whole message that cannot wait its turn because too many messages wait for
    /// the callout already (none: no data). Runs at once where the message was read, and must not
    /// wait. Without one, such a message is closed unanswered.
    using BusyAnswer = std::function<std::optional<PortBytes>(std::int32_t messageId, const PortBytes& body)>;

    /// Creates a port under `name`, receiving on a serial queue labelled with the name. Null
    /// when the name is held, by another running instance or by this process, or when the port
    /// cannot be created.
    static std::shared_ptr<LocalMessagePort> create(const std::string& name, Callout callout);
    static std::shared_ptr<LocalMessagePort> create(const std::string& name, AnsweringCallout callout, BusyAnswer busy = {});
    /// Invalidates the port.
    ~LocalMessagePort();
    LocalMessagePort(const LocalMessagePort&) = delete;
    LocalMessagePort& operator=(const LocalMessagePort&) = delete;

    /// Stops receiving: no later message reaches the callout, and the name is free again. Safe
    /// from any queue, also while the callout runs; it never waits for the port's queue.
    void invalidate();
    bool isValid() const;
    const std::string& name() const { return name_; }

private:
    LocalMessagePort(std::string name, std::unique_ptr<port_detail::Server> server);
    std::string name_;
    std::unique_ptr<port_detail::Server> server_;
};

enum class PortSendStatus { success, sendTimeout, receiveTimeout, invalid, transportError };

struct PortReply {
    PortSendStatus status = PortSendStatus::transportError;
    /// The reply's bytes; none when the port answered with no data or did not answer.
    std::optional<PortBytes> data;
};

class RemoteMessagePort {
public:
    /// The port listening under `name`, or null when none does.
    static std::shared_ptr<RemoteMessagePort> open(const std::string& name);
    ~RemoteMessagePort();
    RemoteMessagePort(const RemoteMessagePort&) = delete;
    RemoteMessagePort& operator=(const RemoteMessagePort&) = delete;

    /// Sends one message and waits for its reply: at most `sendTimeout` seconds to hand the
    /// message over, then at most `receiveTimeout` seconds for the answer. Blocks the caller.
    PortReply send(std::int32_t messageId, const PortBytes& body, double sendTimeout, double receiveTimeout);
    /// Later sends fail with `invalid`.
    void invalidate();

private:
    explicit RemoteMessagePort(std::unique_ptr<port_detail::Client> client);
    std::unique_ptr<port_detail::Client> client_;
};

/// The user id whose clients a port answers and whose port a client accepts: the real user id
/// unless a test sets another (nullopt goes back to the real one).
std::uint32_t acceptedPortPeerUser();
void setAcceptedPortPeerUserForTesting(std::optional<std::uint32_t> uid);

}  // namespace platform
