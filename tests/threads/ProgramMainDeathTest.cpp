// The program's body on real threads, in a child process of its own: a quit signal right at the
// start or once the window manager has laid out the scene ends it with status 0, and every window
// comes back, so the stop leaves none to recover.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ProgramMain.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "support/ProgramSettings.hpp"

namespace sliverine::test {
namespace {

enum class SignalAt { start, settled };

/// The default scene on real threads under a home of the test's; the signal comes when asked.
class SignalledDesktop final : public ProgramDesktop {
public:
    SignalledDesktop(const std::filesystem::path& home, SignalAt at) : at_(at), world_(options(home)) {}
    bool load() { return world_.loadScene(platform::sim::defaultScenePath(), nullptr); }
    void announce() override {
        if (at_ == SignalAt::start) ::kill(::getpid(), SIGTERM);
    }
    void managerSettled(const std::weak_ptr<WindowManager>&) override {
        if (at_ == SignalAt::settled) ::kill(::getpid(), SIGINT);
    }
    void loopEnded() override {}

private:
    static platform::sim::World::Options options(const std::filesystem::path& home) {
        auto o = platform::sim::World::Options::threaded();
        o.home = home;
        return o;
    }
    SignalAt at_;
    platform::sim::World world_;
};

/// A home folder shared by the test and its child; the test's own removes it.
class Home {
public:
    Home(std::filesystem::path path, bool owner) : path_(std::move(path)), owner_(owner) {
        if (owner_) std::filesystem::create_directories(path_);
    }
    ~Home() {
        std::error_code ignored;
        if (owner_) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool owner_;
};

class ProgramMainDeathTest : public ::testing::TestWithParam<SignalAt> {};

TEST_P(ProgramMainDeathTest, AQuitSignalEndsTheProgramWithEveryWindowBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SignalAt at = GetParam();
    // The child runs this body again from the start: the home is handed to it in the environment.
    const std::string variable = at == SignalAt::start ? "SLIVERINE_TEST_HOME_AT_START" : "SLIVERINE_TEST_HOME_SETTLED";
    const char* given = std::getenv(variable.c_str());
    const bool parent = !given;
    const Home home(given ? std::filesystem::path(given)
                          : std::filesystem::temp_directory_path() /
                                ("sliverine-program-main-" + std::to_string(::getpid()) + "-" + variable),
                    parent);
    ::setenv(variable.c_str(), home.path().c_str(), 1);
    if (parent) ASSERT_TRUE(testsupport::storeTutorialCompleted(home.path() / ".config"));
    EXPECT_EXIT(std::exit(programMain({"sliverine", "--no-console"},
                                      [&](const std::vector<std::string>&)
                                          -> std::variant<int, std::unique_ptr<ProgramDesktop>> {
                                          auto desktop = std::make_unique<SignalledDesktop>(home.path(), at);
                                          if (!desktop->load()) return 1;
                                          return std::unique_ptr<ProgramDesktop>(std::move(desktop));
                                      })),
                ::testing::ExitedWithCode(0), "");
    ::unsetenv(variable.c_str());
    platform::Defaults stored(home.path() / ".config" / SLIVERINE_BUNDLE_ID, SLIVERINE_BUNDLE_ID);
    EXPECT_FALSE(stored.objectForKey("unrecovered.v1")) << "no window was left to recover";
    EXPECT_TRUE(stored.objectForKey("tutorial.v1"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramMainDeathTest, ::testing::Values(SignalAt::start, SignalAt::settled));

}  // namespace
}  // namespace sliverine::test
