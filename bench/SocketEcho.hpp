/*
 * Times the cost of plain stream sockets. The constructor binds the path and starts a thread that
 * blocks in accept; roundTrip, on the caller's thread, opens a new connection each time. Both ends
 * know the message sizes beforehand, so no length is sent. Check ok() before the first round trip.
 */
#pragma once
// A bare Unix-socket echo for comparison with the message port: one connection per message, one
// thread answering a fixed reply once it has read the whole request frame.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

class SocketEcho {
public:
    SocketEcho(std::string path, std::vector<std::uint8_t> frame, std::vector<std::uint8_t> reply)
        : path_(std::move(path)), frame_(std::move(frame)), reply_(std::move(reply)), in_(reply_.size()) {
        ::unlink(path_.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address_.sun_family = AF_UNIX;
        // The address starts zeroed, so copying one byte less than its size keeps the ending zero.
        std::strncpy(address_.sun_path, path_.c_str(), sizeof address_.sun_path - 1);
        ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) == 0 && ::listen(listener_, 64) == 0;
        // The thread holds `this`, so the object must stay where it was built.
        if (ok_) server_ = std::thread([this] { serve(); });
    }
    ~SocketEcho() {
        // Order matters: shutdown wakes the blocked accept, whose error ends the loop, and join
        // then waits before the members go.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (server_.joinable()) server_.join();
        ::unlink(path_.c_str());
    }
    bool ok() const { return ok_; }
    /// Connects, sends the frame, reads the reply and closes.
    const std::vector<std::uint8_t>& roundTrip() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
        ::send(fd, frame_.data(), frame_.size(), MSG_NOSIGNAL);
        readFully(fd, in_);
        ::close(fd);
        // The next call overwrites this buffer.
        return in_;
    }

private:
    static void readFully(int fd, std::vector<std::uint8_t>& buffer) {
        std::size_t got = 0;
        // A stream may split a message: of 100 bytes, 60 may come first, then recv asks for 40 at
        // offset 60.
        while (got < buffer.size()) {
            const ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    void serve() {
        std::vector<std::uint8_t> buffer(frame_.size());
        while (!stop_) {
            const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            readFully(c, buffer);
            ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    std::string path_;
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> reply_;
    // Declared after reply_, whose size it takes when constructed.
    std::vector<std::uint8_t> in_;
    sockaddr_un address_{};
    int listener_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

}  // namespace benchsupport
