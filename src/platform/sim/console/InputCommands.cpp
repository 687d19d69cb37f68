// Lines for the person's keyboard, pointer, scroll wheel and trackpad.

#include <algorithm>
#include <cmath>

#include "platform/input/Event.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/InputDevices.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleArguments.hpp"
#include "platform/sim/console/ConsoleCommands.hpp"

namespace platform::sim::console {

namespace {
/// Gestures and drags move once per display refresh.
constexpr double kFrame = 1.0 / 60.0;

InputDevices& input(Console& c) { return c.world().input(); }

using To = InputDevices::Delivery::To;

/// Where one delivery went, in the person's words.
std::string destination(const Console& console, Desktop& desktop, const InputDevices::Delivery& d) {
    const auto own = desktop.application(desktop.ownProcess());
    const std::string program = own && own->name ? *own->name : "the program";
    const auto named = [&](std::int32_t pid) {
        const auto app = desktop.application(pid);
        return "\"" + (app && app->name ? *app->name : std::string("?")) + "\" (process " + std::to_string(pid) + ")";
    };
    // Matters only for an application delivery with process 0: it tells a key event with no
    // application in front from a pointer event over the bare desktop.
    const bool key = d.event.type() == EventType::keyDown || d.event.type() == EventType::keyUp ||
                     d.event.type() == EventType::flagsChanged;
    switch (d.to) {
        case To::system: return "taken by the system (a system shortcut)";
        case To::otherProgram: return "taken by a hot key of another program (process " + std::to_string(d.pid) + ")";
        case To::hotKey: return "taken by a hot key of " + program;
        case To::tap: return "taken by an event tap of " + program;
        case To::localMonitor: return "taken by " + program + "'s own window";
        case To::ownPanel: return "taken by a panel of " + program;
        case To::ownApplication: return "delivered to " + program + "'s own window";
        case To::application:
            if (d.pid != 0) return "delivered to " + named(d.pid);
            return key ? "taken by nobody (no application is in front)" : "delivered to the desktop (no window under the pointer)";
        // For an event that was watched but not taken, a note from the console replaces the
        // general wording; without a note the text still says that the event tap saw it.
        case To::nobody:
            if (d.watched)
                if (auto note = console.watchNote(d.event)) return *note;
            return d.watched ? "taken by nobody (" + program + "'s event tap watched it)" : "taken by nobody";
        case To::suppressed: return "held back (the pointer rests a moment after the program moved it)";
    }
    // Every case above returns, so this is reached only by a value outside the listed ones.
    return "taken by nobody";
}

/// Once the events sent from `first` on have all arrived, prints in one line where they went:
/// each destination in the order reached, with its count of events when there are several.
std::function<void(Task)> reportWhereItWent(Console& c, std::uint64_t first) {
    // Both lambdas hold the console weakly and lock it again when they run, so a report still
    // waiting for its events does not keep the console alive.
    return [weak = c.weak_from_this(), first](Task finished) {
        auto self = weak.lock();
        if (!self) return;
        // Read when the finish step runs, not when the line starts, so events sent by the line's
        // delayed steps fall below it. The range is half open: with first 12 and last 15, events
        // 12, 13 and 14 are reported.
        const std::uint64_t last = input(*self).sentEvents();
        input(*self).whenDelivered(last, [weak, first, last, finished = std::move(finished)] {
            auto self = weak.lock();
            if (!self) return;
            std::vector<std::pair<std::string, int>> places;
            for (const auto& d : input(*self).deliveries()) {
                if (d.number < first || d.number >= last) continue;
                auto text = destination(*self, self->world().desktop(), d);
                // Deliveries are grouped by their finished text, so two that read the same share
                // one count. The linear search over a vector keeps the order in which destinations
                // were first reached, which a map sorted by text would lose.
                auto it = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == text; });
                if (it == places.end())
                    places.emplace_back(std::move(text), 1);
                else
                    ++it->second;
            }
            std::string line = "input: ";
            if (places.empty()) line += "no event was sent";
            for (std::size_t i = 0; i < places.size(); ++i) {
                line += (i ? "; " : "") + places[i].first;
                // A lone destination is printed without a count; two or more read like "A (2
                // events); B (1 event)".
                if (places.size() > 1)
                    line += " (" + std::to_string(places[i].second) + (places[i].second == 1 ? " event)" : " events)");
            }
            self->print(line);
            finished();
        });
    };
}

// Parses every combination before pressing the first, so a mistake in the third word leaves the
// first two unpressed as well.
Outcome key(Console& c, const Arguments& args) {
    if (auto e = countError(args, 1, 64)) return Outcome::bad(*e);
    std::vector<KeyCombination> combos;
    for (const auto& word : args.words) {
        std::string error;
        const auto combo = parseKeyCombination(word, &error);
        if (!combo) return Outcome::bad(error);
        combos.push_back(*combo);
    }
    for (const auto& combo : combos) input(c).pressKey(combo.keyCode, combo.flags);
    return Outcome::done();
}

// Serves both "hold", which needs exactly one word, and "release", where the word may be left out.
Outcome holdOrRelease(Console& c, const Arguments& args, bool hold) {
    if (auto e = countError(args, hold ? 1 : 0, 1)) return Outcome::bad(*e);
    // Without a word, which only "release" allows, the flags are those down at this moment, cut to
    // the device-independent bits.
    std::uint64_t flags = args.words.empty() ? input(c).modifierFlags() & ModifierFlag::deviceIndependentMask : 0;
    if (!args.words.empty()) {
        std::string bad;
        const auto parsed = parseModifiers(args.words[0], &bad);
        if (!parsed) return Outcome::bad("\"" + bad + "\" is not a modifier (cmd, shift, ctrl, opt, fn, caps)");
        flags = *parsed;
    }
    if (hold)
        input(c).holdModifiers(flags);
    else if (flags)
        input(c).releaseModifiers(flags);
    return Outcome::done();
}

// Maps the whole text to key presses first and presses them in a second loop, so text with one
// character that has no key is refused before any of it is typed.
Outcome typeText(Console& c, const Arguments& args) {
    if (args.text.empty()) return Outcome::bad("the text is missing");
    std::vector<KeyCombination> keys;
    for (std::size_t i = 0; i < args.text.size(); ++i) {
        const auto k = keyTyping(args.text[i]);
        if (!k) {
            // Name the whole character, not one byte of it.
            std::size_t end = i + 1;
            while (end < args.text.size() && (static_cast<unsigned char>(args.text[end]) & 0xC0) == 0x80) ++end;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. For "é", stored as C3 A9,
            // `end` moves from i + 1 to i + 2 and the message quotes both bytes instead of a
            // broken half.
            return Outcome::bad("\"" + args.text.substr(i, end - i) + "\" cannot be typed on the US keyboard");
        }
        keys.push_back(*k);
    }
    for (const auto& k : keys) input(c).pressKey(k.keyCode, k.flags);
    return Outcome::done();
}

/// The point of an optional "X Y" pair; the pointer's place without one.
std::optional<Point> optionalPoint(Console& c, const Arguments& args, std::string* error) {
    if (auto e = countError(args, 0, 2)) {
        *error = *e;
        return std::nullopt;
    }
    // No words is a valid form here and means the pointer's present place; callers that insist on
    // a point must check the count themselves, as `move` does.
    if (args.words.empty()) return input(c).pointerLocation();
    if (args.words.size() == 1) {
        *error = "y is missing";
        return std::nullopt;
    }
    Numbers n(args);
    const Point p{n.coordinate(0, "x"), n.coordinate(1, "y")};
    if (n.error()) *error = *n.error();
    // Both coordinates are read before the error is looked at, so the point is handed out only
    // when neither reading failed. On success `error` is left as it was.
    return n.error() ? std::nullopt : std::optional<Point>(p);
}

Outcome move(Console& c, const Arguments& args) {
    // Demands both numbers up front, because optionalPoint would accept an empty line and "move"
    // would then go to where the pointer already is.
    if (auto e = countError(args, 2, 2)) return Outcome::bad(*e);
    std::string error;
    const auto p = optionalPoint(c, args, &error);
    if (!p) return Outcome::bad(error);
    input(c).movePointer(*p);
    return Outcome::done();
}

Outcome click(Console& c, const Arguments& args, int times) {
    // A last word "right" clicks the right (secondary) button, as a context menu asks.
    Arguments place = args;
    // Only a single click looks for "right". In "doubleclick right" the word stays in place and is
    // taken for a lone x, so the line is refused with "y is missing".
    const bool secondary = times == 1 && !args.words.empty() && equalsIgnoringCase(args.words.back(), "right");
    // Removing the word leaves just the optional point: "click right" becomes an empty line and
    // clicks where the pointer is.
    if (secondary) place.words.pop_back();
    std::string error;
    const auto p = optionalPoint(c, place, &error);
    if (!p) return Outcome::bad(error);
    // The point is fixed before the loop, so both clicks of a double click land on the same spot,
    // sent one straight after the other with no delay.
    for (int i = 0; i < times; ++i) {
        if (secondary) input(c).secondaryClick(*p);
        else input(c).click(*p);
    }
    return Outcome::done();
}

Outcome drag(Console& c, const Arguments& args) {
    // A last word "hold" keeps the button down at the end, so that what a drag shows midway can
    // be looked at; "drop" lets go.
    const bool hold = !args.words.empty() && args.words.size() > 4 && equalsIgnoringCase(args.words.back(), "hold");
    // Counts the words without "hold", so the step count is found in either form: "drag 0 0 9 9
    // hold" gives 4 and uses 10 steps, "drag 0 0 9 9 20 hold" gives 5 and uses 20.
    const std::size_t numbers = args.words.size() - (hold ? 1 : 0);
    if (auto e = countError(args, 4, hold ? 6 : 5)) return Outcome::bad(*e);
    // Refused before anything moves, since a second drag would otherwise begin with the button
    // already down.
    if (input(c).isButtonDown()) return Outcome::bad("the button is held from an earlier drag; \"drop\" lets go of it");
    Numbers n(args);
    const Point from{n.coordinate(0, "x1"), n.coordinate(1, "y1")};
    const Point to{n.coordinate(2, "x2"), n.coordinate(3, "y2")};
    const int steps = numbers > 4 ? static_cast<int>(n.whole(4, "steps", 1, 600)) : 10;
    if (n.error()) return Outcome::bad(*n.error());
    // The pointer has to reach the start before the button goes down; in the other order the press
    // would land wherever the pointer was.
    input(c).movePointer(from);
    input(c).mouseDown();
    for (int i = 1; i <= steps; ++i) {
        // Counting from 1 leaves out the start, already reached, and makes t exactly 1 at the last
        // step. From 300,50 to 600,120 in 10 steps, the first stop is 330,57 and the last is
        // 600,120.
        const double t = static_cast<double>(i) / steps;
        const Point p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        // The release runs in the same task as the last move and after it, so the button comes up
        // at the end point. With "hold" no step releases it, and isButtonDown then blocks another
        // drag until "drop".
        c.after(i * kFrame, [&c, p, letGo = i == steps && !hold] {
            input(c).movePointer(p);
            if (letGo) input(c).mouseUp();
        });
    }
    // Equals the delay of the last step: 10 steps take 10/60 of a second.
    return Outcome::done(steps * kFrame);
}

Outcome drop(Console& c, const Arguments& args) {
    std::string error;
    const auto p = optionalPoint(c, args, &error);
    if (!p) return Outcome::bad(error);
    if (!input(c).isButtonDown()) return Outcome::bad("no button is held (\"drag X1 Y1 X2 Y2 hold\" holds one)");
    // Without a point, or with the one the pointer is already at, no move is sent and only the
    // release follows.
    if (*p != input(c).pointerLocation()) input(c).movePointer(*p);
    input(c).mouseUp();
    return Outcome::done();
}

Outcome scroll(Console& c, const Arguments& args) {
    if (auto e = countError(args, 2, 4)) return Outcome::bad(*e);
    Numbers n(args);
    const double dx = n.within(0, "dx", -100000, 100000);
    const double dy = n.within(1, "dy", -100000, 100000);
    if (n.error()) return Outcome::bad(*n.error());
    bool continuous = false;
    std::optional<std::uint64_t> flags;
    // The options may come in either order and a later one replaces an earlier one of its kind:
    // "shift ctrl" as two words scrolls with ctrl alone. Without modifiers `flags` stays unset,
    // which is different from being set to 0.
    for (std::size_t i = 2; i < args.words.size(); ++i) {
        const auto& w = args.words[i];
        if (equalsIgnoringCase(w, "notched") || equalsIgnoringCase(w, "wheel")) {
            continuous = false;
        } else if (equalsIgnoringCase(w, "continuous") || equalsIgnoringCase(w, "trackpad")) {
            continuous = true;
        } else if (auto m = parseModifiers(w)) {
            flags = *m;
        } else {
            return Outcome::bad("\"" + w + "\" is neither notched, continuous nor modifiers");
        }
    }
    // A wheel turns in notches of 10 points; a trackpad reports a phased run of samples ending
    // with an empty one.
    const double largest = std::max(std::abs(dx), std::abs(dy));
    // For a dy of -120 the trackpad gives 6 samples of -20 and the wheel 12 of -10. Past the cap
    // of 60 the samples grow instead: 1200 on the wheel becomes 60 of 20. The trackpad's minimum
    // of 2 ensures a began and a changed sample before the ended one.
    const int samples = continuous ? std::clamp(static_cast<int>(std::ceil(largest / 20)), 2, 60)
                                   : std::clamp(static_cast<int>(std::ceil(largest / 10)), 1, 60);
    for (int i = 0; i <= samples; ++i) {
        // The loop runs one turn past the samples for the trackpad's closing one; the wheel has
        // none and stops here.
        if (!continuous && i == samples) break;
        InputDevices::Scroll s;
        s.continuous = continuous;
        s.flags = flags;
        // The deltas are filled in only for real samples, so the shares add up to dx and dy and
        // the closing sample adds no distance.
        if (i < samples) {
            s.deltaX = dx / samples;
            s.deltaY = dy / samples;
        }
        if (continuous) s.phase = i == 0 ? ScrollPhase::began : i == samples ? ScrollPhase::ended : ScrollPhase::changed;
        // The first sample goes out at once and sample i follows i refreshes later.
        if (i == 0)
            input(c).scroll(s);
        else
            c.after(i * kFrame, [&c, s] { input(c).scroll(s); });
    }
    // The last index sent is `samples` for the trackpad and one less for the wheel, so 6 trackpad
    // samples take 6 refreshes and 12 notches take 11.
    return Outcome::done((continuous ? samples : samples - 1) * kFrame);
}

Outcome swipe(Console& c, const Arguments& args) {
    if (auto e = countError(args, 2, 4)) return Outcome::bad(*e);
    Numbers n(args);
    const int fingers = static_cast<int>(n.whole(0, "fingers", 1, 5));
    if (n.error()) return Outcome::bad(*n.error());
    const auto& direction = args.words[1];
    Point along;
    // A unit step in the direction of travel, with y growing downwards, so "up" is negative.
    if (equalsIgnoringCase(direction, "left")) along = {-1, 0};
    else if (equalsIgnoringCase(direction, "right")) along = {1, 0};
    else if (equalsIgnoringCase(direction, "up")) along = {0, -1};
    else if (equalsIgnoringCase(direction, "down")) along = {0, 1};
    else return Outcome::bad("\"" + direction + "\" is not a direction (left, right, up, down)");
    const double distance = args.words.size() > 2 ? n.within(2, "distance", 0.001, 1) : 0.3;
    const double speed = args.words.size() > 3 ? n.within(3, "speed", 0.01, 100) : 1.0;
    // Has to come before the step count, which divides by speed: the accepted range starts at
    // 0.01, so a speed of 0 is turned away here.
    if (n.error()) return Outcome::bad(*n.error());
    // Distances are shares of the trackpad's width or height, speed is such shares per second;
    // the fingers travel across the middle of the trackpad.
    const Point start{0.5 - along.x * distance / 2, 0.5 - along.y * distance / 2};
    // Travel time in refreshes, rounded up: 0.33 at speed 1 is 19.8 and becomes 20. At least 2
    // moves are made however short or fast the swipe.
    const int steps = std::max(2, static_cast<int>(std::ceil(distance / speed / kFrame)));
    input(c).touches(InputDevices::fingers(fingers, start, TouchPhase::began));
    // One turn more than the moves, to lift the fingers. There t is held at 1, so they end exactly
    // where the last move left them instead of one step beyond.
    for (int i = 1; i <= steps + 1; ++i) {
        const double t = std::min(1.0, static_cast<double>(i) / steps);
        const Point p{start.x + along.x * distance * t, start.y + along.y * distance * t};
        const auto phase = i <= steps ? TouchPhase::moved : TouchPhase::ended;
        c.after(i * kFrame, [&c, fingers, p, phase] { input(c).touches(InputDevices::fingers(fingers, p, phase)); });
    }
    return Outcome::done((steps + 1) * kFrame);
}
}  // namespace

// Builds the table of input lines, then wraps each form's run so that reporting is written once
// and a form added to the list gets it too.
std::vector<CommandForm> inputCommands() {
    std::vector<CommandForm> forms = {
        {"key", "k", "key COMBO [COMBO ...]", "key ctrl+opt+right",
         "presses and releases keys with modifiers (cmd, shift, ctrl, opt, fn) on the US keyboard", key},
        {"hold", "", "hold MODIFIERS", "hold cmd+shift", "presses modifier keys and keeps them down",
         [](Console& c, const Arguments& a) { return holdOrRelease(c, a, true); }},
        {"release", "", "release [MODIFIERS]", "release cmd", "lets go of held modifier keys (all of them without a word)",
         [](Console& c, const Arguments& a) { return holdOrRelease(c, a, false); }},
        {"type", "t", "type TEXT", "type hello world", "types text into the frontmost application", typeText},
        {"move", "m", "move X Y", "move 700 400", "moves the pointer to a point of the global screen space", move},
        {"click", "c", "click [X Y] [right]", "click 700 400",
         "clicks the left button (where the pointer is without a point); with right the right button, which opens a "
         "context menu (as does a click with ctrl held)",
         [](Console& c, const Arguments& a) { return click(c, a, 1); }},
        {"doubleclick", "dc", "doubleclick [X Y]", "doubleclick 700 400", "clicks twice",
         [](Console& c, const Arguments& a) { return click(c, a, 2); }},
        {"drag", "d", "drag X1 Y1 X2 Y2 [STEPS] [hold]", "drag 300 50 600 120 10",
         "holds the left button from one point to another in steps, one per display refresh; with hold it "
         "stays down at the end",
         drag},
        {"drop", "", "drop [X Y]", "drop 600 120", "lets go of the button a drag holds (after moving there)", drop},
        {"scroll", "s", "scroll DX DY [notched|continuous] [MODIFIERS]", "scroll 0 -120 continuous shift",
         "scrolls at the pointer with a notched wheel (the default) or a trackpad", scroll},
        {"swipe", "sw", "swipe FINGERS left|right|up|down [DISTANCE [SPEED]]", "swipe 4 left 0.4 1.5",
         "swipes fingers across the trackpad: a distance in trackpad widths (0.3), a speed in widths per second (1)",
         swipe},
    };
    // Every input line says where its input went once it has arrived.
    for (auto& form : forms) {
        // The original function is moved into the new lambda before the lambda takes its place, so
        // the wrapper calls the command and not itself.
        form.run = [run = std::move(form.run)](Console& c, const Arguments& a) {
            // Must be read before the command runs, because many commands send their first events
            // straight away and those would otherwise fall outside the report.
            const std::uint64_t first = input(c).sentEvents();
            auto outcome = run(c, a);
            // A refused line gets no report; the commands check their arguments before sending, so
            // there would be nothing to tell.
            if (!outcome.error) outcome.finish = reportWhereItWent(c, first);
            return outcome;
        };
    }
    return forms;
}

}  // namespace platform::sim::console
