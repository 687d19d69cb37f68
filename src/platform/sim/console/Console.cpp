/*
 * Reads command lines as text, runs the matching command against the world and prints what came of
 * it. Lines enter through submit(), which queues them for the main queue, where pump() runs them
 * one at a time; run() executes a line directly and bypasses that queue. Both paths go through
 * runLine(), which waits for a command's busy time and finish step before it reports the line as
 * finished. The console also listens to the desktop's URL openings and prints them. Delayed work
 * holds only weak references, so it does not keep the console alive.
 */
#include "platform/sim/console/Console.hpp"

#include <cstdio>
#include <utility>

#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

#include "platform/sim/console/ConsoleCommands.hpp"
#include "platform/sim/console/ConsoleText.hpp"

namespace platform::sim::console {

namespace {
// The result is a view into the caller's text, so it lives only as long as that text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}
}  // namespace

// The observer needs a weak pointer to the console, which exists only once a shared_ptr owns it,
// so the subscription happens here and not in the constructor.
std::shared_ptr<Console> Console::create(World& world, Options options) {
    auto console = std::shared_ptr<Console>(new Console(world, std::move(options)));
    console->openings_ = world.desktop().observeOpenings([weak = std::weak_ptr<Console>(console)](const UrlOpening& opening) {
        if (auto self = weak.lock()) self->tellOpening(opening);
    });
    return console;
}

void Console::tellOpening(const UrlOpening& opening) {
    if (!opening.failure.empty()) {
        // A failure caused by openLink() is kept for its caller instead of being printed, so it is
        // not reported twice.
        if (openingOwnLink_) {
            ownLinkFailure_ = opening.failure;
            return;
        }
        print("could not open " + opening.url + ": " + opening.failure);
        return;
    }
    auto& desktop = world_.desktop();
    const auto app = opening.application ? desktop.application(*opening.application) : std::nullopt;
    std::string line = "opened " + opening.url + " in \"" + (app && app->name ? *app->name : std::string("?")) + "\"";
    if (opening.window) {
        const auto window = desktop.window(*opening.window);
        line += ", window " + std::to_string(*opening.window) + " \"" + (window && window->title ? *window->title : std::string()) + "\"";
    }
    print(line);
}

// Relies on the observer being told during openURL(): the flag is up only for that call, and
// tellOpening() leaves the reason in ownLinkFailure_. Returns nullopt on success, otherwise that
// reason or a general one when none was left.
std::optional<std::string> Console::openLink(const std::string& url) {
    openingOwnLink_ = true;
    ownLinkFailure_.reset();
    const bool opened = world_.desktop().openURL(url);
    openingOwnLink_ = false;
    if (opened) return std::nullopt;
    return std::exchange(ownLinkFailure_, std::nullopt).value_or("nothing opens it");
}

// Built-in commands come before the extra ones, and find() takes the first match, so an extra
// command cannot replace a built-in one of the same name.
Console::Console(World& world, Options options) : world_(world), options_(std::move(options)) {
    for (auto* group : {&inputCommands, &desktopCommands, &lookingCommands})
        for (auto& form : group()) commands_.push_back(std::move(form));
    for (auto& form : options_.extraCommands) commands_.push_back(std::move(form));
    options_.extraCommands.clear();
}

void Console::print(std::string_view text) const {
    if (options_.print) {
        options_.print(text);
        return;
    }
    // One write per line, so that a line printed from the reading thread stays whole.
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The task is dropped without a word when the console is gone by the time it falls due.
void Console::after(double seconds, Task task) {
    mainQueue()->asyncAfter(seconds, [weak = weak_from_this(), task = std::move(task)] {
        if (weak.lock()) task();
    });
}

void Console::quit() {
    quitRequested_ = true;
    if (options_.quit) options_.quit();
}

const CommandForm* Console::find(std::string_view word) const {
    for (const auto& form : commands_)
        if (equalsIgnoringCase(form.name, word) || (!form.shortForm.empty() && equalsIgnoringCase(form.shortForm, word)))
            return &form;
    return nullptr;
}

std::string Console::formText(const CommandForm& form) { return form.usage + " (e.g. " + form.example + ")"; }

Outcome Console::run(std::string_view line) { return runLine(line, {}); }

// Calls `finished` with whether the line was understood, after the busy time and then after the
// command's own finish step, if it has one. The outcome is returned at once, so with a busyFor of
// 0.5 the caller has it half a second before the command settles.
Outcome Console::runLine(std::string_view line, std::function<void(bool)> finished) {
    auto outcome = execute(line);
    const bool understood = !outcome.error;
    auto settle = [finish = outcome.finish, finished = std::move(finished), understood] {
        if (finish) {
            finish([finished, understood] {
                if (finished) finished(understood);
            });
        } else if (finished) {
            finished(understood);
        }
    };
    if (outcome.busyFor > 0)
        after(outcome.busyFor, std::move(settle));
    else
        settle();
    return outcome;
}

Outcome Console::execute(std::string_view line) {
    const auto fail = [this](std::string message) {
        print("error: " + message);
        return Outcome::bad(std::move(message));
    };
    // Checked on the raw line, before trimming, so surrounding blanks count towards the limit; a
    // line of exactly kLongestLine bytes passes.
    if (line.size() > kLongestLine)
        return fail("the line is longer than " + std::to_string(kLongestLine) + " bytes, the most the console reads; it was skipped");
    line = trimmed(line);
    if (line.empty() || line.front() == '#') return Outcome::done();
    const auto words = splitWords(line);
    if (!words) return fail("a double quote is left open; close it (e.g. open Notes \"Draft\")");
    const auto& command = words->front();
    const auto* form = find(command);
    if (!form) {
        std::vector<std::string> names;
        for (const auto& f : commands_) names.push_back(f.name);
        const auto nearest = nearestWord(command, names);
        if (!nearest) return fail("\"" + command + "\" is not understood; \"help\" lists the lines");
        // The nearest word comes from the names of the registered commands, so find() cannot
        // return null here.
        return fail("\"" + command + "\" is not understood; nearest: " + formText(*find(*nearest)));
    }
    Arguments args;
    args.words.assign(words->begin() + 1, words->end());
    const std::size_t space = line.find_first_of(" \t");
    // Commands get the arguments both split and as raw text: for open Notes "Draft" the text is
    // Notes "Draft", with its quotes and inner spacing kept.
    if (space != std::string_view::npos) args.text = std::string(trimmed(line.substr(space)));
    auto outcome = form->run(*this, args);
    // Only the printing of fail() is used; the command's own outcome is returned, so its busy time
    // and finish step still apply after an error.
    if (outcome.error) fail(form->name + ": " + *outcome.error + "; usage: " + formText(*form));
    return outcome;
}

// The lock guards only the queue of pending lines, so another thread may add one while the main
// queue runs commands.
void Console::submit(std::string line, std::function<void(bool)> done) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(line), std::move(done)});
    }
    mainQueue()->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->pump();
    });
}

// Does nothing while a line is still busy; the end of that line starts the next.
void Console::pump() {
    while (!busy_) {
        Pending next;
        {
            // Held just long enough to take one line, so a command that submits further lines does
            // not deadlock.
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        busy_ = true;
        inLine_ = true;
        // A line that finishes at once lets this loop take the next; one that finishes later
        // pumps again itself.
        runLine(next.line, [weak = weak_from_this(), done = std::move(next.done)](bool understood) {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before `done` runs, so the console already counts as free inside that
            // callback.
            self->busy_ = false;
            if (done) done(understood);
            // Pumps only when the line ended after runLine() had returned. During the call the
            // loop outside carries on by itself, which keeps a long run of instant lines from
            // nesting ever deeper.
            if (!self->inLine_) self->pump();
        });
        // If the line is still busy here, the loop ends, and its later finish sees inLine_ as
        // false and pumps again.
        inLine_ = false;
    }
}

}  // namespace platform::sim::console
