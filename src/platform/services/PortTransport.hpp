#pragma once
// The transports behind the message ports. Internal to the services module.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/services/MessagePort.hpp"

namespace platform::port_detail {

/// One message's reply, answered once: `deliver` runs for the first answer only, and an answer
/// that comes while another is being delivered waits for it.
class Answer {
public:
    virtual ~Answer() = default;
    bool answer(std::optional<PortBytes> reply) {
        std::lock_guard lock(mutex_);
        if (answered_) return false;
        answered_ = true;
        deliver(std::move(reply));
        return true;
    }

protected:
    virtual void deliver(std::optional<PortBytes> reply) = 0;

private:
    std::mutex mutex_;
    bool answered_ = false;
};

/// Runs the callout for one message and answers with no data when it returned unanswered. Once
/// it returns, every answer has been delivered.
inline void runCallout(const LocalMessagePort::AnsweringCallout& callout, std::int32_t messageId, const PortBytes& body,
                       std::shared_ptr<Answer> answer) {
    const PortAnswer handle(answer);
    callout(messageId, body, handle);
    answer->answer(std::nullopt);
}

class Server {
public:
    virtual ~Server() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

class Client {
public:
    virtual ~Client() = default;
    virtual PortReply send(std::int32_t messageId, const PortBytes& body, double sendTimeout, double receiveTimeout) = 0;
    virtual void invalidate() = 0;
};

// Ports registered in the world on virtual time.
std::unique_ptr<Server> makeWorldServer(const std::string& name, LocalMessagePort::AnsweringCallout callout);
std::unique_ptr<Client> openWorldClient(const std::string& name);

// Unix-domain sockets in the user's private runtime directory.
std::unique_ptr<Server> makeSocketServer(const std::string& name, LocalMessagePort::AnsweringCallout callout,
                                         LocalMessagePort::BusyAnswer busy);
std::unique_ptr<Client> openSocketClient(const std::string& name);

}  // namespace platform::port_detail
