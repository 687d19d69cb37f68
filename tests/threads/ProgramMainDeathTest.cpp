// The program's body on real threads, in a child process of its own: a quit signal right at the
// start, or once the window manager has parked windows of the scene (and one application is
// slow to answer) a signal or Quit in the status item's menu (chosen by pointer input from a
// thread of its own, as a person would), with or without a second signal while the windows come
// back, ends it with status 0 only once every window is back on screen, so the stop leaves none
// to recover.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/ProgramMain.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/DesktopPlaces.hpp"
#include "support/ProgramSettings.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine::test {
namespace {

/// How a run ends.
struct Ending {
    std::string name;
    /// The first signal comes as soon as the program has its handlers; otherwise once windows wait parked.
    bool atStart = false;
    /// The signal that quits; 0: Quit in the status item's menu.
    int signal = 0;
    /// A signal sent while the window manager stops (0: none).
    int second = 0;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

/// The child's verdict on what it saw: it ends the child with status 3 and says why.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

/// The default scene on real threads under a home of the test's, ended as the case says.
class EndedDesktop final : public ProgramDesktop {
public:
    EndedDesktop(const std::filesystem::path& home, Ending ending) : ending_(std::move(ending)), world_(options(home)) {}
    ~EndedDesktop() override {
        if (clicker_.joinable()) clicker_.join();
    }
    bool load() { return world_.loadScene(platform::sim::defaultScenePath(), nullptr); }

    void announce() override {
        // Windows the scene has minimized stay so; every other one must end on screen.
        for (const auto& w : world_.desktop().windows())
            if (w.minimized) minimizedAtStart_.insert(w.number);
        if (ending_.atStart) ::kill(::getpid(), ending_.signal);
    }

    void managerSettled(const std::weak_ptr<WindowManager>& manager) override {
        if (!ending_.atStart) whenParked(manager, 20.0);
    }

    void loopEnded() override {
        if (clicker_.joinable()) clicker_.join();
        if (!clickerProblem_.empty()) fail(clickerProblem_);
        if (!parked_ && !ending_.atStart) fail("no window was parked before quitting");
        if (ending_.second && !secondSent_) fail("the second signal came after the stop");
        const auto displays = world_.desktop().displays();
        for (const auto& w : world_.desktop().windows()) {
            const auto place = platform::sim::console::framePlace(displays, w.frame);
            if ((w.minimized && !minimizedAtStart_.contains(w.number)) || !place.display || place.parked)
                fail("window " + std::to_string(w.number) + " is not back on screen");
        }
    }

private:
    static platform::sim::World::Options options(const std::filesystem::path& home) {
        auto o = platform::sim::World::Options::threaded();
        o.home = home;
        return o;
    }

    /// The application of a window parked beside its display, if any.
    std::optional<platform::sim::Pid> parkedOwner() {
        const auto displays = world_.desktop().displays();
        for (const auto& w : world_.desktop().windows())
            if (platform::sim::console::framePlace(displays, w.frame).parked) return w.pid;
        return std::nullopt;
    }

    // Quits once the applications report a window parked beside its display.
    void whenParked(std::weak_ptr<WindowManager> manager, double limit) {
        const auto owner = parkedOwner();
        parked_ = owner.has_value();
        if (!parked_ && limit > 0) {
            platform::mainQueue()->asyncAfter(0.05, [this, manager, limit] { whenParked(manager, limit - 0.05); });
            return;
        }
        // The parked window's application is busy for a second: the program must wait for it.
        if (const auto m = manager.lock(); m && owner)
            m->mover->runOnAppQueue(*owner, [] { platform::chargeCurrentQueue(1.0); });
        if (ending_.second) sendSecondWhenStopping(manager);
        if (ending_.signal) ::kill(::getpid(), ending_.signal);
        else chooseQuitFromAThread();
    }

    void sendSecondWhenStopping(std::weak_ptr<WindowManager> manager) {
        const auto m = manager.lock();
        if (m && !m->isRunning) {
            secondSent_ = true;
            ::kill(::getpid(), ending_.second);
            return;
        }
        if (m) platform::mainQueue()->asyncAfter(0.02, [this, manager] { sendSecondWhenStopping(manager); });
    }

    // A person's pointer: a click on the item in the menu bar, then one on "Quit Sliverine" in the
    // menu that opened. Only the menu's rows are read on the main queue.
    void chooseQuitFromAThread() {
        const auto items = platform::StatusBar::system().items();
        if (items.empty()) fail("no item in the menu bar");
        clicker_ = std::thread([this, item = items.front()->frameOnScreen().center()] {
            auto& input = world_.input();
            input.click(item);
            auto row = std::make_shared<std::promise<std::optional<platform::Point>>>();
            auto found = row->get_future();
            input.whenDelivered(input.sentEvents(), [row] {
                std::optional<platform::Point> at;
                if (const auto menu = platform::Menu::openMenu())
                    for (const auto& [entry, frame] : menu->itemRows())
                        if (entry->displayedTitle() == "Quit Sliverine") at = frame.center();
                row->set_value(at);
            });
            const auto at = found.wait_for(std::chrono::seconds(60)) == std::future_status::ready
                                ? found.get()
                                : std::nullopt;
            if (at) return input.click(*at);
            // Without the item the program would run on: it is ended the other way, and fails.
            clickerProblem_ = "the status item's menu has no \"Quit Sliverine\"";
            ::kill(::getpid(), SIGTERM);
        });
    }

    Ending ending_;
    platform::sim::World world_;
    std::set<platform::sim::WindowNumber> minimizedAtStart_;
    bool parked_ = false;
    bool secondSent_ = false;
    std::thread clicker_;
    std::string clickerProblem_;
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

class ProgramMainDeathTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ProgramMainDeathTest, EndsWithStatusZeroOnceEveryWindowIsBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Ending& ending = GetParam();
    // The child runs this body again from the start: the home is handed to it in the environment.
    const std::string variable = "SLIVERINE_TEST_HOME_" + ending.name;
    const char* given = std::getenv(variable.c_str());
    const bool parent = !given;
    const Home home(given ? std::filesystem::path(given)
                          : std::filesystem::temp_directory_path() /
                                ("sliverine-program-main-" + std::to_string(::getpid()) + "-" + ending.name),
                    parent);
    ::setenv(variable.c_str(), home.path().c_str(), 1);
    if (parent) { ASSERT_TRUE(testsupport::storeTutorialCompleted(home.path() / ".config")); }
    EXPECT_EXIT(std::exit(programMain({"sliverine", "--no-console"},
                                      [&](const std::vector<std::string>&)
                                          -> std::variant<int, std::unique_ptr<ProgramDesktop>> {
                                          auto desktop = std::make_unique<EndedDesktop>(home.path(), ending);
                                          if (!desktop->load()) return 1;
                                          return std::unique_ptr<ProgramDesktop>(std::move(desktop));
                                      })),
                ::testing::ExitedWithCode(0), "");
    ::unsetenv(variable.c_str());
    platform::Defaults stored(home.path() / ".config" / SLIVERINE_BUNDLE_ID, SLIVERINE_BUNDLE_ID);
    EXPECT_FALSE(stored.objectForKey("unrecovered.v1")) << "no window was left to recover";
    EXPECT_TRUE(stored.objectForKey("tutorial.v1"));
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramMainDeathTest,
                         ::testing::Values(Ending{"TerminationAtStart", true, SIGTERM, 0},
                                           Ending{"Interrupt", false, SIGINT, 0},
                                           Ending{"HangUp", false, SIGHUP, 0},
                                           Ending{"HangUpThenTermination", false, SIGHUP, SIGTERM},
                                           Ending{"QuitInTheStatusMenu", false, 0, 0},
                                           Ending{"QuitInTheStatusMenuThenInterrupt", false, 0, SIGINT}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

}  // namespace
}  // namespace sliverine::test
