#pragma once
// What the program adds to the simulated desktop's console and to its last words, over the
// window manager: the "strips" and "keys" lines, and the lines that say how the stop left the
// windows.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/console/Console.hpp"
#include "settings/KeyCombo.hpp"

namespace sliverine {

class WindowManager;

/// "strips": each managed display's strips in the strip notation, windows by number and title.
/// "keys": the hot keys in force, each with the title of its command.
std::vector<platform::sim::console::CommandForm> programConsoleLines(std::weak_ptr<WindowManager> manager);

/// The program's words for a trackpad gesture its listen-only tap watched: followed by its swipe,
/// or taken by nobody because no swipe of the program listens for that many fingers (or swipes
/// are off, or nothing is managed); none for other events.
std::function<std::optional<std::string>(const platform::Event&)> programWatchNote(std::weak_ptr<WindowManager> manager);

/// A combination as the console's "key" line reads it: "ctrl+opt+left".
std::string consoleCombination(const KeyCombo& combo);

/// Runs `ready` on the main queue once the manager has finished its start and laid out the
/// windows it found (every managed display has its strip, no refresh is pending, no animation
/// runs), or at once
/// when it is not running; after `limit` seconds in any case. The console starts then, so that
/// the first lines of a script meet the strips a person would see.
void whenManagerSettled(std::weak_ptr<WindowManager> manager, std::function<void()> ready, double limit = 5.0);

/// After a stop: how many windows are back on screen, and how many could not be returned (which
/// the next start brings back). Nothing when the manager was not stopped.
std::vector<std::string> stopSummaryLines(const WindowManager& manager);

}  // namespace sliverine
