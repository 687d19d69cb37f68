/*
 * Connects a callback to an observer kept by the simulated accessibility service. Creation yields
 * a desktop token and a serial, and that pair names the observer in each later call, including the
 * release in the destructor. Registering a notification and attaching the source to the main run
 * loop are separate calls.
 */
#include "platform/ax/AXObserver.hpp"

#include "platform/ax/AXElementRef.hpp"
#include "platform/sim/Accessibility.hpp"

namespace platform {

AXError AXObserver::create(std::int32_t pid, Callback callback, std::shared_ptr<AXObserver>& observer) {
    observer.reset();
    // Invoking an empty std::function throws, so it is refused before anything is registered.
    if (!callback) return AXError::illegalArgument;
    std::uint64_t serial = 0;
    std::uint64_t desktop = 0;
    // The delivery turns the desktop's element back into an element of this desktop.
    auto desktopToken = std::make_shared<std::uint64_t>(0);
    // The desktop token is known only when this call returns, yet the lambda must be passed in
    // now. Both therefore share a cell that starts at 0 and is filled after success.
    AXError error = sim::Accessibility::createObserver(
        pid,
        [callback, desktopToken](const sim::ElementId& id, const std::string& name, const std::shared_ptr<void>& context) {
            callback(AXElement(std::make_shared<const detail::AXElementRef>(id, *desktopToken)), name, context);
        },
        serial, desktop);
    if (error != AXError::success) return error;
    *desktopToken = desktop;
    // The constructor is private, so std::make_shared could not reach it.
    observer.reset(new AXObserver(pid, desktop, serial));
    return AXError::success;
}

AXObserver::~AXObserver() { sim::Accessibility::releaseObserver(desktop_, serial_); }

AXError AXObserver::addNotification(const AXElement& element, std::string_view notification, std::weak_ptr<void> context) {
    if (!element.ref()) return AXError::illegalArgument;
    const auto& ref = *element.ref();
    // The first two arguments pick the observer; the call record carries the element's own
    // desktop, which can differ from the observer's.
    return sim::Accessibility::addNotification(desktop_, serial_, sim::AXCall{ref.id, ref.desktop, ref.timeout.load()},
                                               notification, std::move(context));
}

AXError AXObserver::removeNotification(const AXElement& element, std::string_view notification) {
    if (!element.ref()) return AXError::illegalArgument;
    const auto& ref = *element.ref();
    return sim::Accessibility::removeNotification(desktop_, serial_, sim::AXCall{ref.id, ref.desktop, ref.timeout.load()},
                                                  notification);
}

void AXObserver::addToMainRunLoop() { sim::Accessibility::setObserverSource(desktop_, serial_, true); }
void AXObserver::removeFromMainRunLoop() { sim::Accessibility::setObserverSource(desktop_, serial_, false); }

}  // namespace platform
