// Sliverine on the built-in simulated desktop. `sliverine` (main.cpp) hands its process to this
// executable whenever it is not started as the command-line client.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/ProgramMain.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleSession.hpp"
#include "program/ProgramLines.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/WindowServer.hpp"

namespace {

using namespace platform;

/// The simulated desktop on real threads, with the user's real home, the default scene and a
/// person at the console: their keyboard, pointer and applications.
class SimulatedDesktop final : public sliverine::ProgramDesktop {
public:
    explicit SimulatedDesktop(sim::console::ConsoleOptions options) : options_(std::move(options)), world_(worldOptions()) {}

    bool loadScene() {
        std::string sceneError;
        if (world_.loadScene(sim::defaultScenePath(), &sceneError)) return true;
        printLine("sliverine: the scene cannot be loaded: " + sceneError);
        return false;
    }

    void announce() override {
        // The settings learn the connected displays from the screen list whenever they are first opened.
        sliverine::installCurrentDisplaysForSettings();
        printLine("sliverine: loaded the scene " + sim::defaultScenePath().string());
        for (const auto& d : sliverine::currentDisplays())
            printLine("sliverine: display \"" + d.name + "\" (" + d.id + ")" + (d.isPrimary ? ", primary" : ""));
        printLine("sliverine: " + std::to_string(Workspace::runningApplications().size()) + " running applications, " +
                  std::to_string(sliverine::WindowServer::entries().size()) + " windows on screen");
        auto& settings = sliverine::AppSettings::shared();
        // What the start stored is written before the program says where its settings live.
        std::optional<std::string> saveError;
        if (Defaults::standard()->flush() != Defaults::WriteResult::ok)
            saveError = Defaults::standard()->lastWriteError().value_or("the unreadable file cannot be moved aside");
        printLine("sliverine: settings read from " + (world_.configDirectory() / world_.bundleIdentifier()).string() +
                  " (" + (settings.enabled.get() ? "tiling enabled" : "tiling disabled") + ")" +
                  (saveError ? "; they cannot be saved: " + *saveError : std::string()));
        // The application object writes the pictures of the screens each time they settle.
        if (const char* dir = std::getenv("SLIVERINE_SCREEN_DIR"); dir && *dir)
            printLine("sliverine: writing screen images to " + std::string(dir));
    }

    // The console's "strips" and "keys" lines look at the window manager.
    void managerSettled(const std::weak_ptr<sliverine::WindowManager>& manager) override {
        console_ = std::make_unique<sim::console::ConsoleSession>(
            world_, options_,
            sim::console::ProgramAdditions{sliverine::programConsoleLines(manager), sliverine::programWatchNote(manager)});
    }

    void loopEnded() override { console_.reset(); }

private:
    static sim::World::Options worldOptions() {
        sim::World::Options options;
        options.virtualTime = false;
        options.realHome = true;
        return options;
    }

    sim::console::ConsoleOptions options_;
    sim::World world_;
    std::unique_ptr<sim::console::ConsoleSession> console_;
};

/// The console's options, then the world and its scene; a help text or a refusal ends the run.
std::variant<int, std::unique_ptr<sliverine::ProgramDesktop>> makeDesktop(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::string optionError;
    const auto consoleOptions = sim::console::parseOptions(static_cast<int>(argv.size()), argv.data(), &optionError);
    if (!consoleOptions) {
        printLine("sliverine: " + optionError + " (--help lists the options)");
        return 2;
    }
    if (consoleOptions->help) {
        std::fputs(sim::console::helpText().c_str(), stdout);
        return 0;
    }
    if (const auto problem = sim::resourcesFolderProblem()) {
        printLine("sliverine: " + *problem);
        return 2;
    }
    auto desktop = std::make_unique<SimulatedDesktop>(*consoleOptions);
    if (!desktop->loadScene()) return 1;
    return std::unique_ptr<sliverine::ProgramDesktop>(std::move(desktop));
}

}  // namespace

int main(int argc, char** argv) {
    return sliverine::programMain(std::vector<std::string>(argv, argv + argc), makeDesktop);
}
