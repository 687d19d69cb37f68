/*
 * Runs the program as a short-lived client that passes one command to the running program.
 * `clientModeStatus` recognises the arguments and `runClientMode` picks the language, then
 * `clientReport` calls `runCommandLine` and turns its result into an exit status and two texts.
 * Those texts are written after the command has finished, so a slow or failed command leaves no
 * partial output. `send` and `text` are passed down as parameters, which lets a caller replace the
 * port and the translations.
 */
#include "automation/CommandLine.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>

#include "automation/AutomationPort.hpp"
#include "automation/CommandNames.hpp"
#include "platform/foundation/Catalogues.hpp"
#include "platform/foundation/DefaultsFile.hpp"
#include "platform/foundation/MessageCatalogue.hpp"
#include "platform/foundation/Process.hpp"
#include "settings/InterfaceLanguage.hpp"

namespace sliverine {

namespace {

bool isOnly(const std::vector<std::string>& words, std::string_view word) {
    return words.size() == 1 && words.front() == word;
}

/// The language the user chose in the settings, read from the defaults file without opening
/// the database (which could move an unreadable file aside); none: the system's language.
std::optional<std::string> storedLanguage() {
    std::ifstream file(platform::configDirectory() / platform::bundleIdentifier() / "defaults.json", std::ios::binary);
    // A missing or unreadable file counts as no choice, so `runClientMode` falls back to the
    // system's language.
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    const auto contents = platform::readDefaultsFile(text.str());
    const auto value = contents.values.find("language");
    if (value == contents.values.end() || !value->second.text()) return std::nullopt;
    const std::string& code = *value->second.text();
    // A stored code that is not an interface language is dropped here, so it also leads to the
    // system's language.
    return isInterfaceLanguage(code) ? std::optional<std::string>(code) : std::nullopt;
}

/// Writes all of `text` to a descriptor, in one write unless the descriptor takes less.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal that interrupts the write loses nothing: the same remainder is tried again. On
        // another error, or when nothing is taken, the rest is dropped and the exit status stays
        // as it was.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

AutomationResult runCommandLine(const std::vector<std::string>& words, std::ostream& out,
                                const std::function<AutomationResult(Action)>& send, const TextLookup& text) {
    if (isOnly(words, "list")) {
        for (const Action action : listCommands()) out << rawValue(action) << '\n';
        return AutomationResult::completed;
    }
    if (isOnly(words, "help") || isOnly(words, "--help") || isOnly(words, "-h")) {
        out << text("Run sliverine --cli <command> or sliverine --cli list") << '\n';
        return AutomationResult::completed;
    }
    // No words and two or more words both end here, so "list" followed by another word is refused
    // too.
    if (words.size() != 1) return AutomationResult::invalidCommand;
    const auto action = parseCommandName(words.front());
    if (!action) return AutomationResult::invalidCommand;
    return send ? send(*action) : sendCommand(*action, automationPortName());
}

ClientReport clientReport(const std::vector<std::string>& words, const std::function<AutomationResult(Action)>& send,
                          const TextLookup& text) {
    std::ostringstream out;
    const AutomationResult result = runCommandLine(words, out, send, text);
    // Whatever was printed before the failure still goes to standard output; the message goes to
    // standard error.
    if (result != AutomationResult::completed) return {code(result), out.str(), text(messageText(result)) + "\n"};
    // The completion text follows a command name only, so the output of "list" stays a bare list
    // of names.
    if (!words.empty() && parseCommandName(words.front())) out << text(messageText(AutomationResult::completed)) << '\n';
    return {0, out.str(), {}};
}

TextLookup clientTexts(const std::string& language) {
    std::shared_ptr<const platform::MessageCatalogue> catalogue;
    if (platform::isCatalogueLanguage(language)) {
        if (auto read = platform::MessageCatalogue::read(platform::catalogueFile(platform::catalogueDirectory(), language)))
            catalogue = std::make_shared<const platform::MessageCatalogue>(std::move(*read));
    }
    // The lookup shares ownership of the catalogue, so copies of it keep working after this
    // function returns.
    return [catalogue](std::string_view english) {
        const auto translated = catalogue ? catalogue->find(english) : std::nullopt;
        return std::string(translated.value_or(english));
    };
}

int runClientMode(const std::vector<std::string>& words) {
    const ClientReport report = clientReport(words, {}, clientTexts(storedLanguage().value_or(platform::systemLanguage())));
    writeAll(STDOUT_FILENO, report.out);
    writeAll(STDERR_FILENO, report.err);
    return report.status;
}

std::optional<int> clientModeStatus(const std::vector<std::string>& args) {
    // With "--cli" and nothing after it the words are empty, and the client exits with 2,
    // `invalidCommand`.
    if (args.size() < 2 || args[1] != "--cli") return std::nullopt;
    // A reader that goes away makes the write fail quietly instead of ending the client.
    std::signal(SIGPIPE, SIG_IGN);
    return runClientMode(std::vector<std::string>(args.begin() + 2, args.end()));
}

}  // namespace sliverine
