#pragma once
// The interrupt, termination and hang-up signals quit the way the Quit command does: they ask
// the application to terminate, on the next turn of the main queue, so the delegate closes the
// command port and lets the window manager bring every window back before the loop ends.

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Runtime.hpp"

namespace sliverine {

/// Routes SIGINT, SIGTERM and SIGHUP to `Application::terminate()`; `received` runs for the
/// signal that starts the quit. A further signal while the quit runs changes nothing:
/// `repeated` runs for it (to say so). The routing lasts as long as the returned sources.
std::vector<std::shared_ptr<platform::SignalSource>> routeQuitSignals(std::function<void(int signal)> received,
                                                                       std::function<void(int signal)> repeated = {});

}  // namespace sliverine
