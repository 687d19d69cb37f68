// Starts Sliverine on the built-in simulated desktop.

#include <csignal>
#include <cstdio>

#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/ScreenImages.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleSession.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/ax/AXElement.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/QuitSignals.hpp"
#include "window_manager/WindowManager.hpp"

int main(int argc, char** argv) {
    using namespace platform;
    std::string optionError;
    const auto consoleOptions = sim::console::parseOptions(argc, argv, &optionError);
    if (!consoleOptions) {
        printLine("sliverine: " + optionError + " (--help lists the options)");
        return 2;
    }
    if (consoleOptions->help) {
        std::fputs(sim::console::helpText().c_str(), stdout);
        return 0;
    }
    sim::World::Options options;
    options.virtualTime = false;
    options.realHome = true;
    sim::World world(options);
    auto& engine = *world.threadEngine();
    std::string sceneError;
    if (!world.loadScene(sim::defaultScenePath(), &sceneError)) {
        printLine("sliverine: the scene cannot be loaded: " + sceneError);
        return 1;
    }

    // The settings learn the connected displays from the screen list whenever they are first opened.
    sliverine::installCurrentDisplaysForSettings();
    printLine("sliverine: loaded the scene " + sim::defaultScenePath().string());
    for (const auto& d : sliverine::currentDisplays())
        printLine("sliverine: display \"" + d.name + "\" (" + d.id + ")" + (d.isPrimary ? ", primary" : ""));
    printLine("sliverine: " + std::to_string(Workspace::runningApplications().size()) + " running applications, " +
              std::to_string(sliverine::WindowServer::entries().size()) + " windows on screen");
    auto& settings = sliverine::AppSettings::shared();
    printLine("sliverine: settings read from " + (world.configDirectory() / world.bundleIdentifier()).string() + " (" +
              (settings.enabled.get() ? "tiling enabled" : "tiling disabled") + ")");

    // Pictures of the screens, each time they settle, when SLIVERINE_SCREEN_DIR names a folder.
    auto screenImages = sim::ScreenImages::writeOnSettleFromEnvironment(world);
    if (screenImages) printLine("sliverine: writing screen images to " + std::string(std::getenv("SLIVERINE_SCREEN_DIR")));

    // The window manager tiles once the process is trusted for Accessibility. An interrupt, a
    // termination signal or a hang-up stops it, which brings back every window it moved, and the
    // loop ends when that is done.
    auto& manager = sliverine::WindowManager::shared();
    if (axIsProcessTrusted()) manager.start();
    auto signals = sliverine::routeQuitSignals(
        manager.weak_from_this(),
        [](int signo) {
            printLine(std::string("sliverine: received ") + (signo == SIGINT ? "an interrupt" : signo == SIGTERM ? "a termination signal" : "a hang-up") + ", quitting");
        },
        [&engine] { engine.stop(); });
    // A person at the desktop: their keyboard, pointer and applications, from the console.
    auto console = std::make_unique<sim::console::ConsoleSession>(world, *consoleOptions);
    printLine("sliverine: running the main loop (interrupt or terminate to quit)");
    engine.run();
    console.reset();
    signals.clear();
    screenImages.reset();
    printLine("sliverine: stopped");
    return 0;
}
