// The console's line reader on its own thread, handing lines from a script and a pipe to the
// console on the main loop of the thread engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <mutex>

#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/LineReader.hpp"

using namespace platform;
using namespace platform::sim::console;
using ::testing::Contains;

namespace {

struct ConsoleOnThreads {
    ConsoleOnThreads() {
        Console::Options options;
        options.print = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            printed.emplace_back(line);
        };
        options.quit = [this] {
            ++quits;
            world.threadEngine()->stop();
        };
        console = Console::create(world, options);
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        return printed;
    }
    sim::World world{sim::World::Options::threaded()};
    std::shared_ptr<Console> console;
    std::mutex mutex;
    std::vector<std::string> printed;
    int quits = 0;  // main only
};

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void write(std::string_view text) { EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void closeWriting() {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(ConsoleReader, RunsTheScriptThenThePipeInOrderAndTheEndOfInputDoesNotQuit) {
    ConsoleOnThreads c;
    Pipe input;
    input.write("wait 0.1\nmove 5 6\nmvoe 1 1\nmove 7 8");  // the last line has no line break
    input.closeWriting();
    LineReader::Options options;
    options.script = {"move 3 4"};
    options.input = input.fds[0];
    LineReader reader(c.console, options);
    c.world.threadEngine()->runFor(1.5);
    EXPECT_EQ(c.world.input().pointerLocation(), Point(7, 8));
    EXPECT_THAT(c.lines(), Contains("sliverine> move 3 4")) << "script lines are echoed";
    EXPECT_THAT(c.lines(), Contains(::testing::HasSubstr("error: \"mvoe\" is not understood")));
    EXPECT_EQ(c.quits, 0);
}

TEST(ConsoleReader, QuitsAfterTheScriptWhenAskedAndStopsPromptlyInTheMiddleOfALine) {
    {
        ConsoleOnThreads c;
        LineReader::Options options;
        options.script = {"move 2 2"};
        options.exitAfterScript = true;
        options.input = -1;
        LineReader reader(c.console, options);
        c.world.threadEngine()->runFor(10);
        EXPECT_EQ(c.quits, 1);
        EXPECT_EQ(c.world.input().pointerLocation(), Point(2, 2));
    }
    ConsoleOnThreads c;
    Pipe input;
    input.write("wait 600\n");
    LineReader::Options options;
    options.input = input.fds[0];
    const auto started = std::chrono::steady_clock::now();
    {
        LineReader reader(c.console, options);
        c.world.threadEngine()->runFor(0.2);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "stopping does not wait for the line";
}

}  // namespace
