// Message ports over Unix-domain stream sockets in the user's private runtime directory.
//
// The server holds `<path>.lock` with flock for its whole life (so a second instance is refused
// and a killed one's socket can be replaced), accepts on an Asio I/O thread that reads every
// connection at once with a one-second deadline to a whole frame, checks each peer's user id,
// and hands whole frames to the port's serial queue in the order they completed. The port's
// queue is a strand of the port's own: a callout runs on the thread that read its frame, and a
// helper thread serves the connections once it has run a millisecond. A reply is written by the
// thread that answers (the port's queue, or the queue the callout handed the answer to), which
// then closes the connection; what the socket did not take at once is written, and the
// connection closed, once the callout has returned. The slots bound the connections still short of
// a whole frame. Every connection is accepted and read as soon as it arrives, so none waits in
// the kernel's queue behind others that send nothing; one whose frame is whole needs no slot.
// When every slot is taken, a newcomer that has to wait takes the slot of a connection that has
// sent nothing for a while, else of the one admitted first among those that sent part of a frame
// and stopped (a client sends its frame in one piece), so clients that trickle bytes cannot keep
// a proper one out. A connection that has sent nothing yet may be a client its machine has not
// let run yet, and keeps its slot a while against other silent ones, but never against one that
// has sent bytes; a silent newcomer that finds no slot is cut at once (a client cut before its
// frame was taken sends it again). A whole frame leaves its slot; once too many frames wait for
// the port's queue, a further one gets the port's busy answer at once instead of a place in the
// queue, so every whole frame is answered. When the process runs out of descriptors, accepting
// pauses briefly instead of retrying at once. The client connects, checks the server's user id,
// sends one frame and waits for the reply within its time-outs.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/services/PortFrame.hpp"
#include "platform/services/PortTransport.hpp"
#include "platform/services/RuntimeDirectory.hpp"

namespace platform::port_detail {

namespace {

using Stream = asio::local::stream_protocol;

/// Connections still reading their frame.
constexpr std::size_t kMaxReading = 64;
/// How long a connection that has sent nothing keeps its slot against a newcomer that has sent
/// nothing either: a client sends its frame as soon as it has connected, but a busy machine may
/// let it wait a while.
constexpr auto kSilentSlotHeld = std::chrono::milliseconds(500);
/// Connections accepted in one turn of the I/O side before the others' reads and deadlines have
/// theirs: clients that reconnect as fast as they are cut must not hold it forever.
constexpr int kAcceptBurst = 16;
/// How long accepting pauses when the process has no descriptor (or memory) for a connection.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);
/// Whole frames handed to the port's queue and not yet through it.
constexpr int kMaxWaitingFrames = 128;
constexpr auto kFrameDeadline = std::chrono::seconds(1);
/// How long a callout runs before the helper serves the connections in its place.
constexpr auto kCalloutGrace = std::chrono::milliseconds(1);

Log portLog() { return Log(bundleIdentifier(), "automation"); }

// The socket's path, or none when it does not fit an address (it is never shortened).
std::optional<std::filesystem::path> socketPath(const std::filesystem::path& dir, const std::string& name) {
    if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    std::filesystem::path path = dir / name;
    if (path.native().size() + 1 > sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
    return path;
}

std::optional<std::uint32_t> peerUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(cred.uid);
}

// Names of the ports this process holds.
std::mutex gNamesMutex;
std::set<std::string> gNames;

// ---- server --------------------------------------------------------------------------------

// A connection's descriptor joins the I/O context only once it has to be waited for. Most never
// do: their frame is there when they are accepted, and they are answered and closed without
// being registered with the I/O context and taken off it again.
struct Connection {
    Connection(const asio::strand<asio::io_context::executor_type>& io, int fd, std::uint64_t order)
        : deadline(io), admitted(order), since(std::chrono::steady_clock::now()), raw_(fd), socket_(io) {}
    ~Connection() { shut(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() { return socket_.is_open() ? socket_.native_handle() : raw_; }
    /// The socket in the I/O context, for waiting on it. If it cannot join, the socket stays
    /// closed and a wait on it fails at once.
    Stream::socket& watched() {
        if (raw_ < 0) return socket_;
        std::error_code ec;
        socket_.assign(Stream(), raw_, ec);
        if (!ec) raw_ = -1;
        return socket_;
    }
    /// Ends a wait for the socket's bytes, if one is pending.
    void stopWaiting() {
        std::error_code ignored;
        if (socket_.is_open()) socket_.cancel(ignored);
    }
    void shut() {
        std::error_code ignored;
        socket_.close(ignored);
        if (raw_ >= 0) ::close(raw_);
        raw_ = -1;
    }

    asio::steady_timer deadline;
    /// Admissions counted in order: the lower, the longer the connection has held its slot.
    std::uint64_t admitted;
    std::chrono::steady_clock::time_point since;
    /// Whether any byte of the frame has arrived.
    bool started = false;
    /// Cut on the I/O side: a wait that completed meanwhile is dropped.
    bool closed = false;
    PortFrameDecoder decoder;
    std::array<std::uint8_t, 512> buffer{};
    std::vector<std::uint8_t> reply;

private:
    int raw_;  // until the socket joins the I/O context
    Stream::socket socket_;
};

struct Core;

// The reply to one whole frame. The first answer is written straight to the socket by the thread
// that gives it, which closes the socket when it took the whole answer; once the callout has
// returned, `finish` has the rest written and the connection let go.
class SocketAnswer final : public Answer {
public:
    SocketAnswer(std::weak_ptr<Core> core, std::weak_ptr<Connection> connection)
        : core_(std::move(core)), connection_(std::move(connection)) {}
    /// After the callout: what the socket did not take at once is written, then the connection
    /// is closed, by the I/O side.
    void finish();

private:
    void deliver(std::optional<PortBytes> reply) override;
    std::weak_ptr<Core> core_;
    std::weak_ptr<Connection> connection_;
    std::vector<std::uint8_t> unsent_;  // written by `deliver`, read by `finish` after the callout
};

// One I/O context. Everything about the connections runs on the strand `io`; the port's queue is
// a second strand. The I/O thread runs the context; a whole frame's callout is deferred to the
// port's queue, so it runs on the thread that read the frame as soon as that handler ends,
// without waking another; the acceptor is armed again from there too, off the callout's way.
// Once a callout has run a millisecond (it may wait seconds for the main queue), a helper thread
// runs the context too, so the connections are still served; otherwise the helper sleeps.
// Handlers hold the core by plain pointer: both threads hold the core, and handlers left over are
// destroyed with the I/O context inside it.
struct Core {
    std::string name;
    LocalMessagePort::AnsweringCallout callout;
    LocalMessagePort::BusyAnswer busy;
    std::uint32_t acceptedUser = 0;
    std::weak_ptr<Core> weak;

    /// Guards `valid`, `calloutThread`, `callouts` and `helperIdle`, and is held while a reply is
    /// written from outside the I/O side and while invalidation closes the sockets: a descriptor
    /// never goes away under a writer.
    std::mutex lifecycle;
    std::atomic<bool> valid{true};
    std::thread::id calloutThread;  // none while no callout runs
    std::uint64_t callouts = 0;     // callouts begun so far
    bool helperIdle = false;
    std::condition_variable calloutStarted;  // wakes the idle helper
    std::condition_variable helperPause;     // cut short only by invalidation

    asio::io_context context;
    asio::strand<asio::io_context::executor_type> io = asio::make_strand(context);
    asio::strand<asio::io_context::executor_type> portQueue = asio::make_strand(context);
    std::optional<Stream::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptLater;  // on `io`: accepting again after a pause
    bool outOfDescriptors = false;                  // on `io`: said once per shortage
    std::set<std::shared_ptr<Connection>> connections;  // on `io` only
    std::uint64_t admissions = 0;                       // on `io` only
    std::atomic<int> queuedFrames{0};                   // handed to the port's queue, not yet through it
    std::thread ioThread;
    std::thread helper;

    // The helper serves the connections in place of a thread inside a callout that has run for a
    // while. Most callouts are answered within a millisecond: until one has run that long the
    // other connections wait (the kernel holds what they send), and the two threads never take
    // turns in the I/O context, which costs each request a wake-up. Once serving, the helper runs
    // a handler and what it set going at a time (work a handler defers goes to the running
    // thread, and would otherwise wait for the next event), so that it goes back to sleep soon
    // after the callout ended (the end posts the connection's close, which wakes it).
    void help() {
        std::unique_lock lock(lifecycle);
        std::uint64_t seen = 0;  // the callout last looked at
        for (;;) {
            if (calloutThread == std::thread::id()) {
                helperIdle = true;
                calloutStarted.wait(lock, [this] { return calloutThread != std::thread::id() || !valid; });
                helperIdle = false;
            }
            if (!valid) return;
            if (callouts != seen) {
                seen = callouts;
                helperPause.wait_for(lock, kCalloutGrace, [this] { return !valid; });
                continue;
            }
            lock.unlock();
            context.run_one();
            context.poll();
            lock.lock();
        }
    }

    // Takes the connections waiting until none is left, or until a frame went to an idle port
    // queue, which then arms the acceptor again; then waits for the next.
    void accept() {
        for (int taken = 0;; ++taken) {
            if (taken == kAcceptBurst) {
                asio::post(io, [self = this] {
                    if (self->acceptor->is_open()) self->accept();
                });
                return;
            }
            const int fd = ::accept4(acceptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                outOfDescriptors = false;
                if (admit(fd)) return;
            } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The listener stays readable, so waiting on it would retry at once, forever; the
                // connection waits in the kernel's queue until a descriptor is free again.
                if (!std::exchange(outOfDescriptors, true))
                    portLog().error("The port {} cannot take a connection now: {}", name, std::strerror(errno));
                pauseAccepting();
                return;
            } else if (errno != EINTR && errno != ECONNABORTED) {
                break;  // none left, or an error the wait reports again
            }
        }
        acceptor->async_wait(Stream::acceptor::wait_read, [self = this](std::error_code ec) {
            if (ec == asio::error::operation_aborted || !self->acceptor->is_open()) return;
            self->accept();
        });
    }

    // Accepts again after a pause.
    void pauseAccepting() {
        acceptLater->expires_after(kAcceptBackoff);
        acceptLater->async_wait([self = this](std::error_code ec) {
            if (ec || !self->acceptor->is_open()) return;
            self->accept();
        });
    }

    // Answers whether the connection's frame went to the port's queue, which then arms the
    // acceptor again.
    bool admit(int fd) {
        // Another user: closed at once, unanswered.
        if (peerUser(fd) != acceptedUser) {
            ::close(fd);
            return false;
        }
        auto c = std::make_shared<Connection>(io, fd, ++admissions);
        connections.insert(c);
        // A client sends its frame as soon as it has connected: most often it is all there, and
        // is taken without a deadline or a wait.
        switch (readAvailable(c)) {
            case PortFrameDecoder::State::frame: return dispatch(c, true);
            case PortFrameDecoder::State::malformed: close(c); return false;
            case PortFrameDecoder::State::needMore: break;
        }
        if (!takeSlot(c)) {
            close(c);
            return false;
        }
        c->deadline.expires_after(kFrameDeadline);
        c->deadline.async_wait([self = this, weak = std::weak_ptr<Connection>(c)](std::error_code ec) {
            if (ec) return;
            if (auto conn = weak.lock(); conn && conn->decoder.state() == PortFrameDecoder::State::needMore) self->close(conn);
        });
        read(c);
        return false;
    }

    // Finds a slot for a newcomer that has to wait for its frame; false when it gets none. When
    // every slot is taken, one is freed: the slot of the silent connection admitted first once it
    // has held its slot `kSilentSlotHeld`; failing that, of the one admitted first among those
    // that sent part of a frame; failing that (every slot is held by a silent connection still in
    // its while), of the silent one admitted first if the newcomer has sent bytes, which a slot
    // that has received none never keeps waiting. A silent newcomer gets none then. Connections
    // holding a whole frame take no slot.
    bool takeSlot(const std::shared_ptr<Connection>& newcomer) {
        if (connections.size() <= kMaxReading) return true;
        std::size_t reading = 0;
        std::shared_ptr<Connection> partial, silent;
        for (const auto& c : connections) {
            if (c == newcomer || c->decoder.state() != PortFrameDecoder::State::needMore) continue;
            ++reading;
            auto& oldest = c->started ? partial : silent;
            if (!oldest || c->admitted < oldest->admitted) oldest = c;
        }
        if (reading < kMaxReading) return true;
        std::shared_ptr<Connection> cut;
        if (silent && std::chrono::steady_clock::now() - silent->since >= kSilentSlotHeld)
            cut = silent;
        else if (partial)
            cut = partial;
        else if (newcomer->started)
            cut = silent;
        else
            return false;
        // What has arrived and not been seen yet decides: a whole frame goes on instead.
        if (readAvailable(cut) == PortFrameDecoder::State::frame)
            frameRead(cut);
        else
            close(cut);
        return true;
    }

    // Reads what has arrived without waiting; `malformed` also for an error or the end of the
    // stream inside a frame.
    PortFrameDecoder::State readAvailable(const std::shared_ptr<Connection>& c) {
        while (c->decoder.state() == PortFrameDecoder::State::needMore) {
            const std::size_t want = std::min(c->decoder.wanted(), c->buffer.size());
            const ssize_t n = ::recv(c->fd(), c->buffer.data(), want, MSG_DONTWAIT);
            if (n > 0) {
                c->started = true;
                c->decoder.feed(std::span<const std::uint8_t>(c->buffer.data(), static_cast<std::size_t>(n)));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return PortFrameDecoder::State::needMore;
            } else {
                return PortFrameDecoder::State::malformed;
            }
        }
        return c->decoder.state();
    }

    // Waits for the connection's next bytes and reads them here, on the I/O side, so that
    // what has arrived stays in the socket until this side has seen it: `takeSlot` never cuts a
    // connection whose frame was read on its way to the strand.
    void read(const std::shared_ptr<Connection>& c) {
        c->watched().async_wait(Stream::socket::wait_read, [self = this, c](std::error_code ec) {
            // Cut meanwhile, or its frame taken by `takeSlot`.
            if (c->closed || c->decoder.state() != PortFrameDecoder::State::needMore) return;
            if (ec) {
                self->close(c);
                return;
            }
            switch (self->readAvailable(c)) {
                case PortFrameDecoder::State::needMore: self->read(c); break;
                case PortFrameDecoder::State::malformed: self->close(c); break;
                case PortFrameDecoder::State::frame: self->frameRead(c); break;
            }
        });
    }

    // A connection that was waited for has its whole frame: it leaves its slot.
    void frameRead(const std::shared_ptr<Connection>& c) {
        c->deadline.cancel();
        c->stopWaiting();
        dispatch(c);
    }

    // Once its frame is whole, a connection is left alone on the I/O side until its answer's
    // `finish`, so its descriptor stays its own while the answer is written from elsewhere. The
    // answer holds the connection weakly: a socket must never outlive the I/O context.
    //
    // From the acceptor's handler (`fromAcceptor`) with an idle port queue, the acceptor is armed
    // again from the port's queue as the callout begins, rather than on its way; answers whether
    // it will be.
    bool dispatch(const std::shared_ptr<Connection>& c, bool fromAcceptor = false) {
        // Only this strand adds to the count, so it cannot grow past the bound meanwhile.
        if (queuedFrames.load() >= kMaxWaitingFrames) {
            answerBusy(c);
            return false;
        }
        const bool resumeAccepting = queuedFrames.fetch_add(1) == 0 && fromAcceptor;
        auto answer = std::make_shared<SocketAnswer>(weak, c);
        asio::defer(portQueue, [self = this, answer, frame = c->decoder.frame(), resumeAccepting] {
            if (resumeAccepting) asio::post(self->io, [self] { self->accept(); });
            self->runCallout(frame, answer);
            self->queuedFrames.fetch_sub(1);
        });
        return resumeAccepting;
    }

    // A whole frame that would wait behind too many others is answered at once, here.
    void answerBusy(const std::shared_ptr<Connection>& c) {
        auto answer = std::make_shared<SocketAnswer>(weak, c);
        const PortFrame frame = c->decoder.frame();
        if (busy) answer->answer(busy(frame.messageId, frame.body));
        answer->finish();
    }

    // On the port's queue.
    void runCallout(const PortFrame& frame, const std::shared_ptr<SocketAnswer>& answer) {
        bool wakeHelper = false;
        {
            std::lock_guard lock(lifecycle);
            if (!valid) return;
            calloutThread = std::this_thread::get_id();
            ++callouts;
            wakeHelper = helperIdle;
        }
        if (wakeHelper) calloutStarted.notify_one();
        port_detail::runCallout(callout, frame.messageId, frame.body, answer);
        {
            std::lock_guard lock(lifecycle);
            calloutThread = {};
        }
        answer->finish();
    }

    void close(const std::shared_ptr<Connection>& c) {
        c->closed = true;
        c->deadline.cancel();
        c->shut();
        connections.erase(c);
    }
};

void SocketAnswer::deliver(std::optional<PortBytes> reply) {
    auto core = core_.lock();
    auto bytes = encodePortReply(reply);
    if (!core || !bytes) return;  // too long: the connection closes unanswered
    std::lock_guard lock(core->lifecycle);
    if (!core->valid) return;
    auto connection = connection_.lock();
    if (!connection) return;
    // With MSG_NOSIGNAL, a client that left raises no SIGPIPE; its answer is dropped.
    const ssize_t n = ::send(connection->fd(), bytes->data(), bytes->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0)
        unsent_.assign(bytes->begin() + n, bytes->end());
    else if (errno == EAGAIN || errno == EINTR)
        unsent_ = std::move(*bytes);
    // All written, or the client has left: the socket is closed at once, before the client
    // closes its end, so that the client's close has no one to wake.
    if (unsent_.empty()) connection->shut();
}

void SocketAnswer::finish() {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->lifecycle);
    if (!core->valid) return;
    asio::post(core->io, [self = core.get(), connection = connection_, unsent = std::move(unsent_)]() mutable {
        auto c = connection.lock();
        if (!c) return;
        if (unsent.empty()) {
            self->close(c);
            return;
        }
        c->reply = std::move(unsent);
        asio::async_write(c->watched(), asio::buffer(c->reply), [self, c](std::error_code, std::size_t) { self->close(c); });
    });
}

class SocketServer final : public Server {
public:
    SocketServer(std::shared_ptr<Core> core, std::filesystem::path path, int lockFd)
        : core_(std::move(core)), path_(std::move(path)), lockFd_(lockFd) {}
    ~SocketServer() override { invalidate(); }

    void invalidate() override {
        std::lock_guard lock(mutex_);
        std::thread::id waiting;
        {
            std::lock_guard lifecycle(core_->lifecycle);
            if (!core_->valid.exchange(false)) return;
            waiting = core_->calloutThread;
        }
        // A thread inside a callout is let go, not waited for (the callout may be waiting for
        // this very queue); it touches nothing of the port's any more and keeps the core alive
        // until it ends. The other thread only serves sockets, or sleeps, and ends at once.
        core_->calloutStarted.notify_all();
        core_->helperPause.notify_all();
        core_->context.stop();
        for (auto* t : {&core_->ioThread, &core_->helper}) {
            if (!t->joinable()) continue;
            if (t->get_id() == waiting || t->get_id() == std::this_thread::get_id())
                t->detach();
            else
                t->join();
        }
        {
            std::lock_guard lifecycle(core_->lifecycle);
            std::error_code ignored;
            if (core_->acceptor) core_->acceptor->close(ignored);
            for (const auto& c : core_->connections) c->shut();
            core_->connections.clear();
        }
        ::unlink(path_.c_str());
        ::close(lockFd_);
        std::lock_guard names(gNamesMutex);
        gNames.erase(core_->name);
    }

    bool isValid() const override { return core_->valid.load(); }

private:
    std::mutex mutex_;
    std::shared_ptr<Core> core_;
    std::filesystem::path path_;
    int lockFd_;
};

// ---- client --------------------------------------------------------------------------------

// A deadline-bounded wait for a descriptor; false on time-out.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return true;  // the next call reports the error
    }
}

std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    if (seconds > 1e6) seconds = 1e6;
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Connects to the port at `path` and checks that its user is the accepted one; -1 otherwise. The
// socket is non-blocking from the start; a full backlog refuses the connection at once, so it is
// tried again for at most a second.
int connectTo(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const auto deadline = deadlineAfter(1);
    int r;
    while ((r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EAGAIN || errno == EINTR) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (r != 0 || peerUser(fd) != acceptedPortPeerUser()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SocketClient final : public Client {
public:
    SocketClient(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~SocketClient() override { invalidate(); }

    // One message per connection. A port that closed the connection before it had taken the
    // whole message has not acted on it (it may cut a connection that kept silent too long while
    // others wait): the message is sent again on a new connection while the send time lasts.
    PortReply send(std::int32_t messageId, const PortBytes& body, double sendTimeout, double receiveTimeout) override {
        std::lock_guard lock(mutex_);
        if (invalidated_) return {PortSendStatus::invalid, std::nullopt};
        const auto sendDeadline = deadlineAfter(sendTimeout);
        for (;;) {
            if (fd_ < 0) fd_ = connectTo(path_);
            if (fd_ < 0) return {PortSendStatus::invalid, std::nullopt};
            bool notTaken = false;
            const PortReply reply = exchange(messageId, body, sendDeadline, receiveTimeout, notTaken);
            ::close(fd_);
            fd_ = -1;
            if (!notTaken || std::chrono::steady_clock::now() >= sendDeadline) return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void invalidate() override {
        std::lock_guard lock(mutex_);
        invalidated_ = true;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    // `notTaken` tells a connection that the port closed with the message not (wholly) read:
    // refused before the message was sent, or reset with it still unread.
    PortReply exchange(std::int32_t messageId, const PortBytes& body, std::chrono::steady_clock::time_point sendDeadline,
                       double receiveTimeout, bool& notTaken) {
        const auto frame = encodePortFrame(messageId, body);
        if (!frame) return {PortSendStatus::transportError, std::nullopt};
        for (std::size_t sent = 0; sent < frame->size();) {
            const ssize_t n = ::send(fd_, frame->data() + sent, frame->size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!waitFor(fd_, POLLOUT, sendDeadline)) return {PortSendStatus::sendTimeout, std::nullopt};
            } else {
                notTaken = errno == EPIPE || errno == ECONNRESET;
                return {notTaken ? PortSendStatus::invalid : PortSendStatus::transportError, std::nullopt};
            }
        }
        // The reply comes in one piece: wait for it, then read it whole.
        const auto receiveDeadline = deadlineAfter(receiveTimeout);
        std::array<std::uint8_t, kPortReplyHeader + kMaxPortBody> in;
        std::size_t got = 0;
        std::optional<std::size_t> length;
        while (!length || got < kPortReplyHeader + *length) {
            if (!waitFor(fd_, POLLIN, receiveDeadline)) return {PortSendStatus::receiveTimeout, std::nullopt};
            const std::size_t end = length ? kPortReplyHeader + *length : in.size();
            const ssize_t n = ::recv(fd_, in.data() + got, end - got, 0);
            if (n == 0) return {PortSendStatus::invalid, std::nullopt};  // closed unanswered
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                // A socket closed with bytes unread resets its peer; one that read them all ends
                // the stream instead.
                notTaken = errno == ECONNRESET && got == 0;
                return {errno == ECONNRESET ? PortSendStatus::invalid : PortSendStatus::transportError, std::nullopt};
            }
            got += static_cast<std::size_t>(n);
            if (!length && got >= kPortReplyHeader) {
                length = decodePortReplyLength(std::span<const std::uint8_t, kPortReplyHeader>(in.data(), kPortReplyHeader));
                if (!length) return {PortSendStatus::transportError, std::nullopt};
            }
        }
        if (*length == 0) return {PortSendStatus::success, std::nullopt};
        const auto data = in.begin() + kPortReplyHeader;
        return {PortSendStatus::success, PortBytes(data, data + static_cast<std::ptrdiff_t>(*length))};
    }

    std::mutex mutex_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool invalidated_ = false;
};

}  // namespace

std::unique_ptr<Server> makeSocketServer(const std::string& name, LocalMessagePort::AnsweringCallout callout,
                                         LocalMessagePort::BusyAnswer busy) {
    const auto dir = privateRuntimeDirectory(true);
    if (!dir) return nullptr;
    const auto path = socketPath(*dir, name);
    if (!path) {
        portLog().error("The port {} needs too long a socket path in {}", name, dir->string());
        return nullptr;
    }
    {
        std::lock_guard names(gNamesMutex);
        if (!gNames.insert(name).second) return nullptr;
    }
    auto release = [&name] {
        std::lock_guard names(gNamesMutex);
        gNames.erase(name);
    };
    const std::string lockPath = path->string() + ".lock";
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd >= 0) ::close(lockFd);
        release();
        return nullptr;  // another instance holds the name
    }
    // The lock is ours: a socket file left behind is a dead instance's.
    ::unlink(path->c_str());
    auto core = std::make_shared<Core>();
    core->name = name;
    core->callout = std::move(callout);
    core->busy = std::move(busy);
    core->weak = core;
    core->acceptedUser = acceptedPortPeerUser();
    std::error_code ec;
    core->acceptor.emplace(core->io);  // the connections it accepts run on `io` too
    core->acceptLater.emplace(core->io);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        ec = std::error_code(errno, std::generic_category());
    else
        core->acceptor->assign(Stream(), listener, ec);
    if (!ec) core->acceptor->bind(Stream::endpoint(path->string()), ec);
    if (!ec) core->acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) core->acceptor->non_blocking(true, ec);  // accepted without the I/O context's help
    if (ec) {
        portLog().error("The port {} cannot listen at {}: {}", name, path->string(), ec.message());
        core->acceptor.reset();
        ::unlink(path->c_str());
        ::close(lockFd);
        release();
        return nullptr;
    }
    ::chmod(path->c_str(), 0600);
    asio::post(core->io, [c = core.get()] { c->accept(); });
    core->ioThread = std::thread([core] { core->context.run(); });
    core->helper = std::thread([core] { core->help(); });
    return std::make_unique<SocketServer>(std::move(core), *path, lockFd);
}

std::unique_ptr<Client> openSocketClient(const std::string& name) {
    const auto dir = privateRuntimeDirectory(false);
    if (!dir) return nullptr;
    const auto path = socketPath(*dir, name);
    if (!path) return nullptr;
    const int fd = connectTo(*path);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketClient>(*path, fd);
}

}  // namespace platform::port_detail
