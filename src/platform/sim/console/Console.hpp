#pragma once
// The console of the simulated desktop: the lines a person types stand for their keyboard,
// pointer and trackpad, the applications they start and quit, the displays they plug in, and
// for looking at the screens. Each line runs on the main queue, one after another: a line whose
// action takes time (a drag, a swipe, a wait) holds back the next one until it has finished, in
// the running engine's time (virtual in tests, real in the program).
//
// Every link the desktop is asked to open, by the program or by a line, is told in one line: the
// application and the window it opened in, or why nothing could open it.
//
// A line that is not understood changes nothing; it prints one error that names what was not
// understood and the nearest valid form. A line longer than `Console::kLongestLine` bytes is
// refused whole with one error naming that limit.

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/SimApplication.hpp"

namespace platform::sim {
class World;
}

namespace platform::sim::console {

class Console;

/// What a line did.
struct Outcome {
    /// What was not understood or cannot be done (the line changed nothing).
    std::optional<std::string> error;
    /// Seconds the action goes on after the line ran.
    double busyFor = 0;
    /// Runs on the main queue once `busyFor` has passed; the line has finished when it calls its
    /// argument (a line that injects input reports where the input went first).
    std::function<void(Task finished)> finish{};
    static Outcome done(double busyFor = 0) { return {std::nullopt, busyFor}; }
    static Outcome bad(std::string what) { return {std::move(what), 0}; }
};

/// The words of a line after the command word.
struct Arguments {
    std::vector<std::string> words;
    /// The line's text after the command word as it was typed (for `type`).
    std::string text;
};

/// One kind of line: its name, short form, usage, an example and what it does.
struct CommandForm {
    std::string name;
    std::string shortForm;
    std::string usage;
    std::string example;
    std::string summary;
    std::function<Outcome(Console&, const Arguments&)> run;
};

class Console : public std::enable_shared_from_this<Console> {
public:
    /// The longest line the console runs, in bytes (64 KiB).
    static constexpr std::size_t kLongestLine = 65536;

    struct Options {
        /// Prints one line of the console's answers; standard output when unset.
        std::function<void(std::string_view)> print;
        /// Ends the program the way a person quitting it would.
        std::function<void()> quit;
        /// Where `screens` writes the screen images when the line names no folder; none: the
        /// folder "screens" in the user's private runtime directory.
        std::filesystem::path screenFolder;
        /// Lines the program adds to the desktop's own (listed after them by `help`): the lines
        /// that look at what runs on the desktop rather than at the desktop.
        std::vector<CommandForm> extraCommands;
        /// What the program made of an event that its listen-only tap watched and nothing took
        /// (a swipe it follows, or one of a finger count it does not listen for), in a few words
        /// that stand for the whole destination; none leaves the desktop's own words.
        std::function<std::optional<std::string>(const Event&)> watchNote;
    };

    static std::shared_ptr<Console> create(World& world, Options options);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Runs one line now (main queue). Blank lines and lines starting with "#" do nothing.
    /// What the line prints once its action has finished follows on the main queue.
    Outcome run(std::string_view line);
    /// Hands a line over from any thread: it runs on the main queue once the lines handed over
    /// before it have finished; `done` then runs on the main queue with whether it was
    /// understood, once its action has finished too.
    void submit(std::string line, std::function<void(bool)> done = {});

    // ---- for the lines --------------------------------------------------------------------
    World& world() { return world_; }
    void print(std::string_view text) const;
    /// Runs `task` on the main queue after `seconds` unless the console is gone by then.
    void after(double seconds, Task task);
    void quit();
    /// A line asked the program to quit (any thread): nothing more is read.
    bool quitRequested() const { return quitRequested_.load(); }
    const std::filesystem::path& screenFolder() const { return options_.screenFolder; }
    /// The program's words for an event its listen-only tap watched and nothing took; none when
    /// the program gave none.
    std::optional<std::string> watchNote(const Event& event) const {
        return options_.watchNote ? options_.watchNote(event) : std::nullopt;
    }
    const std::vector<CommandForm>& commands() const { return commands_; }
    /// The form of a command word (its name or short form, any case); null when none.
    const CommandForm* find(std::string_view word) const;
    /// "usage (e.g. example)" of a form.
    static std::string formText(const CommandForm& form);
    /// Until when (media time) an application hangs because a line said so.
    std::map<Pid, double>& hangDeadlines() { return hangDeadlines_; }
    /// Opens a link as a line asked: its opening is told as every other one is, a failure only
    /// in the answer (none when it opened).
    std::optional<std::string> openLink(const std::string& url);

private:
    Console(World& world, Options options);
    /// Runs a line; `finished` runs with whether it was understood once its action and its
    /// report are done (at once when the line has neither).
    Outcome runLine(std::string_view line, std::function<void(bool)> finished);
    /// Parses and runs a line, printing its error.
    Outcome execute(std::string_view line);
    void pump();
    /// Prints what came of a link the desktop was asked to open.
    void tellOpening(const UrlOpening& opening);

    World& world_;
    Options options_;
    std::vector<CommandForm> commands_;
    std::map<Pid, double> hangDeadlines_;
    /// The desktop tells of the links it opens while this is held.
    std::shared_ptr<void> openings_;
    /// A link a line opens now, and why it could not be opened (main queue only).
    bool openingOwnLink_ = false;
    std::optional<std::string> ownLinkFailure_;
    std::atomic<bool> quitRequested_{false};

    struct Pending {
        std::string line;
        std::function<void(bool)> done;
    };
    std::mutex mutex_;
    std::deque<Pending> pending_;
    /// A handed-over line is running or its action goes on (main queue only).
    bool busy_ = false;
    /// `pump` is inside a line (main queue only).
    bool inLine_ = false;
};

}  // namespace platform::sim::console
