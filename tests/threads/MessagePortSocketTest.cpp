// Message ports over real Unix-domain sockets, on the thread engine: who may reach a port, what
// a frame may be, and that no client, however slow or rude, holds up the others.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Process.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/MessagePort.hpp"
#include "platform/services/PortFrame.hpp"
#include "platform/sim/World.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kName = "org.example.port.v1";

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A raw connection for sending what no proper client would.
int connectRaw(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Waits (at most `seconds`) for the server to close the connection; true when it closed it
// without sending anything.
bool closedUnanswered(int fd, double seconds) {
    timeval limit{static_cast<time_t>(seconds), static_cast<suseconds_t>((seconds - static_cast<long>(seconds)) * 1e6)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::uint8_t byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Whether the connection is still open, without waiting.
bool stillOpen(int fd) {
    std::uint8_t byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && errno == EAGAIN;
}

std::vector<std::uint8_t> header(std::int32_t id, std::uint32_t length, std::array<std::uint8_t, 4> magic = kPortFrameMagic) {
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(id) >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    return out;
}

struct MessagePortSocketTest : ::testing::Test {
    sim::World world{sim::World::Options::threaded()};
    fs::path dir = runtimeDirectory();
    fs::path path = dir / kName;
    std::atomic<int> callouts{0};

    ~MessagePortSocketTest() override { setAcceptedPortPeerUserForTesting(std::nullopt); }

    std::shared_ptr<LocalMessagePort> echoPort() {
        return LocalMessagePort::create(kName, [this](std::int32_t id, const PortBytes& body) -> std::optional<PortBytes> {
            ++callouts;
            if (id != 1) return std::nullopt;
            return body;
        });
    }

    static PortReply sendOnce(const PortBytes& body, std::int32_t id = 1) {
        auto remote = RemoteMessagePort::open(kName);
        if (!remote) return {PortSendStatus::invalid, std::nullopt};
        return remote->send(id, body, 1, 8);
    }
};

TEST_F(MessagePortSocketTest, RoundTripsInAPrivateDirectoryAndFreesTheNameOnInvalidation) {
    auto port = echoPort();
    ASSERT_TRUE(port);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    const auto one = sendOnce({2});
    EXPECT_EQ(one.status, PortSendStatus::success);
    EXPECT_EQ(one.data, PortBytes{2});
    PortBytes big(kMaxPortBody, 9);
    EXPECT_EQ(sendOnce(big).data, big);
    const auto none = sendOnce({2}, 2);
    EXPECT_EQ(none.status, PortSendStatus::success);
    EXPECT_EQ(none.data, std::nullopt);
    EXPECT_EQ(sendOnce(PortBytes(kMaxPortBody + 1)).status, PortSendStatus::transportError) << "the client refuses it itself";

    auto remote = RemoteMessagePort::open(kName);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->send(1, {1}, 1, 8).data, PortBytes{1});
    EXPECT_EQ(remote->send(1, {2}, 1, 8).data, PortBytes{2}) << "a second message on a new connection";

    EXPECT_FALSE(echoPort()) << "this process holds the name";
    port->invalidate();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(RemoteMessagePort::open(kName));
    EXPECT_EQ(remote->send(1, {1}, 1, 8).status, PortSendStatus::invalid);
    EXPECT_TRUE(echoPort());
}

TEST_F(MessagePortSocketTest, ALiveInstanceIsRefusedAndADeadOnesSocketReplaced) {
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    // Another instance holds the lock.
    const int lock = ::open((path.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(echoPort());
    ::close(lock);
    // A killed instance left its socket file, bound but never unlinked.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(stale);
    EXPECT_FALSE(RemoteMessagePort::open(kName)) << "nobody listens on a dead socket";
    auto port = echoPort();
    ASSERT_TRUE(port);
    EXPECT_EQ(sendOnce({3}).data, PortBytes{3});
}

TEST_F(MessagePortSocketTest, ADirectoryThatIsNotPrivateIsRefused) {
    const fs::path elsewhere = world.home() / "elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    fs::create_directory_symlink(elsewhere, dir);
    EXPECT_FALSE(echoPort()) << "a link";
    fs::remove(dir);
    ASSERT_EQ(::mkdir(dir.c_str(), 0750), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0750), 0);
    EXPECT_FALSE(echoPort()) << "group access";
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    if (realUserID() == 0) {  // only root can give the directory away
        ASSERT_EQ(::chown(dir.c_str(), 4242, static_cast<gid_t>(-1)), 0);
        EXPECT_FALSE(echoPort()) << "another owner";
        ASSERT_EQ(::chown(dir.c_str(), 0, static_cast<gid_t>(-1)), 0);
    }
    EXPECT_TRUE(echoPort());

    const fs::path longHome = world.home() / std::string(100, 'd');
    ASSERT_EQ(::mkdir(longHome.c_str(), 0700), 0);
    ScopedProcessContext longer([&] {
        ProcessContext c = currentProcessContext();
        c.homeDirectory = longHome;
        return c;
    }());
    EXPECT_FALSE(echoPort()) << "a socket path too long is refused, never shortened";
    EXPECT_TRUE(fs::is_directory(longHome / ".run")) << "for its length alone";
}

TEST_F(MessagePortSocketTest, AnotherUserIsRefusedBothWays) {
    // The port accepts another user only: this user's client is closed unanswered.
    setAcceptedPortPeerUserForTesting(realUserID() + 1);
    auto port = echoPort();
    ASSERT_TRUE(port);
    EXPECT_FALSE(RemoteMessagePort::open(kName)) << "the client checks the port's user too";
    setAcceptedPortPeerUserForTesting(std::nullopt);
    EXPECT_EQ(sendOnce({1}).status, PortSendStatus::invalid);
    EXPECT_EQ(callouts, 0);
    port.reset();

    if (realUserID() != 0) GTEST_SKIP() << "dropping to another user needs root";
    port = echoPort();
    ASSERT_TRUE(port);
    // A process of another user cannot even reach the directory.
    const std::string target = path.string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, target.c_str(), target.size() + 1);
        const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EACCES;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(callouts, 0);
}

TEST_F(MessagePortSocketTest, MalformedFramesAreClosedUnansweredWithoutReachingTheCallout) {
    auto port = echoPort();
    ASSERT_TRUE(port);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto withBody = [](std::vector<std::uint8_t> h, std::size_t n) {
        h.resize(h.size() + n, 1);
        return h;
    };
    const std::vector<Case> cases = {
        {"over 4 KiB", withBody(header(1, kMaxPortBody + 1), 10)},
        {"wrong magic", withBody(header(1, 1, {'S', 'L', 'P', '2'}), 1)},
        {"truncated header", {'S', 'L', 'P', '1', 1, 0}},
        {"truncated body", withBody(header(1, 100), 50)},
    };
    for (const auto& c : cases) {
        const int fd = connectRaw(path);
        ASSERT_GE(fd, 0);
        sendAll(fd, c.bytes);
        if (std::string(c.what).starts_with("truncated")) ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(closedUnanswered(fd, 3)) << c.what;
        ::close(fd);
    }
    EXPECT_EQ(sendOnce({5}).data, PortBytes{5});
    EXPECT_EQ(callouts, 1) << "only the proper frame reached the callout";
}

TEST_F(MessagePortSocketTest, SilentAndHalfFinishedClientsDelayNobodyAndAreClosedAtTheirDeadline) {
    auto port = echoPort();
    ASSERT_TRUE(port);
    const int silent = connectRaw(path);
    const int half = connectRaw(path);
    ASSERT_GE(silent, 0);
    ASSERT_GE(half, 0);
    auto partial = header(1, 8);
    partial.resize(partial.size() + 4, 1);
    sendAll(half, partial);
    const auto start = Clock::now();
    EXPECT_EQ(sendOnce({6}).data, PortBytes{6});
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900)) << "answered before the others' deadline";
    EXPECT_TRUE(stillOpen(silent));
    EXPECT_TRUE(stillOpen(half));
    EXPECT_TRUE(closedUnanswered(silent, 3));
    EXPECT_TRUE(closedUnanswered(half, 3));
    ::close(silent);
    ::close(half);
}

TEST_F(MessagePortSocketTest, TwoHundredConcurrentClientsEachGetAnAnswerOrACleanClose) {
    const int before = openDescriptors();
    {
        auto port = echoPort();
        ASSERT_TRUE(port);
        constexpr int kClients = 200;
        std::atomic<int> answered{0}, closed{0}, other{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                auto remote = RemoteMessagePort::open(kName);
                if (!remote) {
                    ++closed;
                    return;
                }
                const auto r = remote->send(1, {static_cast<std::uint8_t>(i)}, 1, 8);
                if (r.status == PortSendStatus::success && r.data == PortBytes{static_cast<std::uint8_t>(i)})
                    ++answered;
                else if (r.status == PortSendStatus::invalid)
                    ++closed;
                else
                    ++other;
            });
        for (auto& t : clients) t.join();
        EXPECT_EQ(answered + closed, kClients);
        EXPECT_EQ(other, 0);
        EXPECT_GE(answered, 64);
    }
    // None of the port's or the clients' descriptors is left open; under a loaded run the count
    // was once two lower than at the start, which is no leak.
    EXPECT_LE(openDescriptors(), before);
}

TEST_F(MessagePortSocketTest, ClientsAreAnsweredWhileAFloodOfPartialFramesFillsTheTable) {
    auto port = echoPort();
    ASSERT_TRUE(port);
    // More flooders than slots, each sending the first bytes of a header and reconnecting as soon
    // as it is cut, so that the table is always full of connections that will never finish.
    constexpr int kFlooders = 80;
    std::atomic<bool> flooding{true};
    std::atomic<int> cut{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < kFlooders; ++i)
        flooders.emplace_back([&] {
            const std::uint8_t first[4] = {'S', 'L', 'P', '1'};
            while (flooding) {
                const int fd = connectRaw(path);
                if (fd < 0) continue;
                if (::send(fd, first, sizeof first, MSG_NOSIGNAL) == sizeof first) {
                    timeval tick{0, 100000};
                    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
                    std::uint8_t byte;
                    while (flooding) {
                        const ssize_t n = ::recv(fd, &byte, 1, 0);
                        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) break;
                    }
                    ++cut;
                }
                ::close(fd);
            }
        });
    // The flood holds every slot before the first request.
    while (cut < kFlooders) std::this_thread::yield();

    // A client that connects and only sends its frame a while later, as one its machine keeps
    // waiting does, keeps its slot against the flood.
    const int slow = connectRaw(path);
    ASSERT_GE(slow, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sendAll(slow, *encodePortFrame(1, PortBytes{42}));
    std::array<std::uint8_t, kPortReplyHeader + 1> slowReply{};
    timeval limit{5, 0};
    ::setsockopt(slow, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(::recv(slow, slowReply.data(), slowReply.size(), MSG_WAITALL), static_cast<ssize_t>(slowReply.size()));
    EXPECT_EQ(slowReply.back(), 42);
    ::close(slow);

    int answered = 0;
    for (std::uint8_t i = 0; i < 20; ++i) {
        const auto r = sendOnce({i});
        if (r.status == PortSendStatus::success && r.data == PortBytes{i}) ++answered;
    }
    flooding = false;
    for (auto& t : flooders) t.join();
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(callouts, 21) << "no partial frame reached the callout";
}

TEST_F(MessagePortSocketTest, AThousandSilentConnectionsKeepNoClientWaitingAndAreCutFirst) {
    // Each silent connection holds a descriptor here until the end, and its slot one in the port.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4096) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    auto port = echoPort();
    ASSERT_TRUE(port);
    constexpr int kSilent = 1000;
    std::vector<int> silent;
    for (int i = 0; i < kSilent; ++i) {
        const int fd = connectRaw(path);
        ASSERT_GE(fd, 0) << i;
        silent.push_back(fd);
    }
    // A crowd of clients behind them is answered while they stay open, each well within a
    // receive time-out shorter than the time the silent connections took to be cut a slot-full
    // at a time (seven seconds and more).
    constexpr int kCrowd = 50;
    std::atomic<int> answered{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < kCrowd; ++i)
        crowd.emplace_back([&answered, i] {
            const PortBytes body{static_cast<std::uint8_t>(i)};
            auto remote = RemoteMessagePort::open(kName);
            if (remote && remote->send(1, body, 1, 3).data == body) ++answered;
        });
    for (auto& t : crowd) t.join();
    EXPECT_EQ(answered, kCrowd);
    EXPECT_EQ(callouts, kCrowd) << "no silent connection reached the callout";
    // A silent connection that found every slot taken was cut as it came: at most a slot-full
    // is left open.
    int open = 0;
    for (const int fd : silent) open += stillOpen(fd) ? 1 : 0;
    EXPECT_LE(open, 64);
    for (const int fd : silent) ::close(fd);
}

TEST_F(MessagePortSocketTest, AMessageThePortClosedUnreadIsSentAgainAndOneItReadIsNot) {
    // A stand-in port that cuts its first connection: once with the message still unread (it
    // never acted on it: the client sends it again), once after reading it all (it may have
    // acted: the client reports the closed connection and sends nothing more).
    ASSERT_TRUE(echoPort()) << "makes the private directory";
    for (const bool readFirst : {false, true}) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        ::unlink(path.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        std::atomic<int> connections{0};
        std::thread stub([&] {
            const auto frame = *encodePortFrame(1, PortBytes{7});
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0) return;
                const bool first = connections++ == 0;
                std::vector<std::uint8_t> in(frame.size());
                if (first && !readFirst) {
                    pollfd p{fd, POLLIN, 0};
                    ::poll(&p, 1, 5000);  // the message has arrived, and stays unread
                } else {
                    ::recv(fd, in.data(), in.size(), MSG_WAITALL);
                }
                if (!first) {
                    EXPECT_EQ(in, frame);
                    const auto reply = *encodePortReply(PortBytes{8});
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
                ::close(fd);
            }
        });
        const auto r = sendOnce({7});
        ::shutdown(listener, SHUT_RDWR);
        stub.join();
        ::close(listener);
        ::unlink(path.c_str());
        if (readFirst) {
            EXPECT_EQ(r.status, PortSendStatus::invalid);
            EXPECT_EQ(connections, 1);
        } else {
            EXPECT_EQ(r.status, PortSendStatus::success);
            EXPECT_EQ(r.data, PortBytes{8});
            EXPECT_EQ(connections, 2);
        }
    }
}

TEST_F(MessagePortSocketTest, AClientLeavingBeforeItsReplyRaisesNoSigpipe) {
    Semaphore replied;
    auto port = LocalMessagePort::create(kName, [&](std::int32_t, const PortBytes& body) -> std::optional<PortBytes> {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the client is gone by now
        replied.signal();
        return PortBytes(kMaxPortBody, body.at(0));
    });
    ASSERT_TRUE(port);
    for (int i = 0; i < 3; ++i) {
        const int fd = connectRaw(path);
        ASSERT_GE(fd, 0);
        auto frame = encodePortFrame(1, PortBytes{1});
        sendAll(fd, *frame);
        ::close(fd);
        EXPECT_TRUE(replied.wait(5));
    }
    EXPECT_EQ(sendOnce({4}).data, PortBytes(kMaxPortBody, 4)) << "and the port still answers";
}

TEST_F(MessagePortSocketTest, AnAnswerGivenEarlyReachesTheClientWhileItsCalloutStillWaitsAndOthersAreServed) {
    // The callout answers through its `PortAnswer` at once and then holds the port's queue, as
    // the command port's callout does while the main queue answers.
    auto release = std::make_shared<Semaphore>();
    auto started = std::make_shared<std::atomic<int>>(0);
    auto returned = std::make_shared<std::atomic<int>>(0);
    auto port = LocalMessagePort::create(kName, [started, returned, release](std::int32_t, const PortBytes& body, const PortAnswer& answer) {
        ++*started;
        EXPECT_TRUE(answer.send(body));
        EXPECT_FALSE(answer.send(PortBytes{99})) << "answered once";
        if (body == PortBytes{1}) release->wait(10);
        ++*returned;
    });
    ASSERT_TRUE(port);
    // The client has its answer, and the end of the connection, while its callout still waits.
    const int first = connectRaw(path);
    ASSERT_GE(first, 0);
    sendAll(first, *encodePortFrame(1, PortBytes{1}));
    std::array<std::uint8_t, kPortReplyHeader + 1> reply{};
    ASSERT_EQ(::recv(first, reply.data(), reply.size(), MSG_WAITALL), static_cast<ssize_t>(reply.size()));
    EXPECT_EQ(reply.back(), 1);
    EXPECT_TRUE(closedUnanswered(first, 3)) << "closed once answered";
    ::close(first);

    // Meanwhile the connections are still read: a malformed frame is closed at once, a half one
    // at its deadline, and a proper one waits its turn.
    const int bad = connectRaw(path);
    const int half = connectRaw(path);
    ASSERT_GE(bad, 0);
    ASSERT_GE(half, 0);
    sendAll(bad, header(1, kMaxPortBody + 1));
    sendAll(half, header(1, 8));
    std::optional<PortReply> next;
    std::thread waiting([&] { next = sendOnce({2}); });
    const auto start = Clock::now();
    EXPECT_TRUE(closedUnanswered(bad, 3));
    EXPECT_TRUE(closedUnanswered(half, 3));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(*started, 1) << "one message at a time";
    release->signal();
    waiting.join();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->data, PortBytes{2});
    ::close(bad);
    ::close(half);
    // The client has its answer before the callout has returned.
    for (int i = 0; i < 5000 && *returned < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(MessagePortSocketTest, MessagesOneAfterAnotherWhoseCalloutsWaitForAnotherThreadAreAllAnswered) {
    // As the command port's: each callout hands its message to another thread, which answers,
    // and waits for it; the connections meanwhile are served by another thread of the port's.
    auto worker = makeSerialQueue("answers");
    auto returned = std::make_shared<std::atomic<int>>(0);
    auto port = LocalMessagePort::create(kName, [worker, returned](std::int32_t, const PortBytes& body, const PortAnswer& answer) {
        auto done = std::make_shared<Semaphore>();
        worker->async([done, body, answer] {
            answer.send(body);
            done->signal();
        });
        done->wait(5);
        ++*returned;
    });
    ASSERT_TRUE(port);
    int sent = 0;
    int answered = 0;
    for (; sent < 300; ++sent) {
        const auto r = sendOnce({static_cast<std::uint8_t>(sent)});
        if (r.status == PortSendStatus::success && r.data == PortBytes{static_cast<std::uint8_t>(sent)}) ++answered;
        else ADD_FAILURE() << "message " << sent << ": status " << static_cast<int>(r.status);
        if (r.status != PortSendStatus::success) break;
    }
    EXPECT_EQ(answered, 300);
    // The client has its answer before the last callout has returned; the world's queues, which
    // that callout used, must outlive it.
    for (int i = 0; i < 5000 && *returned < sent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(MessagePortSocketTest, InvalidatingDuringACalloutDoesNotDeadlock) {
    // Shared with the callout, which may still be returning when the test ends.
    auto entered = std::make_shared<Semaphore>();
    auto release = std::make_shared<Semaphore>();
    auto port = LocalMessagePort::create(kName, [entered, release](std::int32_t, const PortBytes& body) -> std::optional<PortBytes> {
        entered->signal();
        release->wait(5);  // as a callout waits for the main queue
        return body;
    });
    ASSERT_TRUE(port);
    std::thread client([] { sendOnce({1}); });
    ASSERT_TRUE(entered->wait(5));
    const auto start = Clock::now();
    port->invalidate();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(path));
    release->signal();
    client.join();
    EXPECT_TRUE(echoPort()) << "the name is free";
}

}  // namespace
}  // namespace platform
