#pragma once
// The command-line client: the program's executable started with "--cli" and one word.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "automation/AutomationResult.hpp"
#include "settings/Action.hpp"

namespace sliverine {

/// "list" prints the public commands and "help", "--help" or "-h" the usage line on `out`, both
/// `completed`; one public command name is sent to the running program's port; anything else
/// is `invalidCommand`. `send` defaults to `sendCommand` over `automationPortName()`.
AutomationResult runCommandLine(const std::vector<std::string>& words, std::ostream& out,
                                const std::function<AutomationResult(Action)>& send = {});

/// What the client reports for its words: the exit status (the result's code) and the texts
/// for standard output and standard error.
struct ClientReport {
    int status = 0;
    std::string out;
    std::string err;
};
ClientReport clientReport(const std::vector<std::string>& words, const std::function<AutomationResult(Action)>& send = {});

/// The whole client: runs the words in the language the program would start in and reports
/// the result (a failure's message on standard error in one write). Answers the exit status,
/// the result's code. Creates no world and writes nothing.
int runClientMode(const std::vector<std::string>& words);

/// The program's arguments (its name first) with "--cli" second make it the command-line client
/// of the running program: runs the words after it and answers the exit status. None: the
/// program was not started as the client.
std::optional<int> clientModeStatus(const std::vector<std::string>& args);

}  // namespace sliverine
