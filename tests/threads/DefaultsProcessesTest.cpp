// One settings file shared by several processes, as two instances on one configuration folder
// share it: each keeps the others' changes and learns of them, down to the settings it publishes.
// The other processes are this test program started again, running only the child test below
// with its steps in the environment.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Publisher.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "support/ScratchFolder.hpp"

extern char** environ;

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr const char* kBundle = "org.sliverine.Tests";
constexpr const char* kDirVariable = "SLIVERINE_DEFAULTS_CHILD_DIR";
constexpr const char* kStepsVariable = "SLIVERINE_DEFAULTS_CHILD_STEPS";

/// Runs `steps` on the database in `dir`, flushing after each: "key=7" stores 7 under key, and
/// "prefix*N" stores i under "prefix.i" for i below N.
void runSteps(Defaults& db, const std::string& steps) {
    std::istringstream in(steps);
    for (std::string step; std::getline(in, step, ';');) {
        if (auto star = step.find('*'); star != std::string::npos) {
            const std::string prefix = step.substr(0, star);
            const int n = std::stoi(step.substr(star + 1));
            for (int i = 0; i < n; ++i) {
                db.set(prefix + "." + std::to_string(i), i);
                ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
            }
        } else if (auto eq = step.find('='); eq != std::string::npos) {
            db.set(step.substr(0, eq), std::stoll(step.substr(eq + 1)));
            ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
        }
    }
}

/// Starts this program again as another process that runs `steps` on the database in `dir`.
pid_t startProcess(const fs::path& dir, const std::string& steps) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kDirVariable) + "=" + dir.string());
    env.push_back(std::string(kStepsVariable) + "=" + steps);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=DefaultsChildProcess.RunsItsSteps";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

/// Whether the process ended, having passed its steps.
bool finished(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runProcess(const fs::path& dir, const std::string& steps) { return finished(startProcess(dir, steps)); }

/// The keys observers were told, in order.
struct Told {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> keys;

    Defaults::Observer observer() {
        return [this](const std::vector<std::string>& changed) {
            std::lock_guard lock(mutex);
            keys.insert(keys.end(), changed.begin(), changed.end());
            cv.notify_all();
        };
    }
    bool contains(const std::string& key) {
        std::lock_guard lock(mutex);
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
};

}  // namespace

TEST(DefaultsChildProcess, RunsItsSteps) {
    const char* dir = std::getenv(kDirVariable);
    const char* steps = std::getenv(kStepsVariable);
    if (!dir || !steps) GTEST_SKIP() << "runs only as another process of the tests below";
    Defaults db(dir, kBundle);
    runSteps(db, steps);
}

TEST(DefaultsProcesses, EachKeepsTheOthersKeysAndTheLaterChangeOfAKeyWins) {
    const testsupport::ScratchFolder scratch("sliverine-defaults-processes");
    const fs::path dir = scratch / kBundle;
    Defaults mine(dir, kBundle);
    Told told;
    mine.addObserver(told.observer());
    mine.set("mine", 1);
    mine.set("same", 1);
    ASSERT_EQ(mine.flush(), Defaults::WriteResult::ok);

    // The other process changes a key of its own and, later, the shared one.
    ASSERT_TRUE(runProcess(dir, "theirs=2;same=2"));
    mine.synchronize();
    EXPECT_EQ(mine.integerForKey("theirs"), 2);
    EXPECT_EQ(mine.integerForKey("same"), 2) << "the later change wins";
    EXPECT_EQ(mine.integerForKey("mine"), 1);
    EXPECT_TRUE(told.contains("theirs"));
    EXPECT_TRUE(told.contains("same"));
    EXPECT_FALSE(told.contains("mine"));

    // A change here keeps theirs, and this later change of the shared key wins in turn.
    mine.set("mine", 3);
    mine.set("same", 3);
    ASSERT_EQ(mine.flush(), Defaults::WriteResult::ok);
    const Defaults fresh(dir, kBundle);
    EXPECT_EQ(fresh.integerForKey("mine"), 3);
    EXPECT_EQ(fresh.integerForKey("theirs"), 2);
    EXPECT_EQ(fresh.integerForKey("same"), 3);

    // Without being asked, the database looks again within its interval.
    ASSERT_TRUE(runProcess(dir, "later=4"));
    {
        std::unique_lock lock(told.mutex);
        EXPECT_TRUE(told.cv.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(told.keys.begin(), told.keys.end(), "later") != told.keys.end();
        }));
    }
    EXPECT_EQ(mine.integerForKey("later"), 4);
}

TEST(DefaultsProcesses, ProcessesWritingAtOnceLoseNoKey) {
    const testsupport::ScratchFolder scratch("sliverine-defaults-processes");
    const fs::path dir = scratch / kBundle;
    constexpr int kEach = 40;
    const pid_t first = startProcess(dir, "first*" + std::to_string(kEach));
    const pid_t second = startProcess(dir, "second*" + std::to_string(kEach));
    {
        Defaults mine(dir, kBundle);
        runSteps(mine, "mine*" + std::to_string(kEach));
    }
    ASSERT_TRUE(finished(first));
    ASSERT_TRUE(finished(second));
    const Defaults fresh(dir, kBundle);
    int missing = 0;
    for (const char* prefix : {"first", "second", "mine"})
        for (int i = 0; i < kEach; ++i)
            if (fresh.integerForKey(std::string(prefix) + "." + std::to_string(i)) != i || (i == 0 && !fresh.hasValue(std::string(prefix) + ".0")))
                ++missing;
    EXPECT_EQ(missing, 0);
}

TEST(DefaultsProcesses, ASettingAnotherProcessStoresIsPublishedWithinASecond) {
    const testsupport::ScratchFolder scratch("sliverine-settings-processes");
    const fs::path dir = scratch / kBundle;
    sim::World world(sim::World::Options::threaded());
    auto& engine = *world.threadEngine();
    auto db = std::make_shared<Defaults>(dir, kBundle);
    std::unique_ptr<sliverine::AppSettings> settings;
    TimerRef following;
    std::optional<Subscription> watch;
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> storedAt{0};
    Clock::time_point seenAt{};
    mainQueue()->async([&] {
        settings = std::make_unique<sliverine::AppSettings>(db, std::nullopt);
        following = settings->followOutsideChanges();
        watch = settings->dimInactive.publisher().sink([&](bool on) {
            if (!on || seenAt != Clock::time_point{}) return;
            seenAt = Clock::now();
            engine.stop();
        });
    });
    // The other process stores the setting once this one has been following for a while.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (runProcess(dir, "dimInactive=1")) storedAt = Clock::now().time_since_epoch().count();
    });
    auto guard = mainQueue()->asyncAfter(30, [&] { engine.stop(); });
    engine.run();
    guard->cancel();
    other.join();
    ASSERT_NE(storedAt.load(), 0) << "the other process stored the setting";
    ASSERT_NE(seenAt, Clock::time_point{}) << "the change reached the setting's subscribers";
    const auto stored = Clock::time_point(Clock::duration(storedAt.load()));
    EXPECT_LT(std::chrono::duration<double>(seenAt - stored).count(), 1.0);
    EXPECT_TRUE(settings->dimInactive.get());

    mainQueue()->async([&] {
        watch.reset();
        following.reset();
        settings.reset();
        mainQueue()->asyncAfter(0.1, [&] { engine.stop(); });
    });
    engine.run();
}
