// The program itself on the thread engine, driven over pipes as a person's script would drive it: a
// click on another application's window brings it forward, a window dragged by its title bar
// changes places in the strip, the leak checker keeps quiet when nothing leaked, and interrupts
// and terminations end it cleanly however they come: two in a row, a stream of them while it
// stops, or one as soon as it has started. Quit in the status item's menu ends it the same way.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramProcess.hpp"

namespace {

/// One desktop of three applications with a window each, tiled on one display.
constexpr const char* kScene = R"({
  "displays": [ { "name": "Main", "frame": { "x": 0, "y": 0, "width": 1600, "height": 1000 },
                  "spaces": [ { "id": 1 } ], "currentSpace": 1 } ],
  "applications": [
    { "name": "Alpha", "bundleIdentifier": "org.example.Alpha",
      "windows": [ { "title": "A", "frame": { "x": 40, "y": 80, "width": 420, "height": 600 } } ] },
    { "name": "Beta", "bundleIdentifier": "org.example.Beta",
      "windows": [ { "title": "B", "frame": { "x": 500, "y": 80, "width": 420, "height": 600 } } ] },
    { "name": "Gamma", "bundleIdentifier": "org.example.Gamma",
      "windows": [ { "title": "C", "frame": { "x": 960, "y": 80, "width": 420, "height": 600 } } ] }
  ],
  "frontmost": "Alpha"
})";

/// A window as the `windows` line prints it.
struct Listed {
    std::string app;
    bool frontmost = false;
    bool focused = false;
    double x = 0, y = 0, width = 0, height = 0;
};

/// The program over the scene above, as a person who finished the tutorial.
class Program : public testsupport::ProgramProcess {
public:
    explicit Program(std::vector<std::string> environment = {})
        : ProgramProcess({SLIVERINE_PROGRAM, kScene, true,
                          withSuppressions(std::move(environment))}) {}

    /// The windows the `windows` line lists after the lines sent so far have run.
    std::map<std::string, Listed> windows() {
        std::map<std::string, Listed> out;
        const auto said = ask("windows");
        if (!said) return out;
        std::istringstream lines(*said);
        static const std::regex app(R"re(^"([^"]*)" \(process \d+(, frontmost)?)re");
        static const std::regex window(R"re(^\s+\d+ "([^"]*)" (-?[\d.]+),(-?[\d.]+) ([\d.]+)x([\d.]+) .*?( focused)?$)re");
        std::string line, current;
        bool front = false;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (std::regex_search(line, m, app)) {
                current = m[1];
                front = m[2].matched;
            } else if (std::regex_search(line, m, window)) {
                out[m[1]] = {current, front, line.find(" focused") != std::string::npos, std::stod(m[2]), std::stod(m[3]),
                             std::stod(m[4]), std::stod(m[5])};
            }
        }
        return out;
    }

    /// The strip of the first managed display as the `strips` line prints it, window numbers
    /// replaced by titles and without widths or pins: "[A] [B*] [C]".
    std::string strip() {
        const auto said = ask("strips");
        if (!said) return "(no answer)";
        std::istringstream lines(*said);
        static const std::regex member(R"re(^\s+(\d+) "([^"]*)")re");
        std::string line, notation;
        std::vector<std::pair<std::string, std::string>> titles;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (const auto at = line.find("(shown): "); at != std::string::npos && notation.empty())
                notation = line.substr(at + 9);
            else if (!notation.empty() && std::regex_search(line, m, member))
                titles.emplace_back(m[1], m[2]);
        }
        // Widths and pins are not what these checks look at.
        notation = std::regex_replace(notation, std::regex(R"re(@[\d.]+|![LR])re"), "");
        for (const auto& [id, title] : titles)
            notation = std::regex_replace(notation, std::regex("\\b" + id + "\\b"), title);
        return notation;
    }

private:
    static std::vector<std::string> withSuppressions(std::vector<std::string> environment) {
        environment.push_back("LSAN_OPTIONS=suppressions=" SLIVERINE_LSAN_SUPPRESSIONS);
        return environment;
    }
};

std::string point(double x, double y) { return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)); }

TEST(ProgramDesktop, AClickFocusesAnotherApplicationsWindowAndATitleBarDragReordersTheStrip) {
    Program program;
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitFor("running the main loop")) << program.output();
    program.send("wait 1.5");
    auto before = program.windows();
    ASSERT_EQ(before.size(), 3u) << program.output();
    EXPECT_TRUE(before["A"].focused && before["A"].frontmost) << program.output();

    // A click in the middle of Beta's window: Beta comes forward with it as its key window.
    program.send("click " + point(before["B"].x + before["B"].width / 2, before["B"].y + before["B"].height / 2));
    EXPECT_TRUE(program.waitFor("input: delivered to \"Beta\"")) << program.output();
    program.send("wait 1");
    auto clicked = program.windows();
    EXPECT_TRUE(clicked["B"].frontmost && clicked["B"].focused) << program.output();
    EXPECT_FALSE(clicked["A"].frontmost) << program.output();
    EXPECT_EQ(program.strip(), "[A] [B*] [C]") << "the window manager follows the click's focus\n" << program.output();

    // A taken by its title bar and let go with its centre over the right half of C.
    const auto& a = clicked["A"];
    const auto& c = clicked["C"];
    const double shift = c.x + c.width * 0.75 - (a.x + a.width / 2);
    program.send("drag " + point(a.x + a.width / 2, a.y + 10) + " " + point(a.x + a.width / 2 + shift, a.y + 10) + " 20");
    program.send("wait 1.5");
    auto dropped = program.windows();
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [title, w] : dropped) order.emplace_back(w.x, title);
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].second + order[1].second + order[2].second, "BCA") << program.output();
    EXPECT_TRUE(dropped["A"].focused && dropped["A"].frontmost) << program.output();
    EXPECT_EQ(program.strip(), "[B] [C] [A*]") << program.output();

    // Pictures of the screens load the fonts, whose lifetime allocations the leak checker of a
    // sanitized build is told to pass over: it says nothing of them when nothing leaked.
    program.send("screens " + program.home().string() + "/screens");
    program.send("quit");
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_NE(program.output().find("display-1.png"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("Suppressions used"), std::string::npos) << program.output();
}

TEST(ProgramDesktop, ScreensWritesIntoAFolderOfTheUsersOwnAndNeverThroughALink) {
    // The temporary folder holds a link where a shared folder for the images could be looked for.
    Program program({"TMPDIR=<home>/tmp"});
    ASSERT_GT(program.pid(), 0);
    const auto home = program.home();
    std::filesystem::create_directories(home / "tmp");
    std::filesystem::create_directories(home / "elsewhere");
    std::filesystem::create_directory_symlink(home / "elsewhere", home / "tmp" / "sliverine-screens");
    ASSERT_TRUE(program.waitFor("running the main loop")) << program.output();

    program.send("screens");
    const auto written = (home / "screens" / "display-1.png").string();
    EXPECT_TRUE(program.waitFor(written)) << "the image is in the runtime folder's own folder\n" << program.output();
    const auto status = std::filesystem::symlink_status(home / "screens");
    EXPECT_EQ(status.type(), std::filesystem::file_type::directory);
    EXPECT_EQ(status.permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    // Someone replaces that folder with a link: nothing is written through it.
    std::filesystem::remove_all(home / "screens");
    std::filesystem::create_directory_symlink(home / "elsewhere", home / "screens");
    const auto from = program.output().size();
    program.send("screens");
    EXPECT_TRUE(program.waitFor("is a symbolic link", from)) << program.output();
    program.send("quit");
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_TRUE(std::filesystem::is_empty(home / "elsewhere")) << program.output();
}

TEST(ProgramDesktop, SignalsInARowWhileItStopsEndItCleanly) {
    Program program;
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitFor("running the main loop")) << program.output();
    ::kill(program.pid(), SIGINT);
    ::kill(program.pid(), SIGTERM);
    // More of them until the program has gone, down to its very last steps.
    std::atomic<bool> done{false};
    std::thread more([&] {
        const int kinds[] = {SIGINT, SIGTERM, SIGHUP};
        for (int i = 0; !done; ++i) {
            if (::kill(program.pid(), kinds[i % 3]) != 0) break;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // The signals stop before the ended program is reaped, so they never reach another process.
    program.drain();
    done = true;
    more.join();
    const int status = program.wait();
    EXPECT_EQ(status, 0) << program.output();
    // Signals still pending together are taken lowest number first, so the hang-up sent after
    // the first two may be the one that starts the quit: one of them does, and the rest change nothing.
    EXPECT_NE(program.output().find(", quitting\n"), std::string::npos) << program.output();
    EXPECT_NE(program.output().find("while quitting; it changes nothing"), std::string::npos) << program.output();
    EXPECT_NE(program.output().find("sliverine: stopped"), std::string::npos) << program.output();
}

TEST(ProgramDesktop, ASignalAsSoonAsItStartsEndsItCleanly) {
    Program program;
    ASSERT_GT(program.pid(), 0);
    // As soon as its first line has held the signals back, long before it has its handlers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!program.holdsBack(SIGTERM) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(program.holdsBack(SIGTERM));
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_NE(program.output().find("received a termination signal, quitting"), std::string::npos) << program.output();
    EXPECT_NE(program.output().find("sliverine: stopped"), std::string::npos) << program.output();
}

TEST(ProgramDesktop, QuitInTheStatusItemsMenuStopsTheWindowManagerFirst) {
    Program program;
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitFor("running the main loop")) << program.output();
    program.send("wait 1.5");
    const auto open = program.clickOf("menu", "menu-bar item \"Sliverine — Running");
    ASSERT_TRUE(open) << program.output();
    program.send(*open);
    const std::size_t opened = program.output().size();
    const auto quit = program.clickOf("menu", "Quit Sliverine");
    ASSERT_TRUE(quit) << program.output();
    program.send(*quit);
    // A signal while the window manager stops changes nothing: the one stop ends the program.
    ASSERT_TRUE(program.waitFor("input: taken by a panel of Sliverine", opened)) << program.output();
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(), 0) << program.output();
    EXPECT_NE(program.output().find("every window the window manager moved was returned"), std::string::npos) << program.output();
    EXPECT_NE(program.output().find("sliverine: stopped"), std::string::npos) << program.output();
    std::ifstream stored(program.home() / ".config" / "org.sliverine.Sliverine" / "defaults.json");
    const std::string defaults((std::istreambuf_iterator<char>(stored)), {});
    EXPECT_EQ(defaults.find("unrecovered.v1"), std::string::npos) << defaults;
}

}  // namespace

