/*
 * Turns three process signals into one stop of the window manager: the first starts it, later ones
 * are only reported.
 */
#include "window_manager/QuitSignals.hpp"

#include <csignal>

#include "window_manager/WindowManager.hpp"

namespace sliverine {

std::vector<std::shared_ptr<platform::SignalSource>> routeQuitSignals(std::weak_ptr<WindowManager> manager,
                                                                       std::function<void(int signal)> received,
                                                                       std::function<void()> ended,
                                                                       std::function<void(int signal)> repeated) {
    // Each handler copies this pointer, so all three share one flag that outlives this call; they
    // run on the main queue, so it needs no lock.
    auto quitting = std::make_shared<bool>(false);
    std::vector<std::shared_ptr<platform::SignalSource>> sources;
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        sources.push_back(platform::SignalSource::create(signo, platform::mainQueue(), [=] {
            if (*quitting) {
                if (repeated) repeated(signo);
                return;
            }
            *quitting = true;
            if (received) received(signo);
            if (auto m = manager.lock()) {
                m->stop(ended);
            } else if (ended) {
                // With the manager gone there is nothing to wait for, so the quit ends at once.
                ended();
            }
        }));
    }
    return sources;
}

}  // namespace sliverine
