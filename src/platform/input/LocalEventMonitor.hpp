#pragma once
// Local event monitors: the program sees its own events before its windows do.
//
// A monitor gets each event of the types in its mask that is sent to the program (key presses
// while the program is the frontmost application), on the main queue, in the order monitors were
// added. It answers the event to let it go on (to the next monitor, then to the program's key
// window), possibly changed, or nothing to swallow it. A monitor stays until it is removed.

#include <functional>
#include <memory>
#include <optional>

#include "platform/input/AppEvent.hpp"

namespace platform {

class LocalEventMonitor {
public:
    using Handler = std::function<std::optional<AppEvent>(const AppEvent&)>;

    /// Adds a monitor; null without a world or with an empty handler or mask.
    static std::shared_ptr<LocalEventMonitor> add(EventMask mask, Handler handler);
    /// Removes a monitor; removing one twice, or null, does nothing.
    static void remove(const std::shared_ptr<LocalEventMonitor>& monitor);

    EventMask mask() const { return mask_; }

    LocalEventMonitor(EventMask mask, Handler handler) : mask_(mask), handler_(std::move(handler)) {}
    const Handler& handler() const { return handler_; }

private:
    EventMask mask_;
    Handler handler_;
};

using LocalEventMonitorRef = std::shared_ptr<LocalEventMonitor>;

}  // namespace platform
