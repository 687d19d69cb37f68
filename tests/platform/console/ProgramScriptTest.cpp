// The program itself on the thread engine, driven by a console script or lines on a pipe: it runs
// the lines, quits the way a person would, and leaves its screen images and the stored settings
// behind. The README's examples are read from the README itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/foundation/Defaults.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "program/ProgramLines.hpp"
#include "settings/Bindings.hpp"
#include "support/ProgramSettings.hpp"
#include "support/StripNotation.hpp"

using namespace platform;
using ::testing::HasSubstr;

namespace {

// Runs the built program through the shell and judges it from outside, by its exit status, its
// transcript and the files it leaves. A program test makes a ScratchFolder, writes the input
// there, and hands the folder to runProgram, which returns a Run; framesListed and plain searches
// then read the transcript. The input must be closed before the run, because the shell or the
// program opens it by name. Three tests take their expectations from README.md, so an edit to its
// hot-key table, its "Running" prompts or its "Automation" examples can fail them. A file readFile
// cannot open reads as empty text.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns a fresh folder for one test and removes it with everything in it at the end of the scope.
// Pass it by reference, as runProgram does: a copy would delete the same folder when it goes away.
struct ScratchFolder {
    ScratchFolder() {
        // mkdtemp overwrites the six X characters in place with a unique ending, so the pattern
        // has to be a writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "sliverine-program-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        // With an error code, remove_all reports a failure instead of throwing, which matters in a
        // destructor: an exception leaving it would end the whole test process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// The outcome of one run. The status is the exit code, or -1 when the shell itself did not exit
// normally; the transcript holds standard output and standard error in one text.
struct Run {
    int status = -1;
    std::string transcript;
};

/// Runs the program in the scratch folder (its home, configuration and runtime folder there, so that
/// its command port is its own while other tests run the program too) with `arguments`
/// and standard input from `input`.
Run runProgram(const ScratchFolder& scratch, const std::string& arguments, const std::string& input) {
    const auto output = scratch.path / "output.txt";
    const auto config = scratch.path / "config";
    // The "cd" comes first, so relative names such as "input.txt" or "script.txt" mean files in
    // the scratch folder. The two "env -u" options keep variables of the tester's own shell from
    // reaching the program. A run that hangs is stopped after 120 seconds, and "timeout" then
    // exits with 124, which no test here accepts.
    const std::string command = "cd " + scratch.path.string() + " && env -u SLIVERINE_SCREEN_DIR -u SLIVERINE_SCENE HOME=" +
                                scratch.path.string() + " TMPDIR=" + scratch.path.string() + " XDG_RUNTIME_DIR=" + scratch.path.string() + " XDG_CONFIG_HOME=" +
                                config.string() + " timeout 120 " + SLIVERINE_PROGRAM + " " + arguments + " <" + input + " >" + output.string() + " 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it has to be unpacked before a test
    // can compare it with 0 or 2. The output is read only now, after the shell has finished
    // writing it.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(output)};
}

/// The lines a section of the README shows at the console's prompt.
std::vector<std::string> readmeExamples(const std::string& section) {
    std::ifstream readme(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR).parent_path() / "README.md");
    std::vector<std::string> lines;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        // Only second-level headings switch the section: "### Something" does not start with "##
        // ", so examples below a subheading still belong to the section around it.
        if (line.starts_with("## ")) inSection = line == "## " + section;
        const std::string prompt = "    sliverine> ";
        if (inSection && line.starts_with(prompt)) lines.push_back(line.substr(prompt.size()));
    }
    return lines;
}

/// The frames "windows" printed, by window number, after each time it ran.
std::vector<std::map<std::string, std::string>> framesListed(const std::string& transcript) {
    std::vector<std::map<std::string, std::string>> listings;
    std::istringstream in(transcript);
    // A row such as `  11 "Shopping" 40,60 600x500 on ...` yields the key "11" and the text "40,60
    // 600x500". Frames stay text, since the tests only ask whether two listings are equal.
    static const std::regex window(R"(^  (\d+) ".*" (-?[\d.]+,-?[\d.]+ [\d.]+x[\d.]+) on .*)");
    for (std::string line; std::getline(in, line);) {
        // The echoed command opens a new listing, even if no row follows it. Rows before the first
        // echo are dropped; later ones go to the newest listing, so the number of listings equals
        // the number of times "windows" was echoed.
        if (line == "sliverine> windows") listings.emplace_back();
        std::smatch m;
        if (!listings.empty() && std::regex_match(line, m, window)) listings.back()[m[1]] = m[2];
    }
    return listings;
}

TEST(Readme, ListsEveryDefaultHotKeyWithTheTitleOfItsCommand) {
    std::ifstream readme(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR).parent_path() / "README.md");
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == "| keys | what they do |") inTable = true;
        if (line.empty()) inTable = false;
        // The backquote after the bar keeps out the heading row and the line of dashes below it;
        // an empty line has already ended the table.
        if (inTable && line.starts_with("| `")) rows.push_back(line);
    }
    std::vector<std::string> expected;
    for (const auto& [action, combos] : sliverine::defaultBindings()) {
        if (combos.empty()) continue;
        std::string keys;
        // Several combinations for one action share a row, each in its own backquotes: two of them
        // give "`first`, `second`". The rows are compared as a list, so the README must also keep
        // the order of defaultBindings().
        for (const auto& combo : combos) keys += (keys.empty() ? "`" : ", `") + sliverine::consoleCombination(combo) + "`";
        expected.push_back("| " + keys + " | " + sliverine::title(action) + " |");
    }
    EXPECT_EQ(rows, expected);
}

TEST(ProgramScript, TheReadmeExamplesChangeTheFramesOnTheDefaultScene) {
    const auto examples = readmeExamples("Running");
    ASSERT_GE(examples.size(), 3u) << "the README shows the console's lines";
    ASSERT_EQ(examples.front(), "windows") << "the first steps begin by looking at the tutorial a first start shows";
    ScratchFolder scratch;
    std::ofstream script(scratch.path / "input.txt");
    // The first listing once the window manager has parked what waits beside the display.
    script << "wait 1.5\nwindows\n";
    // Each example is followed by a pause, to let its effect settle, and a listing. Listing 0
    // comes from the line above; the first example is itself "windows" and gives listing 1, and
    // the one after it is listing 2. So example i lies between listings i + 1 and i + 2, and n
    // examples give n + 2 listings.
    for (const auto& line : examples) script << line << "\nwait 1.5\nwindows\n";
    script << "keys\nstrips\n";
    script.close();
    const auto run = runProgram(scratch, "", "input.txt");
    ASSERT_EQ(run.status, 0) << run.transcript;
    const auto listings = framesListed(run.transcript);
    // This count guards the indexing below. It holds only while "windows" occurs once among the
    // examples, at the front; a second one would add a listing and shift every later pair.
    ASSERT_EQ(listings.size(), examples.size() + 2) << run.transcript;
    // A first start: the tutorial takes the keys until the click on "Skip Tutorial".
    const auto skip = std::find_if(examples.begin(), examples.end(), [](const std::string& l) { return l.starts_with("click"); });
    ASSERT_NE(skip, examples.end()) << "the first steps skip the tutorial";
    const auto skipIndex = static_cast<std::size_t>(skip - examples.begin());
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const auto& line = examples[i];
        EXPECT_THAT(run.transcript, HasSubstr("sliverine> " + line)) << "each line is echoed";
        // Looking at the screens, the windows or the menu, a click in the menu bar that opens the
        // program's menu, and the keys the tutorial takes change nothing; every other example moves
        // windows.
        const bool inMenuBar = line.starts_with("click ") && std::stod(line.substr(line.rfind(' '))) < 25;
        if (line.starts_with("screens") || line.starts_with("windows") || line.starts_with("menu") || inMenuBar ||
            i <= skipIndex) {
            EXPECT_EQ(listings[i + 2], listings[i + 1]) << line;
        } else {
            EXPECT_NE(listings[i + 2], listings[i + 1]) << line << "\n" << run.transcript;
        }
        if (line.starts_with("screens")) { EXPECT_THAT(run.transcript, HasSubstr("display-1.png")); }
    }
    // Searches one stretch of the transcript for the tutorial's quoted title. Cutting at the echo
    // of the skipping click separates what was printed before it from what came after.
    const auto tutorialListed = [&](std::size_t from, std::size_t to) {
        return run.transcript.substr(from, to - from).find("\"Sliverine Tutorial\" ") != std::string::npos;
    };
    const auto clicked = run.transcript.find("sliverine> " + *skip);
    EXPECT_TRUE(tutorialListed(0, clicked)) << "the program's own window is listed with its frame";
    EXPECT_FALSE(tutorialListed(clicked, run.transcript.size())) << "Skip closed it";
    EXPECT_THAT(readFile(scratch.path / "config" / SLIVERINE_BUNDLE_ID / "defaults.json"),
                HasSubstr("\"tutorial.v1\": \"skipped\""));

    // The hot keys in force with the titles of their commands, and the strips in the notation.
    EXPECT_THAT(run.transcript, HasSubstr("\nctrl+opt+right        Focus window on the right\n"));
    EXPECT_THAT(run.transcript, HasSubstr("\nctrl+opt+shift+t      Re-tile everything\n"));
    std::smatch m;
    // Captures the rest of the line for the first Space of display 1, which parseStrip then turns
    // back into columns of window numbers. The match refers into the transcript, so that string
    // has to outlive it.
    const std::regex stripLine(R"(\ndisplay 1 "Built-in Display", Space 1 \(shown\): ([^\n]+)\n)");
    ASSERT_TRUE(std::regex_search(run.transcript, m, stripLine)) << run.transcript;
    std::string error;
    const auto strip = sliverine::test::parseStrip(m[1].str(), &error);
    ASSERT_TRUE(strip) << error;
    EXPECT_EQ(strip->columns.size(), 3u) << "the start page, the terminal and the note of the built-in display";
    for (const auto& column : strip->columns)
        for (auto id : column->windows)
            EXPECT_THAT(run.transcript, HasSubstr("\n  " + std::to_string(id) + " \"")) << "each window with its title";
    EXPECT_THAT(run.transcript, HasSubstr("(Terminal)"));
    EXPECT_THAT(run.transcript, HasSubstr("menu-bar item \"Sliverine — Running — 3 windows on 1 display\": click 1492 13"));
    EXPECT_THAT(run.transcript, HasSubstr("    Carousel Mode  ⌃⌥S: click 1374 152"));
    // The script written above ends with "strips" and has no "quit", so the program has to stop
    // because its input ran out.
    EXPECT_THAT(run.transcript, HasSubstr("sliverine: end of the console's input; quitting"));
}

/// One run of the command-line client as the README shows it: the command, what it prints and,
/// when the example echoes it, the exit status.
struct ClientExample {
    std::string command;
    std::vector<std::string> printed;
    std::optional<int> status;
};

// Reads the client examples below "### Automation" in two passes: the first collects each command
// with the indented lines after it, the second splits the echoed exit status from the output.
std::vector<ClientExample> readmeClientExamples() {
    std::ifstream readme(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR).parent_path() / "README.md");
    std::vector<ClientExample> examples;
    bool inSection = false, inBlock = false;
    const std::string prompt = "    $ build/release/src/sliverine --cli ";
    const std::string echo = "; echo $?";
    for (std::string line; std::getline(readme, line);) {
        // Here a heading of any level ends the section, unlike in readmeExamples, because the
        // section is itself a subsection.
        if (line.starts_with("#")) inSection = line == "### Automation";
        if (!inSection) continue;
        if (line.starts_with(prompt)) {
            std::string command = line.substr(prompt.size());
            const bool echoes = command.ends_with(echo);
            if (echoes) command.resize(command.size() - echo.size());
            // The -1 only marks that a status is expected; the number is not known until the
            // example's output has been read. An example without the echo gets no status, and the
            // test then leaves its exit code unchecked.
            examples.push_back({command, {}, echoes ? std::optional<int>(-1) : std::nullopt});
            inBlock = true;
        } else if (inBlock && line.starts_with("    ")) {
            // Any indented line that is not a new prompt counts as output, without its four spaces
            // of indent. A line with less indent, or an empty one, closes the block, so indented
            // text further down is not added to the example.
            examples.back().printed.push_back(line.substr(4));
        } else {
            inBlock = false;
        }
    }
    for (auto& example : examples) {
        if (!example.status || example.printed.empty()) continue;
        // The shell prints the echoed status last. Printed lines "done" and "0" become the output
        // "done" and the status 0.
        example.status = std::stoi(example.printed.back());
        example.printed.pop_back();
    }
    return examples;
}

TEST(ProgramScript, TheReadmesClientExamplesAnswerAsShownOnTheDefaultScene) {
    const auto examples = readmeClientExamples();
    ASSERT_GE(examples.size(), 2u) << "the README shows the command-line client at work";
    ScratchFolder scratch;
    // Someone who has been through the tutorial, as the examples before these.
    ASSERT_TRUE(testsupport::storeTutorialCompleted(scratch.path / "config"));
    std::ofstream script(scratch.path / "input.txt");
    script << "wait 1.5\n";
    for (const auto& example : examples) script << "cli " << example.command << "\n";
    script.close();
    const auto run = runProgram(scratch, "", "input.txt");
    ASSERT_EQ(run.status, 0) << run.transcript;
    std::size_t at = 0;
    for (const auto& example : examples) {
        SCOPED_TRACE(example.command);
        // The search only moves forward, so an example cannot be satisfied by the output of an
        // earlier one, and its lines must appear in the order shown.
        at = run.transcript.find("sliverine> cli " + example.command + "\n", at);
        ASSERT_NE(at, std::string::npos) << run.transcript;
        for (const auto& line : example.printed) {
            // The position stays at the start of the match, not past its end: neighbouring lines
            // share one line break, and skipping it would hide the next line from the search.
            at = run.transcript.find("\n" + line + "\n", at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << run.transcript;
        }
        const auto status = run.transcript.find("cli: exit status ", at);
        ASSERT_NE(status, std::string::npos) << run.transcript;
        if (example.status) {
            // The whole line is cut out and compared, so an expected status of 1 does not pass for
            // 10.
            EXPECT_EQ(run.transcript.substr(status, run.transcript.find('\n', status) - status),
                      "cli: exit status " + std::to_string(*example.status));
        }
        at = status;
    }
}

TEST(ProgramScript, ALineTooLongIsRefusedAndTheNextOneRunsAndTheEndOfInputQuits) {
    ScratchFolder scratch;
    {
        std::ofstream input(scratch.path / "input.txt", std::ios::binary);
        const std::string megabyte(1 << 20, 'x');
        // Writes 32 MiB without a line break, 512 times the limit of 65536 bytes, so the program
        // has to discard most of the line while it looks for its end.
        for (int i = 0; i < 32; ++i) input << megabyte;
        input << "\nwindows\n";
    }
    const auto run = runProgram(scratch, "", "input.txt");
    EXPECT_EQ(run.status, 0) << run.transcript.substr(0, 4000);
    const auto refused = run.transcript.find("error: the line is longer than 65536 bytes, the most the console reads; it was skipped");
    const auto answered = run.transcript.find("\"Web Browser\" (process");
    ASSERT_NE(refused, std::string::npos) << run.transcript.substr(0, 4000);
    ASSERT_NE(answered, std::string::npos) << run.transcript.substr(0, 4000);
    EXPECT_LT(refused, answered);
    EXPECT_LT(run.transcript.size(), 10000u) << "the long line is not echoed whole";
    // The end of input quits as "quit" does: the windows come back and the program says so.
    EXPECT_THAT(run.transcript, HasSubstr("windows are back on screen"));
    EXPECT_THAT(run.transcript, HasSubstr("sliverine: stopped"));

    // /dev/zero never ends and never holds a line break, so the program must give up at the limit.
    // Where an overlong line on standard input is skipped, one in a script refuses the run with
    // status 2.
    const auto endless = runProgram(scratch, "--script /dev/zero", "/dev/null");
    EXPECT_EQ(endless.status, 2);
    EXPECT_THAT(endless.transcript, HasSubstr("line 1 of the script /dev/zero is longer than 65536 bytes"));
}

TEST(ProgramScript, RunsTheLinesQuitsCleanlyAndLeavesScreensAndSettingsIntact) {
    ScratchFolder scratch;
    const auto config = scratch.path / "config";
    const auto settingsFolder = config / SLIVERINE_BUNDLE_ID;
    {
        Defaults stored(settingsFolder, SLIVERINE_BUNDLE_ID);
        ASSERT_EQ(stored.set("innerGap", Value(14.0)), Defaults::WriteResult::ok);
        // The keys go to the window manager, not to the tutorial of a first start.
        ASSERT_EQ(stored.set("tutorial.v1", Value(std::string("completed"))), Defaults::WriteResult::ok);
    }
    const auto screens = scratch.path / "screens";
    {
        std::ofstream script(scratch.path / "script.txt");
        // "bogus line" stands in the middle on purpose: the error has to be reported while the
        // lines after it still run and the exit status stays 0.
        script << "# a person at the desktop\n"
                  "key ctrl+opt+right\n"
                  "key cmd+shift+3\n"
                  "type hello\n"
                  "move 700 400\n"
                  "swipe 3 left 0.3 3\n"
                  "wait 0.2\n"
                  "bogus line\n"
                  "screens " << screens.string() << "\n"
                  "windows\n"
                  "quit\n";
    }
    const auto run = runProgram(scratch, "--script script.txt", "/dev/null");
    const auto& transcript = run.transcript;
    EXPECT_EQ(run.status, 0) << transcript;
    EXPECT_NE(transcript.find("sliverine> key ctrl+opt+right"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("error: \"bogus\" is not understood"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("sliverine: stopped"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("Sliverine Tutorial"), std::string::npos) << "a finished tutorial is not shown again";

    int images = 0;
    // The iterator throws if "screens" never made the folder, which fails the test as well.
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
