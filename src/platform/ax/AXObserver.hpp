#pragma once
// Accessibility observers: one per observed process. Notifications are registered per element
// (the application element, or one window) and delivered on the main queue, in the order they
// happened, while the observer's source is on the main run loop. Releasing the observer (its
// last reference) ends every registration; nothing is delivered after that.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ax/AXElement.hpp"

namespace platform {

class AXObserver {
public:
    /// The element the notification concerns, its name and the context given at registration
    /// (null when the context is gone).
    using Callback = std::function<void(const AXElement& element, const std::string& notification,
                                        const std::shared_ptr<void>& context)>;

    /// Creates an observer of a process. On success `observer` holds it.
    static AXError create(std::int32_t pid, Callback callback, std::shared_ptr<AXObserver>& observer);
    ~AXObserver();
    AXObserver(const AXObserver&) = delete;
    AXObserver& operator=(const AXObserver&) = delete;

    /// Registers a notification on an element of the observed process; the context is held
    /// weakly. Answers `notificationAlreadyRegistered` for a second registration of the same
    /// name on the same element.
    AXError addNotification(const AXElement& element, std::string_view notification, std::weak_ptr<void> context);
    AXError removeNotification(const AXElement& element, std::string_view notification);

    /// Puts the observer's source on the main run loop (delivery starts) or takes it off.
    void addToMainRunLoop();
    void removeFromMainRunLoop();

    std::int32_t pid() const { return pid_; }

private:
    AXObserver(std::int32_t pid, std::uint64_t desktop, std::uint64_t serial) : pid_(pid), desktop_(desktop), serial_(serial) {}
    std::int32_t pid_;
    std::uint64_t desktop_;
    std::uint64_t serial_;
};

}  // namespace platform
