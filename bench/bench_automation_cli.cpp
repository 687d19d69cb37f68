// Automation against the real program on a trusted desktop of two columns, the first focused: a
// bare Unix-socket echo of the same frame, the command port's round trip from `sendCommand`, and
// the command-line client from spawn to exit, each for a refused command (focusLeft at the first
// column: no change) and an accepted one (focusRight and focusLeft in turn, each confirmed on
// screen). Goals for the refused command: median port round trip under 1 ms and at most 4 times
// the echo's median; median client run under 10 ms. The accepted one is only reported: its
// confirmation waits for the windows (passes every 0.08 and 0.12 s).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/services/PortFrame.hpp"

extern char** environ;

using namespace sliverine;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScene = R"({
  "displays": [ { "name": "Display", "frame": { "x": 0, "y": 0, "width": 1440, "height": 900 } } ],
  "applications": [
    { "name": "Alpha", "bundleIdentifier": "org.example.Alpha",
      "windows": [ { "number": 201, "title": "Alpha", "frame": { "x": 40, "y": 60, "width": 600, "height": 500 } } ] },
    { "name": "Beta", "bundleIdentifier": "org.example.Beta",
      "windows": [ { "number": 202, "title": "Beta", "frame": { "x": 700, "y": 60, "width": 600, "height": 500 } } ] }
  ],
  "frontmost": "Alpha",
  "trusted": true
})";

/// Spawns the program (or its client) with the words, its output thrown away; answers its pid.
pid_t spawnProgram(const std::vector<std::string>& words) {
    std::vector<std::string> args{SLIVERINE_PROGRAM};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int e = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return e == 0 ? pid : -1;
}

int exitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The program, started once for the whole run in a folder of its own (which the client and
/// this process share through the environment), and quit at the end.
class RunningProgram {
public:
    static RunningProgram& shared() {
        static RunningProgram program;
        return program;
    }
    bool ready() const { return ready_; }
    const fs::path& folder() const { return dir_; }

    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            exitStatus(pid_);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    RunningProgram() {
        dir_ = fs::path("/tmp") / ("slb-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        fs::create_directories(dir_ / "config" / "org.sliverine.Sliverine");
        std::ofstream(dir_ / "scene.json") << kScene;
        std::ofstream(dir_ / "config" / "org.sliverine.Sliverine" / "defaults.json") << R"({"tutorial.v1": "completed"})";
        ::setenv("HOME", dir_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        ::setenv("SLIVERINE_SCENE", (dir_ / "scene.json").c_str(), 1);
        pid_ = spawnProgram({"--no-console"});
        // Ready once it answers: the first column is then focused and in front.
        for (int i = 0; i < 300 && pid_ > 0 && !ready_; ++i) {
            const auto result = sendCommand(Action::focusFirst, automationPortName());
            ready_ = result == AutomationResult::completed || result == AutomationResult::noChange;
            if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    fs::path dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

void PortRoundTripRefused(benchmark::State& state) {
    if (!RunningProgram::shared().ready()) return state.SkipWithError("the program did not start");
    const auto name = automationPortName();
    for (auto _ : state) {
        const auto result = sendCommand(Action::focusLeft, name);
        if (result != AutomationResult::noChange) state.SkipWithError("not refused");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(PortRoundTripRefused)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void PortRoundTripAccepted(benchmark::State& state) {
    if (!RunningProgram::shared().ready()) return state.SkipWithError("the program did not start");
    const auto name = automationPortName();
    bool right = true;
    for (auto _ : state) {
        const auto result = sendCommand(right ? Action::focusRight : Action::focusLeft, name);
        if (result != AutomationResult::completed) state.SkipWithError("not confirmed");
        right = !right;
    }
    if (!right) sendCommand(Action::focusLeft, name);  // back at the first column
}
BENCHMARK(PortRoundTripAccepted)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

void ClientRefused(benchmark::State& state) {
    if (!RunningProgram::shared().ready()) return state.SkipWithError("the program did not start");
    for (auto _ : state) {
        if (exitStatus(spawnProgram({"--cli", "focusLeft"})) != 3) state.SkipWithError("not refused");
    }
}
BENCHMARK(ClientRefused)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ClientAccepted(benchmark::State& state) {
    if (!RunningProgram::shared().ready()) return state.SkipWithError("the program did not start");
    bool right = true;
    for (auto _ : state) {
        if (exitStatus(spawnProgram({"--cli", right ? "focusRight" : "focusLeft"})) != 0) state.SkipWithError("not confirmed");
        right = !right;
    }
    if (!right) sendCommand(Action::focusLeft, automationPortName());
}
BENCHMARK(ClientAccepted)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

// The same request frame over a bare socket in the same folder: one connection per message, one
// thread answering one byte.
void BareSocketEcho(benchmark::State& state) {
    const auto path = (RunningProgram::shared().folder() / "run" / "echo.sock").string();
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 64) != 0) {
        state.SkipWithError("no socket");
        return;
    }
    const auto frame = *platform::encodePortFrame(1, encodeCommandRequest(Action::focusLeft, 12345.678));
    const auto reply = *platform::encodePortReply(platform::PortBytes{3});
    std::atomic<bool> stop{false};
    std::thread server([&] {
        std::vector<std::uint8_t> buffer(frame.size());
        while (!stop) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            std::size_t got = 0;
            while (got < buffer.size()) {
                const ssize_t n = ::recv(c, buffer.data() + got, buffer.size() - got, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    });
    std::vector<std::uint8_t> in(reply.size());
    for (auto _ : state) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < in.size()) {
            const ssize_t n = ::recv(fd, in.data() + got, in.size() - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(in);
    }
    stop = true;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    server.join();
    ::unlink(path.c_str());
}
BENCHMARK(BareSocketEcho)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
