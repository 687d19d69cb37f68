// The program itself, tried as a new user would from a fresh configuration on the default
// desktop: the settings window opened from the status menu and, from the window alone (clicks,
// keys and the scroll of its form), the dock, the second display and its strip layout,
// workspaces, a width preset, the appearance and dimming turned on; the console's looks show
// each taking effect, and the settings file holds each at the end.
//
// Each click is one the console's own `controls` or `menu` printed just before it: where the
// window lays itself out differently, the step says which place moved instead of clicking blind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "settings/AppSettings.hpp"
#include "support/ProgramRun.hpp"
#include "support/ScratchFolder.hpp"

namespace {

/// One thing a person does: console lines ("> " first) and, between them, what the console
/// must have printed by then, in order.
struct PersonStep {
    std::string what;
    std::vector<std::string> items;
};

int brightness(std::uint32_t argb) { return (((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff)) / 3; }

TEST(ProgramSettingsWindowByHand, ANewUserTurnsOnTheDockDisplaysWorkspacesWidthsAppearanceAndDimming) {
    testsupport::ScratchFolder scratch;
    const std::string shots = (scratch.path() / "shots").string();
    // The default desktop: the built-in display (1512 × 982) and the studio monitor to its right;
    // the settings window opens at 346,136, 820 × 628 points.
    const std::vector<PersonStep> steps{
        {"the tutorial of a first start is skipped",
         {"> wait 2", "> controls", "button \"Skip Tutorial\": click 402 849", "> click 402 849", "> wait 1"}},
        {"the settings window opens from the status menu",
         {"> click 1492 13", "> menu", "Settings…: click 1374 229", "> click 1374 229", "> wait 1",
          "> screens " + shots + "/light"}},
        {"the dock: the strip's windows make room for it",
         {"> controls", "toggle \"Enable Wideloom Dock\" = off: click 1105 284", "> click 1105 284", "> wait 1", "> windows",
          "105 \"Start Page\" 8,45 744x756 on display 1"}},
        {"the studio monitor: one strip runs across both displays",
         {"> controls", "toggle \"Studio Monitor, 2560 × 1440\" = off: click 1105 729", "> click 1105 729", "> wait 1",
          "> strips", "display 1 \"Built-in Display\", Space 1 + display 2 \"Studio Monitor\", Space 1 (shown): "}},
        {"a strip for each display, from the strip layout's pop-up below the fold",
         {"> key pagedown", "> controls", "pop-up picker \"Strip layout\" = One strip across displays: click 1026 266",
          "> click 1026 266", "> menu", "A strip for each display: click 1031 288", "> click 1031 288", "> wait 1",
          "> strips", "display 1 \"Built-in Display\", Space 1 (shown): [104*] [108] [110]",
          "display 2 \"Studio Monitor\", Space 1 (shown): [105*] [106] [107] [114] [113]"}},
        {"workspaces: the status item names the current one",
         {"> controls", "toggle \"Use Sliverine workspaces\" = off: click 1105 430", "> click 1105 430", "> wait 1",
          "> menu", "menu-bar item \"Workspace 1 — Running — 8 windows on 2 displays\""}},
        {"a width preset: the width key reaches it",
         {"> key home", "> click 608 194", "> wait 0.5", "> controls", "button \"100% width\": click 1004 683",
          "> click 1004 683", "> keys", "ctrl+opt+r            Cycle preset widths", "> click 100 400", "> key ctrl+opt+r",
          "> key ctrl+opt+r", "> key ctrl+opt+r", "> wait 1", "> strips", "[104*]@1 [108] [110]"}},
        {"the dark appearance, from the settings window opened again by the status menu",
         {"> click 1486 13", "> menu", "Settings…: click 1374 273", "> click 1374 273", "> wait 0.5", "> click 824 194", "> wait 0.5", "> controls",
          "segmented picker \"Appearance\" = System: \"System\" click 986 271, \"Light\" click 1047 271, \"Dark\" click 1099 271",
          "> click 1099 271", "> wait 0.5", "> screens " + shots + "/dark"}},
        {"dimming, at the end of the tab",
         {"> key pagedown", "> controls", "toggle \"Dim windows behind the focused one\" = off: click 1105 508",
          "> click 1105 508", "> wait 1", "> controls", "toggle \"Dim windows behind the focused one\" = on",
          "> click 2112 -58", "> wait 1", "> screens " + shots + "/dimmed", "> quit"}},
    };
    std::string script;
    for (const auto& step : steps)
        for (const auto& item : step.items)
            if (item.starts_with("> ")) script += item.substr(2) + "\n";
    const auto run = testsupport::runProgramScript(SLIVERINE_PROGRAM, scratch.path(), script);
    const auto& transcript = run.transcript;
    ASSERT_TRUE(run.exited) << transcript;
    EXPECT_EQ(run.status, 0) << transcript;
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << transcript;

    std::size_t at = 0;
    for (const auto& step : steps) {
        for (const auto& item : step.items) {
            const std::string wanted = item.starts_with("> ") ? "sliverine> " + item.substr(2) : item;
            const auto found = transcript.find(wanted, at);
            ASSERT_NE(found, std::string::npos) << step.what << ": not printed in its place: " << wanted << "\n"
                                                << transcript.substr(at);
            at = found + wanted.size();
        }
    }

    // What the screens showed: the settings window's title bar light, then dark; once a window of
    // the studio monitor's strip is clicked, the terminal window beside it darkened.
    const auto light = platform::readPngPixels(shots + "/light/display-1.png");
    const auto dark = platform::readPngPixels(shots + "/dark/display-1.png");
    const auto undimmed = platform::readPngPixels(shots + "/dark/display-2.png");
    const auto dimmed = platform::readPngPixels(shots + "/dimmed/display-2.png");
    ASSERT_TRUE(light && dark && undimmed && dimmed) << transcript;
    EXPECT_GT(brightness(light->at(1000, 150)), 0xc0) << std::hex << light->at(1000, 150);
    EXPECT_LT(brightness(dark->at(1000, 150)), 0x60) << std::hex << dark->at(1000, 150);
    const int before = brightness(undimmed->at(1800, 400)), after = brightness(dimmed->at(1800, 400));
    EXPECT_LT(after, before * 0.8) << std::hex << undimmed->at(1800, 400) << " then " << dimmed->at(1800, 400);

    // The settings file holds every choice.
    auto db = std::make_shared<platform::Defaults>(scratch.path() / "config" / "org.sliverine.Sliverine", "org.sliverine.Sliverine");
    sliverine::AppSettings stored(db, std::nullopt);
    EXPECT_TRUE(stored.wideloomDock.get().enabled);
    EXPECT_EQ(stored.managedDisplayIDs.get().size(), 2u);
    EXPECT_EQ(stored.displayStripLayout.get(), sliverine::DisplayStripLayout::perDisplay);
    EXPECT_TRUE(stored.workspacesEnabled.get());
    const auto presets = stored.widthPresets.get();
    EXPECT_NE(std::find(presets.begin(), presets.end(), 1.0), presets.end());
    EXPECT_EQ(stored.appearance.get(), sliverine::AppAppearance::dark);
    EXPECT_TRUE(stored.dimInactive.get());
}

}  // namespace
