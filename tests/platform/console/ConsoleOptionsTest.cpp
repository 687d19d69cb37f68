/*
 * Feeds hand-built argument arrays to the command-line parser, which reads the script file itself,
 * and compares the resulting options or the exact text of each refusal.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/sim/console/ConsoleSession.hpp"

using namespace platform::sim::console;

TEST(ConsoleOptions, ReadTheScriptAndRefuseWhatTheyDoNotKnow) {
    // The process identifier in the name keeps test runs at the same time from sharing a file.
    const auto script = std::filesystem::temp_directory_path() / ("sliverine-options-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "key cmd+a\n\nquit\n";
    std::string error;
    // A named string, because the argument arrays hold its c_str() pointer until the end of the
    // test.
    const std::string path = script.string();
    const char* good[] = {"sliverine", "--script", path.c_str(), "--exit-after-script"};
    const auto options = parseOptions(4, good, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->exitAfterScript);
    // The blank line is kept as an empty entry, but the final newline does not add one.
    EXPECT_EQ(options->scriptLines, (std::vector<std::string>{"key cmd+a", "", "quit"}));
    // Removed now because a case below passes the same path again as a script that cannot be read.
    std::filesystem::remove(script);

    const char* help[] = {"sliverine", "--help"};
    EXPECT_TRUE(parseOptions(2, help, &error)->help);
    const char* quiet[] = {"sliverine", "--no-console"};
    EXPECT_TRUE(parseOptions(2, quiet, &error)->noConsole);

    // A script whose line is longer than the console runs is refused at once, also one that never
    // ends its first line.
    const auto tooLong = std::filesystem::temp_directory_path() / ("sliverine-long-" + std::to_string(getpid()) + ".txt");
    // One byte over the limit, and on the second line, so the message has to count lines from 1.
    std::ofstream(tooLong) << "key cmd+a\n" << std::string(platform::sim::console::Console::kLongestLine + 1, 'x') << "\n";
    const std::string tooLongPath = tooLong.string();

    struct Bad {
        std::vector<const char*> argv;
        std::string error;
    };
    const std::vector<Bad> bad = {
        {{"sliverine", "--scrpit", "a"}, "unknown option \"--scrpit\""},
        {{"sliverine", "--script"}, "--script needs a file"},
        {{"sliverine", "--exit-after-script"}, "--exit-after-script needs --script FILE"},
        {{"sliverine", "--script", path.c_str()}, "the script " + path + " cannot be read"},
        {{"sliverine", "--script", tooLongPath.c_str()},
         "line 2 of the script " + tooLongPath + " is longer than 65536 bytes, the most the console reads"},
        {{"sliverine", "--script", "/dev/zero"}, "line 1 of the script /dev/zero is longer than 65536 bytes, the most the console reads"},
    };
    for (const auto& b : bad) {
        // Emptied so that a message left by the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(parseOptions(static_cast<int>(b.argv.size()), b.argv.data(), &error)) << b.error;
        EXPECT_EQ(error, b.error);
    }
    std::filesystem::remove(tooLong);
}
