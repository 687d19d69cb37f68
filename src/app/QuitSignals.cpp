/*
 * Turns process signals into one orderly quit: the first to arrive starts it, and later ones of
 * whichever kind are only reported.
 */
#include "app/QuitSignals.hpp"

#include <csignal>

#include "platform/appkit/Application.hpp"

namespace sliverine {

std::vector<std::shared_ptr<platform::SignalSource>> routeQuitSignals(std::function<void(int signal)> received,
                                                                       std::function<void(int signal)> repeated) {
    // One flag is shared by the three handlers, so SIGTERM after SIGINT counts as a repeat. It is
    // not reset, as a quit is started once.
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
            platform::mainQueue()->async([] { platform::Application::shared().terminate(); });
        }));
    }
    return sources;
}

}  // namespace sliverine
