/*
 * Connects one process's accessibility notifications to a handler through a static callback and a
 * weak context pointer. Creation makes the platform observer, wraps it in a shared object,
 * registers the application's notifications and only then adds the source to the main run loop.
 * Windows join later, with a set of numbers preventing repeated registration. Destruction removes
 * the source if it was added.
 */
#include "system/AppObserver.hpp"

namespace sliverine {

using platform::AXElement;
using platform::AXError;

namespace {

// Runs on the main queue for every notification of the observed process.
void deliver(const AXElement& element, const std::string& notification, const std::shared_ptr<void>& context) {
    // The context is a weak reference: a released observer leaves nothing to call.
    if (!context) return;
    // The cast holds only because every registration here passes a weak pointer to an AppObserver
    // as context. The resulting shared pointer also keeps the observer alive until the handler
    // returns.
    const auto self = std::static_pointer_cast<AppObserver>(context);
    if (self->handler) self->handler(self->pid, notification, element);
}

}  // namespace

AppObserver::AppObserver(Token, const platform::RunningApplication& application, AXElement element,
                         std::shared_ptr<platform::AXObserver> observer, Handler handler)
    : pid(application.processIdentifier()),
      bundleID(application.bundleIdentifier()),
      launchDate(application.launchDate()),
      appName(application.localizedName()),
      element(std::move(element)),
      observer(std::move(observer)),
      handler(std::move(handler)) {}

std::shared_ptr<AppObserver> AppObserver::create(const platform::RunningApplication& application, Handler handler) {
    const std::int32_t pid = application.processIdentifier();
    std::shared_ptr<platform::AXObserver> axObserver;
    if (platform::AXObserver::create(pid, &deliver, axObserver) != AXError::success || !axObserver) return nullptr;

    auto self = std::make_shared<AppObserver>(Token{}, application, AXElement::application(pid), std::move(axObserver),
                                              std::move(handler));
    // Taken after make_shared has returned: inside the constructor weak_from_this would still be
    // empty, and every notification would arrive with a null context.
    const std::weak_ptr<void> context = self->weak_from_this();
    const AXError created = self->observer->addNotification(self->element, kApplicationNotifications.front(), context);
    if (created != AXError::success && created != AXError::notificationAlreadyRegistered) return nullptr;
    for (std::size_t i = 1; i < kApplicationNotifications.size(); ++i) {
        // Best effort: an application without one of these still works; scans cover the rest.
        (void)self->observer->addNotification(self->element, kApplicationNotifications[i], context);
    }
    // Reached only after the mandatory registration succeeded, so an early return leaves
    // sourceAdded false and the destructor has nothing to remove.
    self->observer->addToMainRunLoop();
    self->sourceAdded = true;
    return self;
}

AppObserver::~AppObserver() {
    if (sourceAdded) observer->removeFromMainRunLoop();
}

void AppObserver::observe(const AXElement& window, std::uint32_t number) {
    if (observedWindows.count(number)) return;
    const std::weak_ptr<void> context = weak_from_this();
    for (std::string_view name : kWindowNotifications) (void)observer->addNotification(window, name, context);
    observedWindows.insert(number);
}

void AppObserver::forget(std::uint32_t number) { observedWindows.erase(number); }

}  // namespace sliverine
