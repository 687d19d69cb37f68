#pragma once
// The built program in a home folder of its own, driven over pipes as a person at its console
// would drive it: console lines in, everything it prints out, signals sent from outside.

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/ProgramSettings.hpp"

extern char** environ;

namespace testsupport {

/// How the program starts.
struct ProgramStart {
    /// Its executable.
    std::string program;
    /// The desktop it loads (a scene's JSON text); empty: the default scene.
    std::string scene;
    /// Whether the tutorial was completed before: a first start shows it, and it takes the keys
    /// and the front.
    bool tutorialCompleted = true;
    /// Variables (NAME=value) added to its environment; "<home>" stands for its home folder.
    std::vector<std::string> environment;
};

class ProgramProcess {
public:
    explicit ProgramProcess(const ProgramStart& start) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sliverine-program-XXXXXX").string();
        home_ = ::mkdtemp(pattern.data());
        std::vector<std::string> env{"HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                                     "XDG_RUNTIME_DIR=" + home_.string()};
        if (!start.scene.empty()) {
            std::ofstream(home_ / "scene.json") << start.scene;
            env.push_back("SLIVERINE_SCENE=" + (home_ / "scene.json").string());
        }
        if (start.tutorialCompleted) storeTutorialCompleted(home_ / ".config");
        for (const auto& entry : start.environment)
            env.push_back(std::regex_replace(entry, std::regex("<home>"), home_.string()));
        // The path and the sanitizers' options come from the test's own environment, unless given.
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            const bool given = std::any_of(env.begin(), env.end(), [&](const std::string& v) { return v.starts_with(name + "="); });
            if (!given && (name == "PATH" || name == "ASAN_OPTIONS" || name == "TSAN_OPTIONS" || name == "UBSAN_OPTIONS" ||
                           name == "LSAN_OPTIONS"))
                env.push_back(entry);
        }
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = start.program;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~ProgramProcess() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& home() const { return home_; }
    const std::string& output() const { return text_; }

    /// Sends one console line; false when the program no longer reads.
    bool send(const std::string& line) {
        const std::string text = line + "\n";
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    /// Reads until the output holds `needle` after `from` (or it ends, or 60 s pass); answers
    /// where it starts.
    std::optional<std::size_t> waitFor(const std::string& needle, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (auto at = text_.find(needle, from); at != std::string::npos) return at;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return std::nullopt;
        }
    }

    /// Sends a console line and answers what it printed, once every line before it has run;
    /// none when the program did not get that far.
    std::optional<std::string> ask(const std::string& line) {
        const std::string mark = "marker" + std::to_string(++marks_);
        const std::size_t from = text_.size();
        send(line);
        send(mark);
        const auto end = waitFor("\"" + mark + "\" is not understood", from);
        if (!end) return std::nullopt;
        return text_.substr(from, *end - from);
    }

    /// The click the `menu` or `controls` line (`looking`) prints on the line that holds `label`
    /// ("click X Y"), or none.
    std::optional<std::string> clickOf(const std::string& looking, const std::string& label) {
        const auto said = ask(looking);
        return said ? clickIn(*said, label) : std::nullopt;
    }

    /// The click printed in `said` on the line that holds `label`, or none.
    static std::optional<std::string> clickIn(const std::string& said, const std::string& label) {
        const auto at = said.find(label);
        if (at == std::string::npos) return std::nullopt;
        const auto end = said.find('\n', at);
        const auto click = said.find("click ", at);
        if (click == std::string::npos || click > end) return std::nullopt;
        const auto stop = said.find_first_of(",\n", click);
        return said.substr(click, stop - click);
    }

    /// Reads the output to its end: the program has ended (it is not reaped yet, so its process
    /// id still names it).
    void drain() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        while (readSome(60000)) {
        }
    }

    /// Reads the output to its end and answers the exit status (128 + signal when killed).
    int wait() {
        drain();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return *status_;
    }

    /// Whether the program's main thread holds back the signal now.
    bool holdsBack(int signo) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) != 0) continue;
            const auto mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signo - 1)) & 1;
        }
        return false;
    }

private:
    bool readSome(int timeoutMs) {
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const auto n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;
        text_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::filesystem::path home_;
    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    std::string text_;
    std::optional<int> status_;
    int marks_ = 0;
};

}  // namespace testsupport
