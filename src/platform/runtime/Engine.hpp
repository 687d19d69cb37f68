#pragma once
// The engines behind the runtime. One engine is current at a time; the world installs it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/Runtime.hpp"

namespace platform {

class Engine {
public:
    virtual ~Engine() = default;

    virtual QueueRef mainQueue() = 0;
    virtual QueueRef makeSerialQueue(std::string label) = 0;
    virtual bool isMainQueue() = 0;

    virtual double mediaTime() = 0;
    virtual Date now() = 0;
    virtual double systemUptime() = 0;
    virtual void chargeCurrentQueue(double seconds) = 0;

    /// Blocks the calling code until `ready()` holds or `timeout` seconds have passed. `ready` is
    /// evaluated under `mutex`, which the caller does not hold; whoever makes it true notifies `cv`.
    virtual bool waitUntil(std::mutex& mutex, std::condition_variable& cv, const std::function<bool()>& ready,
                           double timeout) = 0;

    /// Refresh rate of the display link, in ticks per second.
    virtual double refreshRate() = 0;

    /// Routes a signal to a handler on a queue; returns a registration id for `removeSignalHandler`.
    virtual std::uint64_t addSignalHandler(int signalNumber, QueueRef queue, Task handler) = 0;
    virtual void removeSignalHandler(std::uint64_t id) = 0;
};

/// The engine every runtime call uses. Null until a world (or a test) installs one.
Engine* currentEngine();
/// The engine, which must be installed.
Engine& engine();
void setCurrentEngine(Engine* engine);

}  // namespace platform
