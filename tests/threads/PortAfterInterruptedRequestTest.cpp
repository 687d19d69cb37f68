// The program on its default desktop with both displays managed, driven as a person with a script
// beside it would: commands through the command port, and 50 ms after one of them a hot key at the
// console that moves on from it. The command sent right after is confirmed once its windows have
// settled, not held to the deadline by windows left where the interrupted one sent them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"

extern char** environ;

namespace port_after_interrupted_test {

namespace fs = std::filesystem;
using sliverine::Action;
using sliverine::AutomationResult;

constexpr int kCompleted = sliverine::code(AutomationResult::completed);
constexpr int kNoChange = sliverine::code(AutomationResult::noChange);
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

constexpr int kUnconfirmed = sliverine::code(AutomationResult::unconfirmed);

/// The program with its console on a pipe, in a folder of its own (settings, runtime folder and
/// so its command port), ended at the end of the test.
class Program {
public:
    explicit Program(const std::string& settings) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "org.sliverine.Sliverine");
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        std::ofstream(dir_ / "config" / "org.sliverine.Sliverine" / "defaults.json") << settings;

        std::vector<std::string> env{"HOME=" + dir_.string(), "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                     "XDG_RUNTIME_DIR=" + runtime_.string(),
                                     "LSAN_OPTIONS=suppressions=" SLIVERINE_LSAN_SUPPRESSIONS};
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "LSAN_OPTIONS=", "SLIVERINE_SCENE=",
                                     "SLIVERINE_SCREEN_DIR="})
                replaced = replaced || entry.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = SLIVERINE_PROGRAM;
        char* argv[] = {program.data(), nullptr};

        int console[2];
        if (::pipe(console) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, console[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, console[1]);
        const auto log = (dir_ / "program.log").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(console[0]);
        console_ = console[1];

        // The client side of the port is this process: it finds the port in the same folder.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~Program() {
        type("quit");
        if (console_ >= 0) ::close(console_);
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 300 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        if (previousRuntime_) ::setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(dir_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0 && console_ >= 0; }
    /// A line at the program's console.
    void type(const std::string& line) {
        const std::string text = line + "\n";
        if (console_ >= 0) (void)!::write(console_, text.data(), text.size());
    }
    /// Sends a command through the command port, as the command-line client does, and answers the
    /// code of its result (the client's exit status).
    static int send(Action action) { return sliverine::code(sliverine::sendCommand(action, sliverine::automationPortName())); }
    /// Asks for the first column until the program answers that it is ready.
    bool waitUntilReady() {
        for (int i = 0; i < 300; ++i) {
            const int result = send(Action::focusFirst);
            if (result == kCompleted || result == kNoChange) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    // Short: the port's socket path must fit its address.
    fs::path dir_ = fs::path("/tmp") / ("slpi-" + std::to_string(::getpid()));
    fs::path runtime_ = dir_ / "run";
    pid_t pid_ = -1;
    int console_ = -1;
    std::optional<std::string> previousRuntime_;
};

TEST(PortAfterInterruptedRequest, TheNextCommandIsConfirmedOnceItsWindowsSettle) {
    if (kThreadSanitizer) GTEST_SKIP() << "under the thread sanitizer the program is too slow for the moments this test aims at";
    Program program(R"({"tutorial.v1": "completed", "managedDisplayIDs.v1": ["5eb1d1a0-0001-4c11-9a7e-00009e3779b1",)"
                    R"( "5eb1d1a0-0002-4c11-9a7e-00003c6ef362"]})");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitUntilReady());

    // Wide columns, the focused one sent to the studio monitor and back.
    for (int i = 0; i < 20 && Program::send(Action::widen) != kNoChange; ++i) {
    }
    Program::send(Action::focusFirst);
    EXPECT_EQ(Program::send(Action::moveToNextDisplay), kCompleted);
    EXPECT_EQ(Program::send(Action::moveToPreviousDisplay), kCompleted);

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Program::send(Action::focusFirst);
        auto interrupted = std::async(std::launch::async, [] { return Program::send(Action::focusLast); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        program.type("key ctrl+opt+left");
        // Answered 10 when the key came while it was being confirmed, 0 when it came after.
        const int first = interrupted.get();
        EXPECT_TRUE(first == kUnconfirmed || first == kCompleted) << first;

        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(Program::send(Action::focusFirst), kCompleted)
            << "after " << std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count() << " s";
    }
}

}  // namespace port_after_interrupted_test
