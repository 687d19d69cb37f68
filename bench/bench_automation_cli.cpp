// Automation against the real program on a trusted desktop of two columns, the first focused: a
// bare Unix-socket echo of the same frame, the command port's round trip from `sendCommand`, and
// the command-line client from spawn to exit, each for a refused command (focusLeft at the first
// column: no change) and an accepted one (focusRight and focusLeft in turn, each confirmed on
// screen). Goals for the refused command: median port round trip under 1 ms and at most 4 times
// the echo's median; median client run under 10 ms. The accepted one is only reported: its
// confirmation waits for the windows (passes every 0.08 and 0.12 s). The ratio to the echo is
// also taken from the two in turn, so that a shared machine's load weighs on both alike. The
// client's run is likewise weighed against a minimal C++ program built with the same flags,
// spawned in turn with it (goal: at most 1.3 times the minimal program's median).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/services/PortFrame.hpp"
#include "SocketEcho.hpp"

extern char** environ;

using namespace sliverine;
namespace fs = std::filesystem;

namespace {


/// Spawns an executable with the words, its output thrown away; answers its pid.
pid_t spawnExecutable(const char* path, const std::vector<std::string>& words) {
    std::vector<std::string> args{path};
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

/// Spawns the program (or its client) with the words.
pid_t spawnProgram(const std::vector<std::string>& words) { return spawnExecutable(SLIVERINE_PROGRAM, words); }

double medianOf(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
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
        std::ofstream(dir_ / "config" / "org.sliverine.Sliverine" / "defaults.json") << R"({"tutorial.v1": "completed"})";
        ::setenv("HOME", dir_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        ::setenv("SLIVERINE_SCENE", SLIVERINE_SOURCE_RESOURCE_DIR "/scenes/two-columns.json", 1);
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

// The same request frame over a bare socket in the same folder.
benchsupport::SocketEcho makeEcho() {
    return benchsupport::SocketEcho((RunningProgram::shared().folder() / "run" / "echo.sock").string(),
                                    *platform::encodePortFrame(1, encodeCommandRequest(Action::focusLeft, 12345.678)),
                                    *platform::encodePortReply(platform::PortBytes{3}));
}

void BareSocketEcho(benchmark::State& state) {
    auto echo = makeEcho();
    if (!echo.ok()) return state.SkipWithError("no socket");
    for (auto _ : state) benchmark::DoNotOptimize(echo.roundTrip());
}
BENCHMARK(BareSocketEcho)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The refused round trip and the echo in turn, so that both meet the same load on a shared
// machine: the medians of each and their ratio (the goal: at most 4).
void RefusedAgainstEcho(benchmark::State& state) {
    if (!RunningProgram::shared().ready()) return state.SkipWithError("the program did not start");
    auto echo = makeEcho();
    if (!echo.ok()) return state.SkipWithError("no socket");
    const auto name = automationPortName();
    std::vector<double> port, bare;
    const auto micros = [](auto since) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
    };
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(echo.roundTrip());
        bare.push_back(micros(start));
        start = std::chrono::steady_clock::now();
        if (sendCommand(Action::focusLeft, name) != AutomationResult::noChange) state.SkipWithError("not refused");
        port.push_back(micros(start));
    }
    const double p = medianOf(port), e = medianOf(bare);
    state.counters["port_us"] = p;
    state.counters["echo_us"] = e;
    state.counters["ratio"] = p / e;
}
BENCHMARK(RefusedAgainstEcho)->Unit(benchmark::kMicrosecond)->Iterations(4000)->Repetitions(5);

// The client's refused command and the minimal C++ program, spawned in turn, each until it
// exits: the medians of each and their ratio (the goals: the client under 10 ms and at most 1.3
// times the minimal program), and the medians of the processor time each child took (user and
// system), which a busy machine inflates less than the time to exit.
void ClientAgainstMinimalProgram(benchmark::State& state) {
    if (!RunningProgram::shared().ready()) return state.SkipWithError("the program did not start");
    std::vector<double> client, minimal, clientCpu, minimalCpu;
    // Runs one child to its end: its time from spawn to exit and its processor time, in ms.
    const auto run = [](pid_t pid, int expected, std::vector<double>& wall, std::vector<double>& cpu,
                        std::chrono::steady_clock::time_point start) {
        int status = 0;
        rusage usage{};
        if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid) return false;
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        cpu.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
        return WIFEXITED(status) && WEXITSTATUS(status) == expected;
    };
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!run(spawnExecutable(MINIMAL_PROGRAM, {}), 0, minimal, minimalCpu, start))
            state.SkipWithError("the minimal program failed");
        start = std::chrono::steady_clock::now();
        if (!run(spawnProgram({"--cli", "focusLeft"}), 3, client, clientCpu, start)) state.SkipWithError("not refused");
    }
    const double c = medianOf(client), m = medianOf(minimal);
    state.counters["client_ms"] = c;
    state.counters["minimal_ms"] = m;
    state.counters["ratio"] = c / m;
    state.counters["client_cpu_ms"] = medianOf(clientCpu);
    state.counters["minimal_cpu_ms"] = medianOf(minimalCpu);
}
BENCHMARK(ClientAgainstMinimalProgram)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3);

}  // namespace
