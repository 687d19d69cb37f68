// The console's line reader on its own thread, handing lines from a script and a pipe to the
// console on the main loop of the thread engine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/LineReader.hpp"

using namespace platform;
using namespace platform::sim::console;
using ::testing::Contains;

namespace {

// Feeds command lines from a script and a pipe through a LineReader to a Console in a threaded
// world, then checks the pointer position, the printed lines and the number of quits. A test
// builds the world and console first, then the reader, and then runs the engine for a bounded
// time. The quit callback stops that engine, so a run ends when input does and the time limit
// matters only on failure. The splitting of text into lines is also checked alone, without
// threads.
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
    // Returns a copy made under the lock, so a test can search it and keep iterators while print
    // may still append.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        return printed;
    }
    // Declared before console: it must exist when the constructor body creates the console, and it
    // is destroyed after that reference is released.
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
    // The reader sees the end of input only once this end is closed. The -1 keeps the destructor
    // from closing the same number twice, which could by then belong to another descriptor.
    void closeWriting() {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(ConsoleReader, RunsTheScriptThenThePipeInOrderEchoedAndQuitsAtTheEndOfInput) {
    ConsoleOnThreads c;
    Pipe input;
    input.write("wait 0.1\nmove 5 6\nmvoe 1 1\nmove 7 8");  // the last line has no line break
    input.closeWriting();
    LineReader::Options options;
    options.script = {"move 3 4"};
    options.input = input.fds[0];
    LineReader reader(c.console, options);
    c.world.threadEngine()->runFor(10);
    // (7, 8) comes from the last line, so the misspelt line did not stop the ones after it and the
    // missing line break did not lose it.
    EXPECT_EQ(c.world.input().pointerLocation(), Point(7, 8));
    const auto lines = c.lines();
    EXPECT_THAT(lines, Contains("sliverine> move 3 4")) << "script lines are echoed";
    const auto typo = std::find(lines.begin(), lines.end(), "sliverine> mvoe 1 1");
    ASSERT_NE(typo, lines.end()) << "lines from a pipe are echoed";
    ASSERT_NE(typo + 1, lines.end());
    EXPECT_THAT(typo[1], ::testing::HasSubstr("error: \"mvoe\" is not understood")) << "each answer follows its line";
    EXPECT_EQ(c.quits, 1) << "the end of input quits once the lines before it have run";
}

TEST(ConsoleReader, ALongLineIsReadPastAndRefusedAndTheNextLineRuns) {
    ConsoleOnThreads c;
    Pipe input;
    LineReader::Options options;
    options.input = input.fds[0];
    LineReader reader(c.console, options);
    // The pipe holds less than the line: the reader takes it in chunks while it is written.
    std::thread writer([&input] {
        // 32 chunks of 1,048,576 bytes make one line of 33,554,432 bytes, far over the limit of
        // 65536.
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 32; ++i) input.write(chunk);
        input.write("\nmove 9 9\n");
        input.closeWriting();
    });
    c.world.threadEngine()->runFor(10);
    // The writer uses the pipe by reference, so it must end before the pipe is destroyed.
    writer.join();
    EXPECT_EQ(c.world.input().pointerLocation(), Point(9, 9));
    EXPECT_THAT(c.lines(), Contains("error: the line is longer than 65536 bytes, the most the console reads; it was skipped"));
    EXPECT_EQ(c.quits, 1);
}

TEST(LineSplitter, KeepsOfALongLineOneByteMoreThanTheConsoleRuns) {
    LineSplitter splitter;
    std::vector<std::size_t> sizes;
    const auto collect = [&sizes](std::string line) {
        sizes.push_back(line.size());
        return true;
    };
    EXPECT_TRUE(splitter.add("ab\ncd", collect));
    EXPECT_EQ(splitter.pending(), "cd");
    const std::string chunk(40000, 'x');
    // With "cd" pending this adds up to 120002 bytes, but only the limit plus one is kept: enough
    // to tell a line that is too long from one exactly at the limit.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(splitter.add(chunk, collect));
    EXPECT_TRUE(splitter.pendingTooLong());
    EXPECT_EQ(splitter.pending().size(), Console::kLongestLine + 1);
    // The first break ends the long line, the second gives an empty line, and "z" gives size 1.
    EXPECT_TRUE(splitter.add("\n\nz\n", collect));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, Console::kLongestLine + 1, 0, 1}));
    EXPECT_FALSE(splitter.add("a\nb\n", [](std::string) { return false; })) << "a line handler may stop the splitting";
    EXPECT_EQ(splitter.pending(), "") << "the second line is left unread";
}

TEST(ConsoleReader, QuitsAfterTheScriptWhenAskedAndStopsPromptlyInTheMiddleOfALine) {
    {
        ConsoleOnThreads c;
        LineReader::Options options;
        options.script = {"move 2 2"};
        options.exitAfterScript = true;
        // With no descriptor to read, the quit can come only from exitAfterScript.
        options.input = -1;
        LineReader reader(c.console, options);
        c.world.threadEngine()->runFor(10);
        EXPECT_EQ(c.quits, 1);
        EXPECT_EQ(c.world.input().pointerLocation(), Point(2, 2));
    }
    ConsoleOnThreads c;
    Pipe input;
    // The writing end stays open, so no end of input can end this wait early.
    input.write("wait 600\n");
    LineReader::Options options;
    options.input = input.fds[0];
    const auto started = std::chrono::steady_clock::now();
    {
        // The inner scope destroys the reader during the 600 second wait, so the time measured
        // below includes stopping it.
        LineReader reader(c.console, options);
        c.world.threadEngine()->runFor(0.2);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "stopping does not wait for the line";
}

}  // namespace
