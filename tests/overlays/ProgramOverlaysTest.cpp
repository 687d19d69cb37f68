// The program itself, tried as a new user would: the minimap key and the width key put their
// overlays on the screen images.

#include <gtest/gtest.h>

#include "support/ProgramRun.hpp"
#include "support/ProgramSettings.hpp"
#include "support/ScratchFolder.hpp"

namespace {

using testsupport::fileText;

TEST(ProgramOverlays, TheMinimapAndWidthKeysShowTheirOverlays) {
    testsupport::ScratchFolder scratch;
    // A person who has used the program before: no tutorial takes the keys or covers the pictures.
    ASSERT_TRUE(testsupport::storeTutorialCompleted(scratch.path() / "config"));
    const auto before = scratch.path() / "before";
    const auto after = scratch.path() / "after";
    const auto run = testsupport::runProgramScript(SLIVERINE_PROGRAM, scratch.path(),
                                                   "wait 2\n"
                                                   "activate Notes\n"
                                                   "wait 1\n"
                                                   "move 700 400\n"
                                                   "wait 1\n"
                                                   "screens " + before.string() + "\n"
                                                   "key ctrl+opt+m\n"
                                                   "wait 0.3\n"
                                                   "key ctrl+opt+r\n"
                                                   "wait 0.3\n"
                                                   "screens " + after.string() + "\n"
                                                   "quit\n");
    const auto& transcript = run.transcript;
    ASSERT_TRUE(run.exited) << transcript;
    EXPECT_EQ(run.status, 0) << transcript;
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << transcript;
    const auto first = fileText(before / "display-1.png");
    const auto second = fileText(after / "display-1.png");
    ASSERT_FALSE(first.empty()) << transcript;
    ASSERT_FALSE(second.empty()) << transcript;
    EXPECT_NE(first, second) << "the minimap, the width indicator and the arrows are on the second picture";
}

}  // namespace
