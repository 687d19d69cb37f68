// Every way a person stops the program (Quit in one of its menus, an interrupt, a
// termination signal, a hang-up) with any of its windows, sheets, alerts, menus or panels open:
// the program closes them while it still runs (a shortcut recording ends as closing the settings
// window ends it), brings back every window it moved and ends with status 0, the tutorial still
// offered when it was open on a first start. The program itself, opened by clicks that its
// console's `controls` and `menu` lines print.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "support/ProgramProcess.hpp"

namespace {

/// A console line, or a click on the line of `what` that the console line `looking` prints.
struct Step {
    std::string looking;
    std::string what;
};

Step line(std::string text) { return {"", std::move(text)}; }
Step clickOn(std::string looking, std::string label) { return {std::move(looking), std::move(label)}; }

/// What is open when the program stops, and how a person opens it.
struct Opened {
    std::string name;
    std::vector<Step> steps;
    /// A console line, and what it prints while it is open.
    std::string look;
    std::string shows;
    /// A first start: the tutorial shows and must still be offered after the stop.
    bool firstStart = false;
};

/// How the program is stopped: a signal, or 0 for Quit in a menu of the program.
struct Stop {
    std::string name;
    int signal = 0;
};

const std::vector<Step> kSettingsWindow{line("reopen"), line("wait 1")};

std::vector<Step> settingsWindowAnd(std::vector<Step> more) {
    std::vector<Step> steps = kSettingsWindow;
    for (auto& step : more) {
        steps.push_back(std::move(step));
        steps.push_back(line("wait 0.5"));
    }
    return steps;
}

const Step kStatusItem = clickOn("menu", "menu-bar item \"Sliverine —");

const std::vector<Opened> kOpened{
    {"SettingsWindow", kSettingsWindow, "windows", "\"Sliverine\" "},
    {"ShortcutRecording",
     settingsWindowAnd({clickOn("controls", "\"Shortcuts\""),
                        clickOn("controls", "Record a shortcut for “Focus window on the left”")}),
     "keys", "no hot key is in force now"},
    {"CustomWidthSheet", settingsWindowAnd({clickOn("controls", "\"Layout\""), clickOn("controls", "Add Custom Width…")}),
     "controls", "text field \"Width in percent\""},
    {"PopUpMenu", settingsWindowAnd({clickOn("controls", "pop-up picker \"Strip layout\"")}), "menu",
     "A strip for each display"},
    {"ColorsPanel", settingsWindowAnd({clickOn("controls", "\"Appearance\""), clickOn("controls", "color well \"Custom color\"")}),
     "windows", "\"Colors\""},
    {"StatusMenu", {kStatusItem}, "menu", "Quit Sliverine"},
    {"MenuBarMenu", settingsWindowAnd({clickOn("menu", "menu-bar menu \"Sliverine\"")}), "menu", "Check for Updates…"},
    {"UpdateAlert", {kStatusItem, clickOn("menu", "Check for Updates…"), line("wait 1")}, "windows",
     "alert \"You're up to date!\""},
    {"AboutPanel", {kStatusItem, clickOn("menu", "About Sliverine…"), line("wait 0.5")}, "windows", "About panel"},
    {"Tutorial", {line("wait 1")}, "windows", "\"Sliverine Tutorial\"", true},
};

const std::vector<Stop> kStops{
    {"QuitInAMenu", 0}, {"Interrupt", SIGINT}, {"Termination", SIGTERM}, {"HangUp", SIGHUP}};

/// Quit in a menu of the program, as a person reaches it: the status item's menu, which whatever
/// else is open may take the first click from, or, while an alert keeps that menu shut, the
/// program's own menu in the menu bar.
bool chooseQuit(testsupport::ProgramProcess& program, const std::string& statusItem) {
    for (int tries = 0; tries < 4; ++tries) {
        const auto said = program.ask("menu");
        if (!said) return false;
        if (const auto quit = testsupport::ProgramProcess::clickIn(*said, "Quit Sliverine")) return program.send(*quit);
        const auto ownMenu = testsupport::ProgramProcess::clickIn(*said, "menu-bar menu \"Sliverine\"");
        program.send(tries > 0 && ownMenu ? *ownMenu : statusItem);
        program.send("wait 0.3");
    }
    return false;
}

void PrintTo(const Opened& opened, std::ostream* out) { *out << opened.name; }
void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

class ProgramStopTest : public ::testing::TestWithParam<std::tuple<Opened, Stop>> {};

TEST_P(ProgramStopTest, ClosesWhatIsOpenBringsEveryWindowBackAndEndsWithStatusZero) {
    const auto& [opened, stop] = GetParam();
    testsupport::ProgramProcess program({SLIVERINE_PROGRAM, "", !opened.firstStart, {}});
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitFor("running the main loop")) << program.output();
    program.send("wait 1.5");
    const auto statusItem = program.clickOf(kStatusItem.looking, kStatusItem.what);
    ASSERT_TRUE(statusItem) << program.output();
    for (const auto& step : opened.steps) {
        if (step.looking.empty()) {
            program.send(step.what);
            continue;
        }
        const auto click = program.clickOf(step.looking, step.what);
        ASSERT_TRUE(click) << "no click for " << step.what << "\n" << program.output();
        program.send(*click);
    }
    const auto shown = program.ask(opened.look);
    ASSERT_TRUE(shown && shown->find(opened.shows) != std::string::npos) << opened.shows << " is not open\n" << program.output();

    if (stop.signal) {
        ::kill(program.pid(), stop.signal);
    } else {
        EXPECT_TRUE(chooseQuit(program, *statusItem)) << "no \"Quit Sliverine\" in a menu\n" << program.output();
    }
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_NE(program.output().find("every window the window manager moved was returned"), std::string::npos) << program.output();
    EXPECT_NE(program.output().find("sliverine: stopped"), std::string::npos) << program.output();

    platform::Defaults stored(program.home() / ".config" / SLIVERINE_BUNDLE_ID, SLIVERINE_BUNDLE_ID);
    EXPECT_EQ(stored.stringForKey("tutorial.v1").value_or("(none)"), opened.firstStart ? "pending" : "completed")
        << "a stop skips nothing";
}

INSTANTIATE_TEST_SUITE_P(StopsWithWindowsOpen, ProgramStopTest, ::testing::Combine(::testing::ValuesIn(kOpened), ::testing::ValuesIn(kStops)),
                         [](const ::testing::TestParamInfo<ProgramStopTest::ParamType>& info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
