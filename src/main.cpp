// Starts Sliverine on the built-in simulated desktop.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "platform/appkit/Workspace.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/WindowServer.hpp"

namespace {

const char* signalName(int signo) {
    switch (signo) {
        case SIGINT: return "an interrupt";
        case SIGTERM: return "a termination signal";
        default: return "a hang-up";
    }
}

/// Takes interrupt, terminate and hang-up away from their default action: each runs `stop` on the
/// main queue, once the main loop runs. Held until the returned sources are released.
std::vector<std::shared_ptr<platform::SignalSource>> installStopSignals(std::function<void()> stop) {
    std::vector<std::shared_ptr<platform::SignalSource>> sources;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        sources.push_back(platform::SignalSource::create(signo, platform::mainQueue(), [stop, signo] {
            platform::printLine(std::string("sliverine: received ") + signalName(signo) + ", quitting");
            stop();
        }));
    }
    return sources;
}

}  // namespace

int main() {
    using namespace platform;
    // A reader that goes away (a closed pipe or socket) makes the write fail with an error the
    // caller reports, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);

    sim::World::Options options;
    options.virtualTime = false;
    options.realHome = true;
    sim::World world(options);
    auto& engine = *world.threadEngine();

    // What a stop signal does. The signals are taken over before the program says anything, so a
    // signal sent as soon as it speaks is never lost to the default action.
    std::function<void()> stop = [&engine] { engine.stop(); };
    auto signals = installStopSignals(stop);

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
    // The application object writes the pictures of the screens each time they settle.
    if (const char* dir = std::getenv("SLIVERINE_SCREEN_DIR"); dir && *dir)
        printLine("sliverine: writing screen images to " + std::string(dir));

    printLine("sliverine: running the main loop (interrupt or terminate to quit)");
    engine.run();

    signals.clear();
    printLine("sliverine: stopped");
    return 0;
}
