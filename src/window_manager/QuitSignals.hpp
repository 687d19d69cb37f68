#pragma once
// The interrupt, termination and hang-up signals all quit the same way: the window manager stops
// (bringing back every window it moved) and the main loop ends once the stop has completed.

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Runtime.hpp"

namespace sliverine {

class WindowManager;

/// Routes SIGINT, SIGTERM and SIGHUP to `manager.stop`; `received` runs for the signal that
/// starts the quit, `ended` once the stop completes. A further signal while the quit runs
/// changes nothing: `repeated` runs for it (to say so). The routing lasts as long as the
/// returned sources.
std::vector<std::shared_ptr<platform::SignalSource>> routeQuitSignals(std::weak_ptr<WindowManager> manager,
                                                                       std::function<void(int signal)> received,
                                                                       std::function<void()> ended,
                                                                       std::function<void(int signal)> repeated = {});

}  // namespace sliverine
