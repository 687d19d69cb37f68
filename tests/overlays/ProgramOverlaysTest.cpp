// The program itself, tried as a new user would: the minimap key and the width key put their
// overlays on the screen images.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/ProgramSettings.hpp"
#include "support/ScratchFolder.hpp"

namespace {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProgramOverlays, TheMinimapAndWidthKeysShowTheirOverlays) {
    testsupport::ScratchFolder scratch;
    // A person who has used the program before: no tutorial takes the keys or covers the pictures.
    ASSERT_TRUE(testsupport::storeTutorialCompleted(scratch.path() / "config"));
    const auto before = scratch.path() / "before";
    const auto after = scratch.path() / "after";
    {
        std::ofstream script(scratch.path() / "script.txt");
        script << "wait 2\n"
                  "activate Notes\n"
                  "wait 1\n"
                  "move 700 400\n"
                  "wait 1\n"
                  "screens " << before.string() << "\n"
                  "key ctrl+opt+m\n"
                  "wait 0.3\n"
                  "key ctrl+opt+r\n"
                  "wait 0.3\n"
                  "screens " << after.string() << "\n"
                  "quit\n";
    }
    const auto output = scratch.path() / "output.txt";
    const std::string command = "cd " + scratch.path().string() + " && env -u SLIVERINE_SCREEN_DIR -u SLIVERINE_SCENE HOME=" +
                                scratch.path().string() + " XDG_CONFIG_HOME=" + (scratch.path() / "config").string() +
                                " timeout 120 " + SLIVERINE_PROGRAM + " --script script.txt </dev/null >" + output.string() + " 2>&1";
    const int status = std::system(command.c_str());
    const auto transcript = fileText(output);
    ASSERT_TRUE(WIFEXITED(status)) << transcript;
    EXPECT_EQ(WEXITSTATUS(status), 0) << transcript;
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << transcript;
    const auto first = fileText(before / "display-1.png");
    const auto second = fileText(after / "display-1.png");
    ASSERT_FALSE(first.empty()) << transcript;
    ASSERT_FALSE(second.empty()) << transcript;
    EXPECT_NE(first, second) << "the minimap, the width indicator and the arrows are on the second picture";
}

}  // namespace
