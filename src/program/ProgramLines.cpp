/*
 * Puts the window manager's state into words for the simulated desktop's console: its strips, its
 * hot keys, what becomes of a trackpad gesture, and how a stop left the windows. The console
 * commands and the gesture note hold the manager weakly and lock it on each use, so they neither
 * keep it alive nor fail once it is gone. `whenManagerSettled` polls the manager on the main queue
 * and releases its callback when the layout has come to rest or the time is up. `stopSummaryLines`
 * has something to say only after a stop has recorded its result.
 */
#include "program/ProgramLines.hpp"

#include <algorithm>
#include <utility>

#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleArguments.hpp"
#include "platform/sim/console/DesktopPlaces.hpp"
#include "strip/StripText.hpp"
#include "system/SwipeTracker.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {

namespace {

using platform::sim::console::Arguments;
using platform::sim::console::Console;
using platform::sim::console::Outcome;
namespace sim = platform::sim;

std::string countText(std::size_t n, const char* one, const char* many) {
    // Only exactly one takes the singular, so zero reads "0 windows".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// "display 1 \"Built-in Display\", Space 2" as "displays" names them; for a strip across several
/// displays, each member display with the Space it shows.
std::string stripPlace(const std::vector<sim::DisplayState>& displays, const DisplayState& state, std::int64_t space) {
    const bool span = !state.spanMembers.empty();
    const auto members = span ? state.spanMembers : std::vector<DisplayInfo>{state.info};
    std::string text;
    for (const auto& member : members) {
        if (!text.empty()) text += " + ";
        text += "display " + std::to_string(member.displayID) + " \"" + member.name + "\"";
        // The given Space applies to a strip on a single display. Each member of a span shows a
        // Space of its own, so there it is looked up by display id, and the given one remains only
        // if the display is not in the list.
        auto shown = space;
        if (span)
            for (const auto& d : displays)
                if (d.id == member.displayID) shown = d.currentSpace;
        // A Space that is found on another display, or not at all, gets no number; the text then
        // names the display alone.
        if (const auto place = platform::sim::console::spacePlace(displays, shown); place && place->display == member.displayID)
            text += ", Space " + std::to_string(place->number);
    }
    return text;
}

Outcome strips(Console& c, const Arguments& args, const std::weak_ptr<WindowManager>& weak) {
    if (auto e = platform::sim::console::countError(args, 0, 0)) return Outcome::bad(*e);
    const auto manager = weak.lock();
    // A manager that is gone and one that is stopped get the same answer, and the command still
    // counts as done: this is a state to report, not a wrong use of the command.
    if (!manager || !manager->isRunning) {
        c.print("the window manager is not running: no display is managed");
        return Outcome::done();
    }
    auto& desktop = c.world().desktop();
    const auto displays = desktop.displays();
    // A strip can still hold a window that the desktop no longer has; it is listed as closed
    // instead of being skipped. An application without a name is given by its process number.
    const auto windowLine = [&](WindowID id) {
        const auto window = desktop.window(id);
        if (!window) return "  " + std::to_string(id) + " (closed)";
        const auto app = desktop.application(window->pid);
        return "  " + std::to_string(id) + " \"" + window->title.value_or("") + "\" (" +
               (app && app->name ? *app->name : "process " + std::to_string(window->pid)) + ")";
    };
    const auto name = [](WindowID id) { return std::to_string(id); };
    bool any = false;
    for (const auto& state : manager->activeDisplayStates()) {
        if (!manager->isManaged(*state)) continue;
        any = true;
        const auto shown = state->currentStrip();
        const auto print = [&](const StripRef& strip, const DisplayStripKey& key) {
            std::string head = stripPlace(displays, *state, key.spaceID);
            if (key.workspace) head += ", workspace " + std::to_string(*key.workspace);
            if (strip == shown) head += " (shown)";
            c.print(head + ": " + (strip->columns.empty() ? "no windows" : stripText(*strip, name, key, ProportionText::fourDecimals)));
            for (const auto& column : strip->columns)
                for (auto id : column->windows) c.print(windowLine(id));
        };
        // Both maps are gathered into one list so that empty references can be dropped before
        // deciding whether there is any strip to print. Keys of `strips` hold only a Space, so a
        // full key without a workspace is made for them; `extraStrips` has full keys already.
        std::vector<std::pair<DisplayStripKey, StripRef>> all;
        for (const auto& [space, strip] : state->strips) all.emplace_back(DisplayStripKey{state->info.id, space, std::nullopt}, strip);
        for (const auto& [key, strip] : state->extraStrips) all.emplace_back(key, strip);
        std::erase_if(all, [](const auto& entry) { return !entry.second; });
        if (all.empty()) c.print(stripPlace(displays, *state, state->space.id) + ": no strip yet");
        for (const auto& [key, strip] : all) print(strip, key);
    }
    if (!any) c.print("no display is managed (the settings choose the managed displays)");
    return Outcome::done();
}

Outcome keys(Console& c, const Arguments& args, const std::weak_ptr<WindowManager>& weak) {
    if (auto e = platform::sim::console::countError(args, 0, 0)) return Outcome::bad(*e);
    const auto manager = weak.lock();
    std::vector<HotKeyBinding> inForce;
    // The bindings are copied out so that they can be sorted. Without a manager the list stays
    // empty, and the early return below keeps the later use of `manager` from meeting null.
    if (manager)
        for (const auto& [id, binding] : manager->hotkeys->actions()) inForce.push_back(binding);
    if (inForce.empty()) {
        c.print(manager && manager->isRunning ? "no hot key is in force now"
                                              : "no hot key is in force: the window manager is not running");
        return Outcome::done();
    }
    // In the order of the commands, each command's keys in the order the settings give them.
    const auto bindings = manager->hotkeys->bindings();
    // Sorts by command first, then by the place of the combination in that command's settings. If
    // the settings give a command two combinations, they rank 0 and 1, and one that is not among
    // them ranks 2, after both. A command without an entry gets place 0.
    const auto rank = [&bindings](const HotKeyBinding& b) {
        const auto it = bindings.find(b.action);
        const auto position = it == bindings.end() ? 0 : std::find(it->second.begin(), it->second.end(), b.combo) - it->second.begin();
        return std::pair{static_cast<int>(b.action), position};
    };
    std::stable_sort(inForce.begin(), inForce.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    for (const auto& binding : inForce) {
        auto combo = consoleCombination(binding.combo);
        // Pads to a column of 20 so that the titles line up: "ctrl+opt+left" has 13 characters and
        // gets 7 spaces. A longer combination is kept whole and pushes its title to the right.
        if (combo.size() < 20) combo.resize(20, ' ');
        c.print(combo + "  " + title(binding.action));
    }
    return Outcome::done();
}

}  // namespace

std::string consoleCombination(const KeyCombo& combo) {
    // The console's text takes a 16-bit key code. A larger one would be cut by the cast below,
    // 0x10000 becoming 0 and so naming another key; it is shown by its display text instead.
    if (combo.keyCode > 0xFFFF) return combo.displayText();
    // The combination's modifier masks and the flags of `combinationText` are separate sets of
    // bits, so each modifier is carried over by itself.
    std::uint64_t flags = 0;
    if (combo.modifiers & KeyCombo::controlMask) flags |= KeyCombo::controlFlag;
    if (combo.modifiers & KeyCombo::optionMask) flags |= KeyCombo::optionFlag;
    if (combo.modifiers & KeyCombo::shiftMask) flags |= KeyCombo::shiftFlag;
    if (combo.modifiers & KeyCombo::commandMask) flags |= KeyCombo::commandFlag;
    return platform::sim::console::combinationText(static_cast<std::uint16_t>(combo.keyCode), flags);
}

std::vector<platform::sim::console::CommandForm> programConsoleLines(std::weak_ptr<WindowManager> manager) {
    return {
        {"strips", "", "strips", "strips",
         "prints each managed display's strips: [a|b] is a stack, <a|b> tabs, * the focused window, @ a width "
         "other than half, !L or !R a pinned column; each window follows with its title",
         [manager](Console& c, const Arguments& a) { return strips(c, a, manager); }},
        {"keys", "", "keys", "keys", "lists the hot keys in force and what each does (press one with \"key\")",
         [manager](Console& c, const Arguments& a) { return keys(c, a, manager); }},
    };
}

void whenManagerSettled(std::weak_ptr<WindowManager> manager, std::function<void()> ready, double limit) {
    // Any pending work counts as unsettled, because it can still change the strips. A stopped
    // manager counts as settled, since waiting for it would only use up the limit.
    const auto settled = [](const WindowManager& m) {
        if (!m.isRunning) return true;
        if (!m.startupDone || m.refreshScheduled || m.reconcileScheduled || !m.batchWaiting.empty() || m.animator->link)
            return false;
        for (const auto& state : m.activeDisplayStates())
            if (m.isManaged(*state) && !state->currentStrip()) return false;
        return true;
    };
    constexpr double interval = 0.05;
    const auto m = manager.lock();
    // `ready` is posted to the queue even when there is nothing to wait for, so it never runs
    // inside the caller's own call. A manager that is destroyed during the wait also ends it.
    if (!m || settled(*m) || limit <= 0) {
        platform::mainQueue()->async(std::move(ready));
        return;
    }
    // Each round takes 0.05 seconds off the limit, so the default of 5 allows about a hundred
    // rounds. Only the requested delays are counted, not the time a busy queue adds. The manager
    // is captured weakly, so waiting does not prolong its life.
    platform::mainQueue()->asyncAfter(interval, [manager = std::move(manager), ready = std::move(ready), limit]() mutable {
        whenManagerSettled(std::move(manager), std::move(ready), limit - interval);
    });
}

std::vector<std::string> stopSummaryLines(const WindowManager& manager) {
    const auto& returns = manager.lastStopReturns;
    if (!returns) return {};
    // With 3 windows back and 1 not returned, the lines say "3 windows are back on screen" and "1
    // window could not be returned; the next start brings it back".
    std::vector<std::string> lines{"sliverine: " + countText(returns->back, "window is", "windows are") + " back on screen"};
    lines.push_back(returns->notReturned == 0
                        ? "sliverine: every window the window manager moved was returned"
                        : "sliverine: " + countText(returns->notReturned, "window", "windows") +
                              " could not be returned; the next start brings " +
                              (returns->notReturned == 1 ? "it" : "them") + " back");
    return lines;
}

std::function<std::optional<std::string>(const platform::Event&)> programWatchNote(std::weak_ptr<WindowManager> manager) {
    // Fingers lifting end the gesture under way: they are said in its words.
    auto underWay = std::make_shared<std::optional<std::string>>();
    // The words under way are held by a shared pointer, so copies of the returned function
    // continue the same gesture.
    return [manager = std::move(manager), underWay](const platform::Event& event) -> std::optional<std::string> {
        if (event.type() != platform::EventType::gesture) return std::nullopt;
        const auto appEvent = platform::AppEvent::fromEvent(event);
        const auto self = manager.lock();
        if (!appEvent || !self) return std::nullopt;
        const std::int64_t fingers = SwipeTracker::touchSummary(*appEvent).count;
        // The exchange hands out the last words and clears them, so a further event without
        // fingers says nothing until a new gesture starts.
        if (fingers == 0) return std::exchange(*underWay, std::nullopt);
        const std::int64_t listened = self->settings.swipeFingers.get();
        // The first reason that applies is given, from the general setting down to the state of
        // the displays. With swipes set to 3 fingers, a touch of 4 is "taken by nobody" whether or
        // not a display is managed. Each event overwrites the words, so the lift repeats the most
        // recent ones.
        if (!self->settings.swipeEnabled.get())
            *underWay = "taken by nobody (Sliverine's swipes are off)";
        else if (fingers != listened)
            *underWay = "taken by nobody (no gesture of Sliverine listens for " +
                        countText(static_cast<std::size_t>(fingers), "finger", "fingers") + "; its swipes take " +
                        std::to_string(listened) + ")";
        else if (!self->isManaging())
            *underWay = "taken by nobody (Sliverine manages no display now)";
        else
            *underWay = "followed by Sliverine's " + std::to_string(listened) + "-finger swipe";
        return *underWay;
    };
}

}  // namespace sliverine
