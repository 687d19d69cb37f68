// The program itself, tried as a new user would: with the dock switched on in the settings, the
// pointer moves to a dock icon and clicks it, scrolls over the dock, and pictures the screens.

#include <gtest/gtest.h>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "settings/WideloomDockSettings.hpp"
#include "support/ProgramRun.hpp"
#include "support/ProgramSettings.hpp"
#include "support/ScratchFolder.hpp"

namespace {

using testsupport::fileText;

TEST(ProgramDock, AClickOnADockIconFocusesItsWindow) {
    testsupport::ScratchFolder scratch;
    {
        platform::Defaults db(scratch.path() / "config" / "org.sliverine.Sliverine", "org.sliverine.Sliverine");
        sliverine::WideloomDockSettings dock;
        dock.enabled = true;
        db.set("wideloomDock.v1", platform::bytesOf(platform::dumpJson(platform::JsonCodec<sliverine::WideloomDockSettings>::encode(dock))));
        ASSERT_EQ(db.flush(), platform::Defaults::WriteResult::ok);
    }
    ASSERT_TRUE(testsupport::storeTutorialCompleted(scratch.path() / "config"));
    // The default scene's first display is 1512 × 982 with the system's dock (70 pt) at its
    // bottom: the usable area ends at 912, so the panel's icons are centred 7 + 26 pt above it,
    // 45 pt apart, the first 28.5 pt right of the panel's left edge (three icons: 147 pt wide,
    // centred at 756).
    const auto shots = scratch.path() / "shots";
    const auto run = testsupport::runProgramScript(SLIVERINE_PROGRAM, scratch.path(),
                                                   "wait 2\n"
                                                   "strips\n"
                                                   "move 757 879\n"
                                                   "click\n"
                                                   "wait 1\n"
                                                   "strips\n"
                                                   "scroll -40 0 continuous\n"
                                                   "wait 1\n"
                                                   "screens " + shots.string() + "\n"
                                                   "quit\n");
    const auto& transcript = run.transcript;
    ASSERT_TRUE(run.exited) << transcript;
    EXPECT_EQ(run.status, 0) << transcript;
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("[105*] [106] [110]"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("taken by a panel of Sliverine"), std::string::npos) << "the click reached the dock\n" << transcript;
    EXPECT_NE(transcript.find("[105] [106*] [110]"), std::string::npos) << "the second icon's window is focused\n" << transcript;
    EXPECT_FALSE(fileText(shots / "display-1.png").empty()) << transcript;
}

}  // namespace
