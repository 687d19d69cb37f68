// Lines for applications, their windows, displays and Spaces: what a person (or an application
// itself) does to the desktop.

#include <algorithm>
#include <cmath>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/ChildProcess.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleArguments.hpp"
#include "platform/sim/console/ConsoleCommands.hpp"

namespace platform::sim::console {

namespace {
Desktop& desktop(Console& c) { return c.world().desktop(); }

// For messages only: an application without a name shows as an empty pair of quotes.
std::string quoted(const std::optional<std::string>& s) { return "\"" + s.value_or("") + "\""; }

/// A running application of another process by name or bundle identifier (exact first, then in
/// any case).
std::optional<ApplicationState> runningApplication(Console& c, std::string_view word, std::string* error) {
    // Terminated applications, the program itself and the system process are left out before any
    // name is compared. A line that finds its target here can therefore neither quit nor hang the
    // program it is typed into, and the suggestion below does not offer such a name either.
    auto& d = desktop(c);
    std::vector<ApplicationState> apps;
    for (auto& a : d.applications())
        if (!a.terminated && a.pid != d.ownProcess() && a.pid != d.systemProcess()) apps.push_back(std::move(a));
    // The exact pass goes over all applications before case is ignored. With "Notes" listed ahead
    // of "notes", the word "notes" still finds the second one. An application without a name can
    // be found by its bundle identifier.
    for (bool exact : {true, false})
        for (const auto& a : apps)
            for (const auto& name : {a.name, a.bundleIdentifier})
                if (name && (exact ? *name == word : equalsIgnoringCase(*name, word))) return a;
    std::vector<std::string> names;
    for (const auto& a : apps)
        if (a.name) names.push_back(*a.name);
    // Suggestions come from names alone, not from bundle identifiers, and there may be none close
    // enough.
    const auto nearest = nearestWord(word, names);
    *error = "no running application is called \"" + std::string(word) + "\"" + (nearest ? " (nearest: \"" + *nearest + "\")" : "");
    return std::nullopt;
}

/// A window of another application: its number, or an application's name for its focused
/// window (else its frontmost one).
std::optional<WindowState> windowOf(Console& c, std::string_view word, std::string* error) {
    auto& d = desktop(c);
    // A word that reads as a number is taken as a window number only and is not tried as a name,
    // so an application whose name is a number has to be given by its bundle identifier.
    if (const auto n = parseNumber(word)) {
        // Only whole numbers from 0 to 4294967295 reach the cast, since converting a
        // floating-point value that the integer type cannot hold is undefined. "12.5" and "-1" end
        // in the same error as an unused number.
        const auto w = *n >= 0 && *n <= 4294967295.0 && std::floor(*n) == *n ? d.window(static_cast<WindowNumber>(*n)) : std::nullopt;
        // Windows of the program and of the system process are reported as if they did not exist,
        // which keeps the rule `runningApplication` has for names.
        if (!w || w->pid == d.ownProcess() || w->pid == d.systemProcess()) {
            *error = "no application has a window " + std::string(word) + " (\"windows\" lists them)";
            return std::nullopt;
        }
        return w;
    }
    const auto app = runningApplication(c, word, error);
    if (!app) return std::nullopt;
    // The focused window may be unset or no longer found by the desktop; in both cases the choice
    // falls to the application's list below.
    if (app->focusedWindow)
        if (auto w = d.window(*app->focusedWindow)) return w;
    auto windows = d.windows(app->pid);
    if (windows.empty()) {
        *error = quoted(app->name) + " has no window";
        return std::nullopt;
    }
    return windows.front();
}

// Finds a display by id or name. The id counts in the first pass already, so "2" picks whichever
// comes first in the list, a display with id 2 or one named "2". Names that differ only in case
// are tried after that.
std::optional<DisplayState> displayOf(Console& c, std::string_view word, std::string* error) {
    const auto displays = desktop(c).displays();
    const auto n = parseNumber(word);
    for (bool exact : {true, false})
        for (const auto& d : displays)
            if ((n && *n == d.id) || (exact ? d.name == word : equalsIgnoringCase(d.name, word))) return d;
    *error = "no display is called \"" + std::string(word) + "\" (\"displays\" lists them)";
    return std::nullopt;
}

// Looks among the installed applications, not the running ones, so its suggestions can name an
// application that has not been started yet.
Outcome launch(Console& c, const Arguments& args) {
    if (auto e = countError(args, 1, 1)) return Outcome::bad(*e);
    const auto& word = args.words[0];
    auto installed = desktop(c).installedApplications();
    std::optional<InstalledApplication> app;
    // The `!app` test keeps the first match through both passes: once an exact name or bundle
    // identifier is found, the pass that ignores case changes nothing.
    for (bool exact : {true, false})
        for (const auto& a : installed)
            if (!app && (exact ? (a.name == word || a.bundleIdentifier == word)
                               : (equalsIgnoringCase(a.name, word) || equalsIgnoringCase(a.bundleIdentifier, word))))
                app = a;
    if (!app) {
        std::vector<std::string> names;
        for (const auto& a : installed) names.push_back(a.name);
        const auto nearest = nearestWord(word, names);
        return Outcome::bad("no installed application is called \"" + word + "\"" + (nearest ? " (nearest: \"" + *nearest + "\")" : ""));
    }
    const auto pid = desktop(c).openApplication(app->path);
    if (!pid) return Outcome::bad("\"" + app->name + "\" could not be opened");
    c.print(app->name + " runs as process " + std::to_string(*pid));
    return Outcome::done();
}

// Shared by the lines that need nothing but an application. `action` is the member of `Desktop` to
// call with its process id, and `done` ends the printed sentence, as in "Notes is frontmost".
Outcome applicationLine(Console& c, const Arguments& args, bool (Desktop::*action)(Pid), const char* done) {
    if (auto e = countError(args, 1, 1)) return Outcome::bad(*e);
    std::string error;
    const auto app = runningApplication(c, args.words[0], &error);
    if (!app) return Outcome::bad(error);
    (desktop(c).*action)(app->pid);
    // `app` is a copy taken before the action, so its name and process id can still be printed
    // after the application has quit.
    c.print(app->name.value_or("process " + std::to_string(app->pid)) + " " + done);
    return Outcome::done();
}

// The words after the application are an optional title and then either no numbers or all four of
// a frame. Everything is checked before the window is opened, so a bad frame leaves the desktop as
// it was.
Outcome open(Console& c, const Arguments& args) {
    if (auto e = countError(args, 1, 6)) return Outcome::bad(*e);
    std::string error;
    const auto app = runningApplication(c, args.words[0], &error);
    if (!app) return Outcome::bad(error);
    WindowSpec spec;
    std::size_t next = 1;
    // The second word is a title only when it does not read as a number. `next` then stands at the
    // first word of the frame: 2 after a title, 1 without one.
    if (args.words.size() > 1 && !parseNumber(args.words[1])) spec.title = args.words[next++];
    const std::size_t numbers = args.words.size() - next;
    // The count alone allows six words, which fits a title and a frame. Six words without a title
    // would leave five numbers and are refused here.
    if (numbers != 0 && numbers != 4) return Outcome::bad("a frame takes four numbers: X Y WIDTH HEIGHT");
    // Without a frame, each window the application already has shifts the new one by 30 points, so
    // they do not cover each other fully. With 3 windows it opens at 190, 190; with 10 the shift
    // starts again at 100, 100.
    const double offset = 30.0 * static_cast<double>(desktop(c).windows(app->pid).size() % 10);
    spec.frame = {100 + offset, 100 + offset, 800, 600};
    if (numbers == 4) {
        Numbers n(args);
        // The values in braces are read from left to right and `Numbers` keeps its first error, so
        // the message is about the leftmost bad number.
        spec.frame = {n.coordinate(next, "x"), n.coordinate(next + 1, "y"), n.within(next + 2, "width", 1, 100000), n.within(next + 3, "height", 1, 100000)};
        if (n.error()) return Outcome::bad(*n.error());
    }
    const auto number = desktop(c).openWindow(app->pid, spec);
    if (!number) return Outcome::bad(quoted(app->name) + " cannot open a window now");
    c.print(app->name.value_or("") + " opened window " + std::to_string(*number));
    return Outcome::done();
}

/// A line on one window with numbers after it.
Outcome windowLine(Console& c, const Arguments& args, std::size_t numbers,
                   const std::function<std::optional<std::string>(Desktop&, const WindowState&, Numbers&)>& act) {
    // The window is one word and the numbers follow it, so the count must match exactly.
    if (auto e = countError(args, 1 + numbers, 1 + numbers)) return Outcome::bad(*e);
    std::string error;
    const auto w = windowOf(c, args.words[0], &error);
    if (!w) return Outcome::bad(error);
    Numbers n(args);
    // `act` finds its numbers from word 1 on, since word 0 is the window. It must look at
    // `n.error()` before it touches the desktop, because a line that fails may not have changed
    // anything. A text it returns becomes the error of the line.
    if (auto e = act(desktop(c), *w, n)) return Outcome::bad(*e);
    return Outcome::done();
}

/// Runs the program's own command-line client with the words; the next line waits until it has
/// ended, while the main queue goes on (the running program answers the client there).
Outcome cli(Console& c, const Arguments& args) {
    // The client is a real process and takes real time, which an engine running on virtual time
    // does not wait for.
    if (c.world().virtualEngine()) return Outcome::bad("the command-line client runs only while the program runs");
    const auto executable = Bundle::main().executablePath();
    if (!executable) return Outcome::bad("the program's executable cannot be found");
    Outcome outcome = Outcome::done();
    // The work is left to `finish`, so the line counts as running until `finished` is called. The
    // words are copied because `args` is gone by then, and the console is held weakly so that a
    // waiting client does not keep it alive.
    outcome.finish = [console = c.weak_from_this(), executable = *executable, words = args.words](Task finished) {
        std::vector<std::string> arguments{"--cli"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const auto queue = mainQueue();
        // Wherever the exit is reported, the answer is printed and the line finished on the main
        // queue. `finished` is called even when the console is gone; only the printing is skipped.
        const auto launched = launchProcess(executable, arguments, [console, finished, queue](int status) {
            queue->async([console, finished, status] {
                if (const auto c = console.lock()) c->print("cli: exit status " + std::to_string(status));
                finished();
            });
        });
        // A client that did not start has no exit to wait for, so the line is finished here.
        // Otherwise it would hold back the lines after it.
        if (!launched.pid) {
            if (const auto c = console.lock()) c->print("cli: the client cannot be started: " + launched.error);
            finished();
        }
    };
    return outcome;
}

/// Opens a link as a person clicking it would: the application of its scheme gets it (the line
/// that tells of every opening says where it went).
Outcome url(Console& c, const Arguments& args) {
    if (auto e = countError(args, 1, 1)) return Outcome::bad(*e);
    // Only a failure is answered here. `openLink` leaves a success to the line printed for every
    // opening, so printing it again would tell it twice.
    if (auto failure = c.openLink(args.words[0])) return Outcome::bad("\"" + args.words[0] + "\" cannot be opened: " + *failure);
    return Outcome::done();
}

// Shows the general pasteboard's text, or puts one there as another application copying it would.
Outcome pasteboard(Console& c, const Arguments& args) {
    auto& services = c.world().services();
    // Uses the text as it was typed and not the split words, so spaces and quotes reach the
    // pasteboard unchanged. Without a text the line only prints.
    if (!args.text.empty()) services.setPasteboardString(args.text);
    const auto text = services.pasteboardString();
    c.print(text ? "pasteboard: \"" + *text + "\"" : std::string("pasteboard: empty"));
    return Outcome::done();
}

// Makes an application stop answering for a time, kept as a deadline per process in
// `hangDeadlines`. The timers of earlier lines are not cancelled; each one checks the deadline
// when it runs and does nothing if that has moved on.
Outcome hang(Console& c, const Arguments& args) {
    if (auto e = countError(args, 2, 2)) return Outcome::bad(*e);
    std::string error;
    const auto app = runningApplication(c, args.words[0], &error);
    if (!app) return Outcome::bad(error);
    Numbers n(args);
    const double seconds = n.within(1, "seconds", 0, 3600);
    if (n.error()) return Outcome::bad(*n.error());
    // A longer hang asked for later outlasts the end of an earlier one.
    const double until = mediaTime() + seconds;
    auto& deadline = c.hangDeadlines()[app->pid];
    // With "hang Mail 5" at time 10 the deadline is 15. "hang Mail 2" at 11 would end at 13, so 15
    // stays. Zero seconds skips the maximum and brings the deadline back to now, so that a later,
    // shorter hang is not stretched to the old end.
    deadline = seconds == 0 ? until : std::max(deadline, until);
    const Pid pid = app->pid;
    // Changes only the `hangs` flag and leaves the rest of the application's behaviour alone. It
    // is copied into the timer below, so it holds the process id by value.
    const auto setHangs = [&c, pid](bool hangs) {
        desktop(c).updateApplicationBehaviour(pid, [hangs](ApplicationBehaviour& b) { b.hangs = hangs; });
    };
    setHangs(seconds > 0);
    if (seconds > 0) {
        c.print(app->name.value_or("") + " hangs for " + Numbers::trimmedNumber(seconds) + " s");
        // The reference to the console stays valid in the task because `after` drops the task once
        // the console is gone.
        c.after(seconds, [&c, pid, setHangs] {
            auto& deadlines = c.hangDeadlines();
            const auto it = deadlines.find(pid);
            // In the example above the timer at 13 finds the deadline 15 and leaves the hang
            // alone; the one at 15 ends it. The small allowance keeps rounding in the clock from
            // making the last timer seem early, which would leave the application hanging.
            if (it == deadlines.end() || mediaTime() + 1e-9 < it->second) return;
            deadlines.erase(it);
            setHangs(false);
        });
    }
    return Outcome::done();
}

// Builds the change first and applies it in one place at the end, so every error returns before
// the window's behaviour is touched. These limits are what the `resize` line keeps to.
Outcome refuse(Console& c, const Arguments& args) {
    if (auto e = countError(args, 2, 4)) return Outcome::bad(*e);
    std::string error;
    const auto w = windowOf(c, args.words[0], &error);
    if (!w) return Outcome::bad(error);
    const auto& what = args.words[1];
    std::function<void(WindowBehaviour&)> change;
    if (equalsIgnoringCase(what, "shrink") || equalsIgnoringCase(what, "nothing")) {
        // The first count allows two to four words for all forms; here a word after "shrink" or
        // "nothing" is refused too.
        if (auto e = countError(args, 2, 2)) return Outcome::bad(*e);
        const bool shrink = equalsIgnoringCase(what, "shrink");
        change = [shrink](WindowBehaviour& b) {
            b.refusesToShrink = shrink;
            // "nothing" clears both size limits along with the shrink refusal, while "shrink"
            // leaves limits set earlier in place.
            if (!shrink) b.minSize = b.maxSize = std::nullopt;
        };
    } else if (equalsIgnoringCase(what, "below") || equalsIgnoringCase(what, "above")) {
        if (auto e = countError(args, 4, 4)) return Outcome::bad(*e);
        Numbers n(args);
        const Size size{n.within(2, "width", 0, 100000), n.within(3, "height", 0, 100000)};
        if (n.error()) return Outcome::bad(*n.error());
        const bool below = equalsIgnoringCase(what, "below");
        // "below" sets the smallest size and "above" the largest. After "refuse 12 below 600 400",
        // the line "resize 12 500 300" asks for 600 by 400.
        change = [below, size](WindowBehaviour& b) { (below ? b.minSize : b.maxSize) = size; };
    } else {
        return Outcome::bad("\"" + what + "\" is none of shrink, below, above, nothing");
    }
    desktop(c).updateWindowBehaviour(w->number, change);
    return Outcome::done();
}

// Adds a display from a name, a size and an optional place. The size is read before the place, so
// a bad width is reported ahead of a bad x.
Outcome connect(Console& c, const Arguments& args) {
    if (auto e = countError(args, 3, 5)) return Outcome::bad(*e);
    // Four words pass the count above but hold an x without a y.
    if (args.words.size() == 4) return Outcome::bad("y is missing");
    Numbers n(args);
    DisplaySpec spec;
    spec.name = args.words[0];
    double right = 0;
    // Finds the right edge of the whole arrangement. If the displays reach to 1440, a display
    // without a place starts at x 1440 and y 0; with none connected it starts at 0.
    for (const auto& d : desktop(c).displays()) right = std::max(right, d.frame.maxX());
    const double width = n.within(1, "width", 1, 100000), height = n.within(2, "height", 1, 100000);
    spec.frame = {args.words.size() > 3 ? n.coordinate(3, "x") : right, args.words.size() > 4 ? n.coordinate(4, "y") : 0, width, height};
    if (n.error()) return Outcome::bad(*n.error());
    const auto id = desktop(c).addDisplay(spec);
    if (!id) return Outcome::bad("the display cannot be connected");
    c.print("display \"" + spec.name + "\" connected as " + std::to_string(*id));
    return Outcome::done();
}

Outcome disconnect(Console& c, const Arguments& args) {
    if (auto e = countError(args, 1, 1)) return Outcome::bad(*e);
    std::string error;
    const auto d = displayOf(c, args.words[0], &error);
    if (!d) return Outcome::bad(error);
    desktop(c).removeDisplay(d->id);
    // `d` is a copy, so the name is still there after the display has been removed.
    c.print("display \"" + d->name + "\" disconnected");
    return Outcome::done();
}

// Switches one display to the Space with the given number, counted from 1 in the order the display
// lists them. The number is the last word in both forms, so it is read at `args.words.size() - 1`.
Outcome space(Console& c, const Arguments& args) {
    if (auto e = countError(args, 1, 2)) return Outcome::bad(*e);
    std::string error;
    std::optional<DisplayState> display;
    if (args.words.size() == 2) {
        display = displayOf(c, args.words[0], &error);
        if (!display) return Outcome::bad(error);
    } else {
        // The display under the pointer, as the keyboard's Space switching does.
        const auto at = c.world().input().pointerLocation();
        const auto displays = desktop(c).displays();
        if (displays.empty()) return Outcome::bad("no display is connected");
        // The first display stands in when the pointer lies on none of them.
        display = displays.front();
        for (const auto& d : displays)
            if (d.frame.contains(at)) display = d;
    }
    Numbers n(args);
    // The upper limit is the number of Spaces of the chosen display, so the display has to be
    // settled first. A display without Spaces gives the range 1 to 0, which no number fits.
    const auto index = n.whole(args.words.size() - 1, "the Space", 1, static_cast<double>(display->spaces.size()));
    if (n.error()) return Outcome::bad(*n.error() + " (\"" + display->name + "\" has " + std::to_string(display->spaces.size()) + " Spaces)");
    // The error check has to come first: a failed read gives 0, and 0 - 1 is no index. For a good
    // number 2 the entry at index 1 is taken.
    desktop(c).switchSpace(display->id, display->spaces[static_cast<std::size_t>(index - 1)].id);
    return Outcome::done();
}
/// Grants or withdraws the program's Accessibility permission, as a person does in the system's
/// settings; the running program notices on its own, as it would there.
Outcome trust(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 1)) return Outcome::bad(*e);
    // Without a word nothing is changed and the line goes straight to printing.
    if (!args.words.empty()) {
        const auto& word = args.words[0];
        if (equalsIgnoringCase(word, "on")) {
            desktop(c).setTrusted(true);
        } else if (equalsIgnoringCase(word, "off")) {
            desktop(c).setTrusted(false);
        } else {
            return Outcome::bad("\"" + word + "\" is neither on nor off");
        }
    }
    // The state is asked from the desktop again, so the line prints what holds now and not what
    // was typed.
    c.print(std::string("Accessibility permission: ") + (desktop(c).isTrusted() ? "granted" : "not granted"));
    return Outcome::done();
}

/// Opens the running program again, as a person double-clicking it in the file manager: it comes
/// to the front and is handed a reopen.
Outcome reopen(Console& c, const Arguments& args) {
    if (auto e = countError(args, 0, 0)) return Outcome::bad(*e);
    // Acts on the program's own application object and not through the desktop, since the name
    // lookup of the other lines leaves the program out.
    auto& application = Application::shared();
    application.activate();
    application.reopen();
    c.print("opened the running program again");
    return Outcome::done();
}
}  // namespace

// Each entry gives name, short form, usage, example, summary and action in the order of the fields
// of `CommandForm`, so a swapped text would still compile. The actions that share a helper are
// small lambdas which choose its `Desktop` call; the others are functions from above.
std::vector<CommandForm> desktopCommands() {
    return {
        {"launch", "l", "launch APPLICATION", "launch Calendar",
         "opens an installed application (brings it to the front when it runs)", launch},
        {"quitapp", "qa", "quitapp APPLICATION", "quitapp Notes", "quits a running application",
         [](Console& c, const Arguments& a) { return applicationLine(c, a, &Desktop::quit, "quit"); }},
        {"activate", "a", "activate APPLICATION", "activate Notes", "brings an application to the front",
         [](Console& c, const Arguments& a) { return applicationLine(c, a, &Desktop::activate, "is frontmost"); }},
        {"open", "o", "open APPLICATION [TITLE] [X Y WIDTH HEIGHT]", "open Notes \"Draft\" 200 150 600 400",
         "the application opens a window", open},
        {"close", "", "close WINDOW", "close 12", "the application closes a window (a number or an application's name)",
         [](Console& c, const Arguments& a) {
             // Zero numbers means the line is the window alone, so the `Numbers` argument is left
             // unused here and in the two entries that follow.
             return windowLine(c, a, 0, [](Desktop& d, const WindowState& w, Numbers&) -> std::optional<std::string> {
                 d.closeWindow(w.number);
                 return std::nullopt;
             });
         }},
        {"minimize", "min", "minimize WINDOW", "minimize Notes", "the application minimizes a window",
         [](Console& c, const Arguments& a) {
             return windowLine(c, a, 0, [](Desktop& d, const WindowState& w, Numbers&) -> std::optional<std::string> {
                 d.setMinimized(w.number, true);
                 return std::nullopt;
             });
         }},
        {"restore", "", "restore WINDOW", "restore 12", "the application brings a minimized window back",
         [](Console& c, const Arguments& a) {
             return windowLine(c, a, 0, [](Desktop& d, const WindowState& w, Numbers&) -> std::optional<std::string> {
                 d.setMinimized(w.number, false);
                 return std::nullopt;
             });
         }},
        {"movewindow", "mw", "movewindow WINDOW X Y", "movewindow 12 300 200", "the application moves a window's top-left corner",
         [](Console& c, const Arguments& a) {
             return windowLine(c, a, 2, [](Desktop& d, const WindowState& w, Numbers& n) -> std::optional<std::string> {
                 // Both coordinates are read before the error check, so a bad y stops the move
                 // just as a bad x does.
                 const Point p{n.coordinate(1, "x"), n.coordinate(2, "y")};
                 if (n.error()) return n.error();
                 d.moveWindow(w.number, p);
                 return std::nullopt;
             });
         }},
        {"resize", "rs", "resize WINDOW WIDTH HEIGHT", "resize 12 900 700", "the application resizes a window within its limits",
         [](Console& c, const Arguments& a) {
             return windowLine(c, a, 2, [](Desktop& d, const WindowState& w, Numbers& n) -> std::optional<std::string> {
                 Size s{n.within(1, "width", 1, 100000), n.within(2, "height", 1, 100000)};
                 if (n.error()) return n.error();
                 // The application keeps to its own limits.
                 if (const auto& most = w.behaviour.maxSize) s = {std::min(s.width, most->width), std::min(s.height, most->height)};
                 // The lower limit is applied after the upper one and wins if they contradict each
                 // other: a width of 700 with a largest of 500 and a smallest of 600 becomes 500
                 // and then 600.
                 if (const auto& least = w.behaviour.minSize) s = {std::max(s.width, least->width), std::max(s.height, least->height)};
                 d.resizeWindow(w.number, s);
                 return std::nullopt;
             });
         }},
        {"cli", "", "cli [WORD...]", "cli focusRight",
         "runs the program's command-line client with the words (sliverine --cli WORD...) and prints its exit status",
         cli},
        {"url", "", "url URL", "url sliverine://command/focusLeft", "opens a link, as clicking it would", url},
        {"pasteboard", "pb", "pasteboard [TEXT]", "pasteboard com.example.Notes",
         "prints the text that copying left on the pasteboard, or puts a text there as another application copying it would",
         pasteboard},
        {"hang", "", "hang APPLICATION SECONDS", "hang Mail 5", "the application stops answering for a while (0 ends it)", hang},
        {"refuse", "", "refuse WINDOW shrink|below W H|above W H|nothing", "refuse 12 below 600 400",
         "the window refuses sizes: any shrinking, sizes below or above a limit; nothing clears these", refuse},
        {"connect", "", "connect NAME WIDTH HEIGHT [X Y]", "connect \"Projector\" 1920 1080",
         "connects a display (right of the others without a place)", connect},
        {"disconnect", "", "disconnect DISPLAY", "disconnect \"Studio Monitor\"", "disconnects a display (a name or id)", disconnect},
        {"space", "", "space [DISPLAY] NUMBER", "space \"Built-in Display\" 2",
         "switches a display (the one under the pointer without a name) to its Space of that number", space},
        {"trust", "", "trust [on|off]", "trust on",
         "grants or withdraws the program's Accessibility permission, as in the system's settings (the program notices "
         "within a second); without a word, prints it",
         trust},
        {"reopen", "", "reopen", "reopen",
         "opens the running program again, as a double click on it in the file manager does: it comes to the front and "
         "shows its settings window",
         reopen},
    };
}

}  // namespace platform::sim::console
