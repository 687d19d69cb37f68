// The console's lines: any text a person types gives an action or a one-line error, never a
// fault, on a small desktop that the lines of one input keep changing.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
#include "platform/sim/console/ConsoleText.hpp"

namespace {
using namespace platform::sim;

struct Desk {
    Desk() {
        DisplaySpec display;
        display.name = "Built-in";
        display.frame = {0, 0, 1512, 982};
        display.spaces = {{1}, {2}};
        world.desktop().addDisplay(display);
        world.desktop().installApplication({"org.example.Calendar", "Calendar", "/Applications/Calendar.app", {}, {}});
        ApplicationSpec notes;
        notes.name = "Notes";
        notes.bundleIdentifier = "org.example.Notes";
        const auto pid = world.desktop().launch(notes);
        WindowSpec window;
        window.number = 11;
        if (pid) world.desktop().openWindow(*pid, window);
        console::Console::Options options;
        options.print = [](std::string_view) {};
        options.quit = [] {};
        options.screenFolder = world.home() / "screens";
        console = console::Console::create(world, options);
    }
    World world;
    std::shared_ptr<console::Console> console;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Desk desk;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Pictures of the screens take long to draw and say nothing about the lines.
        const auto words = console::splitWords(line);
        if (words && !words->empty() && desk.console->find(words->front()) == desk.console->find("screens")) continue;
        const auto outcome = desk.console->run(line);
        if (outcome.error && outcome.busyFor != 0) __builtin_trap();  // a line not understood does nothing
        desk.world.advance(std::min(outcome.busyFor, 0.5) + 0.02);
    }
    return 0;
}
