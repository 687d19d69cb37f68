#pragma once
// The transports behind the message ports. Internal to the services module.

#include <memory>
#include <string>

#include "platform/services/MessagePort.hpp"

namespace platform::port_detail {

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
std::unique_ptr<Server> makeWorldServer(const std::string& name, LocalMessagePort::Callout callout);
std::unique_ptr<Client> openWorldClient(const std::string& name);

// Unix-domain sockets in the user's private runtime directory.
std::unique_ptr<Server> makeSocketServer(const std::string& name, LocalMessagePort::Callout callout);
std::unique_ptr<Client> openSocketClient(const std::string& name);

}  // namespace platform::port_detail
