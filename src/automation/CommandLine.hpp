#pragma once
// The command-line client: the program's executable started with "--cli" and one word.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "automation/AutomationResult.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings/Action.hpp"

namespace sliverine {

/// Turns a person-facing English text into the text shown. The program's own localization by
/// default; the client reads its texts from the catalogue itself (`runClientMode`).
using TextLookup = std::function<std::string(std::string_view english)>;

/// "list" prints the public commands and "help", "--help" or "-h" the usage line on `out`, both
/// `completed`; one public command name is sent to the running program's port; anything else
/// is `invalidCommand`. `send` defaults to `sendCommand` over `automationPortName()`.
AutomationResult runCommandLine(const std::vector<std::string>& words, std::ostream& out,
                                const std::function<AutomationResult(Action)>& send = {},
                                const TextLookup& text = platform::localized);

/// What the client reports for its words: the exit status (the result's code) and the texts
/// for standard output and standard error.
struct ClientReport {
    int status = 0;
    std::string out;
    std::string err;
};
ClientReport clientReport(const std::vector<std::string>& words, const std::function<AutomationResult(Action)>& send = {},
                          const TextLookup& text = platform::localized);

/// The client's texts in a language: read from that language's compiled catalogue, without the
/// program's localization and the libraries it loads; English for "en", a language without a
/// catalogue, a catalogue that cannot be read and a text it lacks.
TextLookup clientTexts(const std::string& language);

/// The whole client: runs the words in the language the program would start in (the one
/// stored in the settings, read from the defaults file without opening the database, else the
/// system's) and reports the result (a failure's message on standard error in one write).
/// Answers the exit status, the result's code. Creates no world and writes nothing.
int runClientMode(const std::vector<std::string>& words);

/// The program's arguments (its name first) with "--cli" second make it the command-line client
/// of the running program: runs the words after it and answers the exit status. None: the
/// program was not started as the client.
std::optional<int> clientModeStatus(const std::vector<std::string>& args);

}  // namespace sliverine
