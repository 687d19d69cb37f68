// Starts Sliverine on the built-in simulated desktop.

#include <csignal>
#include <cstdio>

#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"

int main() {
    using namespace platform;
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

    printLine("sliverine: the simulated desktop is up; running the main loop (interrupt or terminate to quit)");
    std::vector<std::shared_ptr<SignalSource>> signals;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        signals.push_back(SignalSource::create(signo, mainQueue(), [&engine, signo] {
            printLine(std::string("sliverine: received ") + (signo == SIGINT ? "an interrupt" : signo == SIGTERM ? "a termination signal" : "a hang-up") + ", quitting");
            engine.stop();
        }));
    }
    engine.run();
    signals.clear();
    printLine("sliverine: stopped");
    return 0;
}
