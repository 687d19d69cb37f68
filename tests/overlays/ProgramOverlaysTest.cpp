// The program itself, tried as a new user would: the minimap key and the width key put their
// overlays on the screen images, where their pixels are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "overlays/MinimapView.hpp"
#include "overlays/WidthHUDView.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "support/ProgramRun.hpp"
#include "support/ProgramSettings.hpp"
#include "support/ScratchFolder.hpp"

namespace {

using sliverine::MinimapView;
using sliverine::WidthHUDView;

/// The dark grey of the overlays' heads-up material over whatever lies behind it: neither the
/// light windows nor the coloured desktop.
bool isHeadsUpMaterial(std::uint32_t argb) {
    const int r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    return std::max({r, g, b}) < 0x60 && std::max({r, g, b}) - std::min({r, g, b}) < 0x18;
}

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
    const auto first = platform::readPngPixels(before / "display-1.png");
    const auto second = platform::readPngPixels(after / "display-1.png");
    ASSERT_TRUE(first) << transcript;
    ASSERT_TRUE(second) << transcript;

    // The built-in display of the default scene: 1512 × 982 points, a 37-point menu bar and the
    // system's dock 70 points high at the bottom. Both overlays are centred on what lies between.
    const double bottom = 982 - 70, top = 37, middle = 1512 / 2.0;
    // The minimap stands 40 points above that bottom edge; its padding is heads-up material.
    const int minimapX = static_cast<int>(middle), minimapY = static_cast<int>(bottom - 40 - MinimapView::kPadding / 2);
    // The width indicator is a square, a quarter of the free height above the bottom edge.
    const double side = WidthHUDView::kSide;
    const double hudBottom = std::round(bottom - (bottom - top - side) * 0.25);
    const int hudX = static_cast<int>(std::round(middle - side / 2) + 6), hudY = static_cast<int>(hudBottom - side / 2);
    for (const auto& [name, x, y] : {std::tuple{"minimap", minimapX, minimapY}, std::tuple{"width indicator", hudX, hudY}}) {
        EXPECT_FALSE(isHeadsUpMaterial(first->at(x, y))) << name << " is not on the first picture";
        EXPECT_TRUE(isHeadsUpMaterial(second->at(x, y))) << name << " is on the second picture: " << std::hex << second->at(x, y);
    }
}

}  // namespace
