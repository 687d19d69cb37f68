#include <gtest/gtest.h>

#include <fstream>

#include "platform/sim/console/ConsoleSession.hpp"

using namespace platform::sim::console;

TEST(ConsoleOptions, ReadTheScriptAndRefuseWhatTheyDoNotKnow) {
    const auto script = std::filesystem::temp_directory_path() / ("sliverine-options-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "key cmd+a\n\nquit\n";
    std::string error;
    const std::string path = script.string();
    const char* good[] = {"sliverine", "--script", path.c_str(), "--exit-after-script"};
    const auto options = parseOptions(4, good, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->exitAfterScript);
    EXPECT_EQ(options->scriptLines, (std::vector<std::string>{"key cmd+a", "", "quit"}));
    std::filesystem::remove(script);

    const char* help[] = {"sliverine", "--help"};
    EXPECT_TRUE(parseOptions(2, help, &error)->help);

    struct Bad {
        std::vector<const char*> argv;
        std::string error;
    };
    const std::vector<Bad> bad = {
        {{"sliverine", "--scrpit", "a"}, "unknown option \"--scrpit\""},
        {{"sliverine", "--script"}, "--script needs a file"},
        {{"sliverine", "--exit-after-script"}, "--exit-after-script needs --script FILE"},
        {{"sliverine", "--script", path.c_str()}, "the script " + path + " cannot be read"},
    };
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(parseOptions(static_cast<int>(b.argv.size()), b.argv.data(), &error)) << b.error;
        EXPECT_EQ(error, b.error);
    }
}
