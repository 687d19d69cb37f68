// The real program on a trusted desktop of two windows (resources/scenes/two-columns.json) and its real command-line client, each a
// process of its own sharing one runtime folder: what the client prints and exits with, what the
// commands do to the strip, a second instance, quitting, and the console's cli and url lines.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/PropertyList.hpp"

extern char** environ;

namespace automation_program_test {

namespace fs = std::filesystem;


std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ClientRun {
    int status = -1;
    std::string out;
    std::string err;
};

class AutomationProgramTest : public ::testing::Test {
protected:
    // Short: the port's socket path must fit its address.
    fs::path dir = fs::path("/tmp") / ("sla-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                       std::to_string(++runs));
    static inline int runs = 0;
    fs::path runtime = dir / "run";
    std::vector<pid_t> programs;
    /// Entries ("NAME=value") every process started later has in place of the test's own.
    std::vector<std::string> extraEnvironment;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        configure(dir / "config");
        configure(dir / "second");
    }
    void TearDown() override {
        for (const pid_t pid : programs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }
    /// Settings the program starts with: the tutorial done, links and workspaces on.
    static void configure(const fs::path& config) {
        fs::create_directories(config / "org.sliverine.Sliverine");
        std::ofstream(config / "org.sliverine.Sliverine" / "defaults.json")
            << R"({"tutorial.v1": "completed", "acceptsURLCommands.v1": true, "workspacesEnabled.v1": true})";
    }
    std::vector<std::string> environment(const fs::path& config) const {
        std::vector<std::string> env{"HOME=" + dir.string(), "XDG_CONFIG_HOME=" + config.string(),
                                     "XDG_RUNTIME_DIR=" + runtime.string(),
                                     "SLIVERINE_SCENE=" SLIVERINE_SOURCE_RESOURCE_DIR "/scenes/two-columns.json",
                                     "LSAN_OPTIONS=suppressions=" SLIVERINE_LSAN_SUPPRESSIONS};
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<std::string> names;
        for (const auto& entry : env) names.push_back(entry.substr(0, entry.find('=') + 1));
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const auto& name : names) replaced = replaced || entry.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        return env;
    }
    /// Starts the program (or its client) with the words; output and errors go to the files.
    pid_t spawn(const std::vector<std::string>& words, const fs::path& out, const fs::path& err, const fs::path& config) {
        std::vector<std::string> args{SLIVERINE_PROGRAM};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        auto env = environment(config);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err == out) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        else posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int e = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return e == 0 ? pid : -1;
    }
    pid_t startProgram(const std::string& name, std::vector<std::string> words = {"--no-console"},
                       const fs::path* config = nullptr) {
        const pid_t pid = spawn(words, dir / (name + ".log"), dir / (name + ".log"), config ? *config : dir / "config");
        if (pid > 0) programs.push_back(pid);
        return pid;
    }
    std::string programLog(const std::string& name) const { return readFile(dir / (name + ".log")); }
    /// Ends a program with a signal and answers its exit status.
    int quit(pid_t pid, int signo = SIGTERM) {
        ::kill(pid, signo);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::erase(programs, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ClientRun client(const std::vector<std::string>& words) {
        std::vector<std::string> args{"--cli"};
        args.insert(args.end(), words.begin(), words.end());
        return runWords(args);
    }
    /// Runs the executable with these words to its end.
    ClientRun runWords(const std::vector<std::string>& args) {
        const pid_t pid = spawn(args, dir / "client.out", dir / "client.err", dir / "config");
        ClientRun run;
        if (pid <= 0) return run;
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readFile(dir / "client.out");
        run.err = readFile(dir / "client.err");
        return run;
    }
    /// Asks the program to focus its first column until it answers that it is ready.
    bool waitUntilReady() {
        for (int i = 0; i < 300; ++i) {
            const auto run = client({"focusFirst"});
            if (run.status == 0 || run.status == 3) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

const std::string kConfirmed = "Sliverine confirmed the window operation.\n";
const std::string kInvalid = "Unknown command or invalid arguments. Use sliverine --cli list to see the available commands.\n";
const std::string kUnavailable = "Open Sliverine and wait for it to finish starting.\n";

TEST_F(AutomationProgramTest, WithoutTheProgramTheClientListsHelpsRefusesAndSaysItIsNotRunning) {
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string outStart;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"list"}, 0, "focusLeft\nfocusRight\n", ""},
        {{"help"}, 0, "Run sliverine --cli <command> or sliverine --cli list\n", ""},
        {{}, 2, "", kInvalid},
        {{"retile"}, 2, "", kInvalid},
        {{"list", "x"}, 2, "", kInvalid},
        {{"focusLeft"}, 8, "", kUnavailable},
    };
    for (const auto& c : cases) {
        const auto run = client(c.words);
        const std::string label = c.words.empty() ? "(none)" : c.words.front();
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << label;
        if (c.outStart.empty()) {
            EXPECT_EQ(run.out, "") << label;
        }
        EXPECT_EQ(run.err, c.err) << label;
    }
    const std::string list = client({"list"}).out;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 65);

    // What the help and the refusal tell a person to type works as typed: the list, and a
    // command (which here finds no program), never an unknown option.
    const auto typed = [this](const std::string& line) {
        std::vector<std::string> words;
        std::istringstream in(line);
        for (std::string word; in >> word;) words.push_back(word == "<command>" ? "focusLeft" : word);
        EXPECT_EQ(words.at(0), "sliverine") << line;
        return runWords({words.begin() + 1, words.end()});
    };
    const std::string help = client({"help"}).out;
    const auto named = help.find(" or ");
    ASSERT_NE(named, std::string::npos) << help;
    const std::string refusal = kInvalid.substr(kInvalid.find("Use ") + 4);
    for (const std::string& line : {help.substr(4, named - 4), help.substr(named + 4, help.size() - named - 5),
                                    refusal.substr(0, refusal.find(" to see"))}) {
        const auto run = typed(line);
        if (line.ends_with(" list")) {
            EXPECT_EQ(run.status, 0) << line;
            EXPECT_EQ(run.out, list) << line;
        } else {
            EXPECT_EQ(run.status, 8) << line;
            EXPECT_EQ(run.err, kUnavailable) << line;
        }
    }
}

TEST_F(AutomationProgramTest, TheClientSpeaksTheStoredLanguageElseTheSystemsAsTheProgramDoes) {
    // The language stored in the settings wins over the environment's; without one (or with one
    // the program does not offer) the environment's is used. The texts are the program's own.
    struct Case {
        const char* stored;  // the defaults file's "language", none when null
        const char* environment;  // LANGUAGE
        std::string language;
    };
    const Case cases[] = {
        {"de", "fr", "de"}, {nullptr, "fr", "fr"}, {"xx", "ja:de", "ja"}, {"en", "ko", "en"}, {nullptr, "ru:zh_CN", "zh-Hans"},
    };
    const fs::path defaults = dir / "config" / "org.sliverine.Sliverine" / "defaults.json";
    for (const auto& c : cases) {
        std::ofstream(defaults) << (c.stored ? std::string(R"({"language": ")") + c.stored + "\"}" : std::string("{}"));
        extraEnvironment = {std::string("LANGUAGE=") + c.environment, "LC_ALL=", "LC_MESSAGES=", "LANG="};
        platform::setLanguage(c.language);
        const auto refused = client({"retile"});
        const auto absent = client({"focusLeft"});
        EXPECT_EQ(refused.err, platform::localized(kInvalid.substr(0, kInvalid.size() - 1)) + "\n") << c.environment;
        EXPECT_EQ(absent.err, platform::localized(kUnavailable.substr(0, kUnavailable.size() - 1)) + "\n") << c.environment;
        EXPECT_EQ(absent.err == kUnavailable, c.language == "en") << c.environment;
    }
    platform::setLanguage(std::string("en"));
}

TEST_F(AutomationProgramTest, ClientWordsAfterAnotherFirstWordAreRefusedOptionsNotTheClient) {
    // Only "--cli" first is the client: a mistyped or later one is an unknown option (status 2),
    // never a desktop started by mistake and never a command sent (the client would answer 8 here).
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-cli", "focusLeft"}, "unknown option \"-cli\""},
        {{"x", "--cli", "focusLeft"}, "unknown option \"x\""},
    };
    for (const auto& [words, said] : cases) {
        const pid_t pid = spawn(words, dir / "refused.log", dir / "refused.log", dir / "config");
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << words.front();
        EXPECT_EQ(WEXITSTATUS(status), 2) << words.front();
        const auto log = readFile(dir / "refused.log");
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_EQ(log.find("running the main loop"), std::string::npos) << log;
    }
}

TEST_F(AutomationProgramTest, CommandsReachTheRunningProgramUntilItQuits) {
    const pid_t program = startProgram("first");
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitUntilReady()) << programLog("first");

    auto refused = client({"focusLeft"});
    EXPECT_EQ(refused.status, 3) << programLog("first");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "The command made no applicable window change.\n");
    auto moved = client({"focusRight"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, kConfirmed);
    EXPECT_EQ(moved.err, "");

    // A second instance cannot open the port and says so; the first goes on answering.
    const fs::path secondConfig = dir / "second";
    const pid_t second = startProgram("second", {"--no-console"}, &secondConfig);
    ASSERT_GT(second, 0);
    bool logged = false;
    for (int i = 0; i < 200 && !logged; ++i) {
        logged = programLog("second").find("Could not start the local command port") != std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(logged) << programLog("second");
    EXPECT_EQ(client({"focusLeft"}).status, 0);
    EXPECT_EQ(quit(second), 0);

    EXPECT_EQ(client({"moveRight"}).status, 0);
    EXPECT_EQ(client({"switchWorkspace2"}).status, 0);
    EXPECT_EQ(client({"switchWorkspace1"}).status, 0);
    EXPECT_EQ(quit(program), 0);
    const std::string log = programLog("first");
    EXPECT_NE(log.find("sliverine: stopped"), std::string::npos) << log;

    // The new order was stored: Alpha's window now stands after Beta's.
    platform::Defaults stored(dir / "config" / "org.sliverine.Sliverine", "org.sliverine.Sliverine");
    const auto layout = stored.dataForKey("layout.v2");
    ASSERT_TRUE(layout);
    const std::string text = platform::textOf(*layout);
    ASSERT_NE(text.find("201"), std::string::npos) << text;
    EXPECT_LT(text.find("202"), text.find("201")) << text;

    const auto after = client({"focusLeft"});
    EXPECT_EQ(after.status, 8);
    EXPECT_EQ(after.err, kUnavailable);
}

TEST_F(AutomationProgramTest, TheConsoleRunsTheClientAndOpensCommandLinks) {
    // Focus moves right and back left, so the left column has it whichever order the two
    // windows were admitted in; the link then moves it right.
    std::ofstream(dir / "script") << "cli focusRight\ncli focusLeft\nstrips\nurl sliverine://command/focusRight\nwait 1\n"
                                     "strips\ncli retile\nurl sliverine://command/nothing\n";
    const pid_t program = startProgram("console", {"--script", (dir / "script").string(), "--exit-after-script"});
    ASSERT_GT(program, 0);
    int status = 0;
    for (int i = 0; i < 600 && ::waitpid(program, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::erase(programs, program);
    const std::string log = programLog("console");
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    const auto at = [&log](const std::string& text) { return log.find(text); };
    ASSERT_NE(at("cli: exit status 0"), std::string::npos) << log;
    EXPECT_LT(at(kConfirmed), at("cli: exit status 0")) << log;
    // The left column has the focus after the client's commands, then the right one after the link.
    const auto leftFocused = std::min(at("[201*] [202]"), at("[202*] [201]"));
    const auto rightFocused = std::min(at("[201] [202*]"), at("[202] [201*]"));
    ASSERT_NE(leftFocused, std::string::npos) << log;
    ASSERT_NE(rightFocused, std::string::npos) << log;
    EXPECT_LT(leftFocused, rightFocused) << log;
    EXPECT_NE(at("cli: exit status 2"), std::string::npos) << log;
    EXPECT_NE(at("error: " + kInvalid.substr(0, kInvalid.size() - 1)), std::string::npos) << log;
}

TEST_F(AutomationProgramTest, ACrowdOfClientsAtOnceIsEachAnsweredWithItsResultOrBusy) {
    // Clients started all at once, more than the program can serve one after another in time:
    // each hears its command's result or that the program is busy, never an unconfirmed command
    // that was never run. (Each client is a whole process: a few dozen keep the test quick on two
    // cores; the port's own tests take hundreds of clients at once.)
    const pid_t program = startProgram("crowd");
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitUntilReady()) << programLog("crowd");
    extraEnvironment = {"ASAN_OPTIONS=detect_leaks=0"};
    constexpr int kClients = 40;
    std::vector<pid_t> clients;
    for (int i = 0; i < kClients; ++i) {
        const fs::path out = dir / ("crowd-" + std::to_string(i));
        clients.push_back(spawn({"--cli", i % 2 ? "focusLeft" : "focusRight"}, out, out, dir / "config"));
        ASSERT_GT(clients.back(), 0);
    }
    std::map<int, int> byStatus;
    for (int i = 0; i < kClients; ++i) {
        int status = 0;
        ::waitpid(clients[i], &status, 0);
        const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ++byStatus[exit];
        const std::string said = readFile(dir / ("crowd-" + std::to_string(i)));
        EXPECT_TRUE(exit == 0 || exit == 3 || exit == 9) << "client " << i << " exited " << exit << ": " << said << programLog("crowd");
        if (exit == 9) {
            EXPECT_EQ(said, "Sliverine is handling another action. Try the command again.\n");
        }
    }
    EXPECT_GT(byStatus[0] + byStatus[3], 0) << "some commands ran";
    const int after = client({"focusFirst"}).status;
    EXPECT_TRUE(after == 0 || after == 3) << "the port still serves: " << after;
}

}  // namespace automation_program_test
