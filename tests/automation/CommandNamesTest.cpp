// Result codes and messages, command names, URL commands and the command line's words, with no
// world where none is needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "automation/AutomationResult.hpp"
#include "automation/CommandLine.hpp"
#include "automation/CommandNames.hpp"
#include "automation/CommandURL.hpp"
#include "platform/foundation/Localization.hpp"

namespace sliverine {
namespace {

using R = AutomationResult;

// Runs tables of inputs through the result codes, the command name, URL and command line parsers
// and the client's texts, and compares the outcome. The internal command retile is refused by all
// three parsers. Where a command would be sent, a lambda takes the sender's place, so no port or
// world is needed. The tests that change the language change it for the whole process and put
// English back at the end, because other tests here compare English text.
TEST(AutomationResultTest, CodesRoundTripAndUnassignedNumbersHaveNoResult) {
    const std::vector<std::pair<R, int>> codes{{R::completed, 0}, {R::invalidCommand, 2}, {R::noChange, 3},
                                               {R::accessibilityRequired, 5}, {R::paused, 6}, {R::practicing, 7},
                                               {R::unavailable, 8}, {R::busy, 9}, {R::unconfirmed, 10},
                                               {R::linksDisabled, 11}};
    for (const auto& [result, number] : codes) {
        EXPECT_EQ(code(result), number);
        EXPECT_EQ(resultFromCode(number), result) << number;
    }
    // 1 and 4 are gaps in the numbering and 12 is one past its end. 256 would turn into 0,
    // completed, if the number were cut to a byte, so the lookup must see the whole int.
    for (const int number : {1, 4, 12, -1, 255, 256})
        EXPECT_EQ(resultFromCode(number), std::nullopt) << number;
}

TEST(AutomationResultTest, MessagesAreLookedUpInTheCurrentLanguage) {
    EXPECT_EQ(message(R::completed), "Sliverine confirmed the window operation.");
    EXPECT_EQ(message(R::unavailable), "Open Sliverine and wait for it to finish starting.");
    EXPECT_EQ(message(R::linksDisabled),
              "Commands from sliverine:// links are turned off. Turn them on in Settings › General › Automation.");
    platform::setLanguage(std::string("de"));
    EXPECT_EQ(message(R::paused), "Sliverine ist angehalten.");
    EXPECT_EQ(message(R::unavailable), "Öffne Sliverine und warte, bis es fertig gestartet ist.");
    platform::setLanguage(std::string("en"));
}

TEST(AutomationResultTest, EveryLanguageNamesTheClientAsItMustBeTyped) {
    // Without "--cli" the executable starts the desktop instead of the client.
    for (const char* language : {"en", "de", "es", "fr", "it", "ja", "ko", "pt", "tr", "zh-Hans"}) {
        platform::setLanguage(std::string(language));
        std::ostringstream help;
        runCommandLine({"help"}, help);
        const std::string refusal = message(R::invalidCommand);
        EXPECT_NE(refusal.find("sliverine --cli list"), std::string::npos) << language << ": " << refusal;
        EXPECT_NE(help.str().find("sliverine --cli list"), std::string::npos) << language << ": " << help.str();
        // Stops at the bracket, so the placeholder word after it is free to differ between
        // languages.
        EXPECT_NE(help.str().find("sliverine --cli <"), std::string::npos) << language << ": " << help.str();
        EXPECT_EQ(refusal.find("sliverine list"), std::string::npos) << language;
    }
    platform::setLanguage(std::string("en"));
}

TEST(CommandNamesTest, OnlyExactPublicNamesOfAtMost64BytesAreCommands) {
    const std::string sixtyFive(65, 'a');
    const std::string sixtyFour(64, 'a');
    // Case, spaces and trailing characters all count. The padded focusLeft is 9 + 56 = 65 bytes,
    // one over the limit, and the padding is not trimmed away to make it match. The literal with
    // the accented letter is split because the f after \xA9 would otherwise be read as another hex
    // digit.
    const std::vector<std::pair<std::string, std::optional<Action>>> cases{
        {"focusLeft", Action::focusLeft},
        {"sendToWorkspace9", Action::sendToWorkspace9},
        {"FocusLeft", std::nullopt},
        {" focusLeft", std::nullopt},
        {"focusLeft/", std::nullopt},
        {"retile", std::nullopt},
        {"togglePause", std::nullopt},
        {"showMinimap", std::nullopt},
        {"toggleFloat", std::nullopt},
        {"toggleCarousel", std::nullopt},
        {sixtyFive, std::nullopt},
        {sixtyFour, std::nullopt},
        {"focusLeft" + std::string(56, ' '), std::nullopt},
        {"focusL\xC3\xA9" "ft", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(parseCommandName(name), expected) << name;
}

TEST(CommandNamesTest, TheListHoldsSixtyFivePublicCommandsInDeclaredOrder) {
    const auto commands = listCommands();
    // Stops the test here on a wrong size, since front and back need a list that is not empty.
    ASSERT_EQ(commands.size(), 65u);
    EXPECT_EQ(commands.front(), Action::focusLeft);
    EXPECT_EQ(commands.back(), Action::sendToWorkspace9);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_FALSE(isInternalCommand(commands[i]));
        // Strictly rising values also rule out a command listed twice.
        if (i > 0) { EXPECT_LT(static_cast<int>(commands[i - 1]), static_cast<int>(commands[i])); }
    }
    EXPECT_TRUE(isInternalCommand(Action::retile));
}

TEST(CommandURLTest, OnlyTheCommandHostWithABareNameIsACommand) {
    // 20 bytes of prefix, 9 of name and 100 of filler make 129, one over the limit.
    const std::string longURL = "sliverine://command/focusLeft" + std::string(100, 'x');
    // Scheme and host ignore case, the name does not. A lone ?, #, @ or : is refused even when the
    // part it introduces or ends is empty. Percent escapes are not decoded into a match:
    // focus%4Ceft would otherwise read focusLeft, and %63ommand would read command.
    const std::vector<std::pair<std::string, std::optional<Action>>> cases{
        {"sliverine://command/focusLeft", Action::focusLeft},
        {"SLIVERINE://COMMAND/moveRight", Action::moveRight},
        {"SliVeRine://Command/switchWorkspace2", Action::switchWorkspace2},
        {"sliverine://command/FocusLeft", std::nullopt},
        {"sliverine://command/focusLeft/", std::nullopt},
        {"sliverine://command/", std::nullopt},
        {"sliverine://command", std::nullopt},
        {"sliverine://command/focusLeft?", std::nullopt},
        {"sliverine://command/focusLeft?x=1", std::nullopt},
        {"sliverine://command/focusLeft#", std::nullopt},
        {"sliverine://command/focusLeft#top", std::nullopt},
        {"sliverine://me@command/focusLeft", std::nullopt},
        {"sliverine://@command/focusLeft", std::nullopt},
        {"sliverine://me:pw@command/focusLeft", std::nullopt},
        {"sliverine://command:80/focusLeft", std::nullopt},
        {"sliverine://command:/focusLeft", std::nullopt},
        {"sliverine://command/focus%4Ceft", std::nullopt},
        {"sliverine://%63ommand/focusLeft", std::nullopt},
        {"sliverine://other/focusLeft", std::nullopt},
        {"sliverines://command/focusLeft", std::nullopt},
        {"sliverine:/command/focusLeft", std::nullopt},
        {"sliverine:command/focusLeft", std::nullopt},
        {"sliverine://command/retile", std::nullopt},
        {"sliverine://command/focus Left", std::nullopt},
        {longURL, std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(parseCommandURL(url), expected) << url;
}

TEST(CommandURLTest, TheLengthLimitIs128BytesOfTheWholeText) {
    // A public name of exactly the length that makes the URL 128 bytes does not exist, so the
    // limit shows on names that are no commands: 128 bytes reach the name lookup, 129 do not.
    const std::string prefix = "sliverine://command/";
    // The prefix takes 20 bytes, so 108 letters fill it up to 128 and 109 to 129.
    const std::string at128 = prefix + std::string(128 - prefix.size(), 'a');
    const std::string at129 = prefix + std::string(129 - prefix.size(), 'a');
    EXPECT_EQ(at128.size(), 128u);
    EXPECT_EQ(parseCommandURL(at128), std::nullopt);
    EXPECT_EQ(parseCommandURL(at129), std::nullopt);
    // Shows that the prefix itself is accepted, so the refusals above come from what follows it.
    EXPECT_EQ(parseCommandURL(prefix + "focusLeft"), Action::focusLeft);
}

TEST(CommandLineTest, WordsDecideWhatIsPrintedAndWhatIsSent) {
    struct Case {
        std::vector<std::string> words;
        R result;
        // Compared as a prefix; an empty one means that nothing at all may be printed.
        std::string printedStart;
        std::optional<Action> sent;
    };
    const std::vector<Case> cases{
        {{"list"}, R::completed, "focusLeft\nfocusRight\n", std::nullopt},
        {{"LIST"}, R::invalidCommand, "", std::nullopt},
        {{"list", "x"}, R::invalidCommand, "", std::nullopt},
        {{"help"}, R::completed, "Run sliverine --cli <command> or sliverine --cli list\n", std::nullopt},
        {{"--help"}, R::completed, "Run sliverine --cli <command> or sliverine --cli list\n", std::nullopt},
        {{"-h"}, R::completed, "Run sliverine --cli <command> or sliverine --cli list\n", std::nullopt},
        {{}, R::invalidCommand, "", std::nullopt},
        {{"focusLeft", "focusRight"}, R::invalidCommand, "", std::nullopt},
        {{"retile"}, R::invalidCommand, "", std::nullopt},
        {{"focusRight"}, R::noChange, "", Action::focusRight},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        std::optional<Action> sent;
        // Returns noChange, which no case settled without sending expects, so seeing it in the
        // result shows that the sender's answer is passed on.
        const auto result = runCommandLine(c.words, out, [&sent](Action a) {
            sent = a;
            return R::noChange;
        });
        // Calling front() on an empty vector is undefined, and one case has no words.
        const std::string label = c.words.empty() ? "(none)" : c.words.front();
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(out.str().substr(0, c.printedStart.size()), c.printedStart) << label;
        // An empty prefix matches any output, so these cases need the whole text compared.
        if (c.printedStart.empty()) {
            EXPECT_EQ(out.str(), "") << label;
        }
        EXPECT_EQ(sent, c.sent) << label;
    }
    std::ostringstream list;
    runCommandLine({"list"}, list);
    const std::string printed = list.str();
    // One line for each public command, the same 65 that listCommands gives.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 65);
    EXPECT_TRUE(printed.ends_with("sendToWorkspace9\n"));
}

TEST(CommandLineTest, TheClientsOwnCatalogueReadingSaysWhatTheProgramSaysInEveryLanguage) {
    // Every text the client can print, read from the catalogues by the client's own reader,
    // equals the program's localization of it, and is translated.
    std::vector<R> results;
    // Covers the whole range of codes; 1 and 4 have no result and drop out, which leaves ten.
    for (int number = 0; number <= 11; ++number) {
        if (const auto result = resultFromCode(number)) results.push_back(*result);
    }
    // Makes a sender that gives the same result for any action, so each text can be brought up
    // without a port.
    const auto replying = [](R result) { return [result](Action) { return result; }; };
    const std::string englishHelp = clientReport({"help"}, {}, clientTexts("en")).out;
    // The size - 1 below would wrap on an empty text.
    ASSERT_FALSE(englishHelp.empty());
    for (const auto& language : platform::catalogueLanguages()) {
        const TextLookup texts = clientTexts(language);
        // The two sides get their language separately: the client's reader through texts, the
        // program through this setting. Both must be switched for the comparison to mean anything.
        platform::setLanguage(language);
        for (const R result : results) {
            const auto report = clientReport({"focusRight"}, replying(result), texts);
            const std::string& shown = result == R::completed ? report.out : report.err;
            EXPECT_EQ(shown, message(result) + "\n") << language << " " << code(result);
            // Equality alone would also hold if both sides fell back to English; this check
            // catches that.
            EXPECT_NE(shown, std::string(messageText(result)) + "\n") << language << " " << code(result);
        }
        const std::string help = clientReport({"help"}, {}, texts).out;
        // The help text is looked up without its line break, so the one the client prints is cut
        // off before the lookup and put back after it.
        EXPECT_EQ(help, platform::localized(englishHelp.substr(0, englishHelp.size() - 1)) + "\n") << language;
        EXPECT_NE(help, englishHelp) << language;
    }
    platform::setLanguage(std::string("en"));
    // English, and a language without a catalogue, read the English texts.
    for (const char* language : {"en", "xx", ""}) {
        EXPECT_EQ(clientReport({"focusRight"}, replying(R::busy), clientTexts(language)).err,
                  std::string(messageText(R::busy)) + "\n")
            << language;
    }
}

}  // namespace
}  // namespace sliverine
