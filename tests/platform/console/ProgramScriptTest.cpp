// The program itself on the thread engine, driven by a console script: it runs the lines, quits
// the way a person would, and leaves its screen images and the stored settings behind.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/Defaults.hpp"
#include "platform/graphics/BitmapContext.hpp"

using namespace platform;

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sliverine-program-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

TEST(ProgramScript, RunsTheLinesQuitsCleanlyAndLeavesScreensAndSettingsIntact) {
    ScratchFolder scratch;
    const auto config = scratch.path / "config";
    const auto settingsFolder = config / SLIVERINE_BUNDLE_ID;
    {
        Defaults stored(settingsFolder, SLIVERINE_BUNDLE_ID);
        ASSERT_EQ(stored.set("innerGap", Value(14.0)), Defaults::WriteResult::ok);
    }
    const auto screens = scratch.path / "screens";
    {
        std::ofstream script(scratch.path / "script.txt");
        script << "# a person at the desktop\n"
                  "key ctrl+opt+right\n"
                  "key cmd+shift+3\n"
                  "type hello\n"
                  "move 700 400\n"
                  "swipe 3 left 0.3 3\n"
                  "wait 0.2\n"
                  "bogus line\n"
                  "screens " << screens.string() << "\n"
                  "quit\n";
    }
    const auto output = scratch.path / "output.txt";
    const std::string command = "cd " + scratch.path.string() + " && env -u SLIVERINE_SCREEN_DIR -u SLIVERINE_SCENE HOME=" +
                                scratch.path.string() + " XDG_CONFIG_HOME=" + config.string() + " timeout 120 " +
                                SLIVERINE_PROGRAM + " --script script.txt </dev/null >" + output.string() + " 2>&1";
    const int status = std::system(command.c_str());
    const auto transcript = readFile(output);
    ASSERT_TRUE(WIFEXITED(status)) << transcript;
    EXPECT_EQ(WEXITSTATUS(status), 0) << transcript;
    EXPECT_NE(transcript.find("sliverine> key ctrl+opt+right"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("error: \"bogus\" is not understood"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("sliverine: stopped"), std::string::npos) << transcript;

    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(screens)) {
        const auto png = summarizePng(entry.path());
        ASSERT_TRUE(png) << entry.path();
        EXPECT_GT(png->distinctColors, 8) << entry.path() << " is blank";
        EXPECT_NE(transcript.find(entry.path().string()), std::string::npos) << "the path is printed";
        ++images;
    }
    EXPECT_EQ(images, 2) << "one image per display of the default scene";

    Defaults stored(settingsFolder, SLIVERINE_BUNDLE_ID);
    EXPECT_EQ(stored.doubleForKey("innerGap"), 14.0);
    for (const auto& entry : std::filesystem::directory_iterator(settingsFolder))
        EXPECT_EQ(entry.path().filename(), "defaults.json") << "nothing was moved aside or left half-written";
}

}  // namespace
