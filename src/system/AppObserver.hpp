#pragma once
// The Accessibility observer of one application: registers the application's notifications and
// each tracked window's, and hands every notification to its owner's handler on the main queue.
//
// Creation and `observe`/`forget` run on the application's Accessibility queue (registering can
// block on an unresponsive application); the handler runs on the main queue. A notification
// carries only a weak reference to its observer, so once the observer is released nothing
// reaches it, whichever thread released it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/ax/AXElement.hpp"
#include "platform/ax/AXObserver.hpp"
#include "platform/foundation/Date.hpp"

namespace sliverine {

class AppObserver : public std::enable_shared_from_this<AppObserver> {
public:
    /// (observed pid, notification name, the element it concerns: the application element for
    /// application notifications, the window for window notifications and for "AXWindowCreated").
    /// It must not hold its owner strongly.
    using Handler = std::function<void(std::int32_t pid, const std::string& notification, const platform::AXElement& element)>;

    /// Registered on the application element, in this order; only the first is mandatory.
    static constexpr std::array<std::string_view, 8> kApplicationNotifications{
        "AXWindowCreated",      "AXSheetCreated",      "AXFocusedWindowChanged", "AXMainWindowChanged",
        "AXApplicationHidden", "AXApplicationShown", "AXMenuOpened",           "AXMenuClosed"};
    /// Registered on each window once, in this order.
    static constexpr std::array<std::string_view, 6> kWindowNotifications{
        "AXUIElementDestroyed", "AXWindowMiniaturized", "AXWindowDeminiaturized", "AXWindowMoved", "AXWindowResized",
        "AXTitleChanged"};

    /// The observer of a running application; null when the observer cannot be created or the
    /// application refuses "AXWindowCreated". Application queue.
    static std::shared_ptr<AppObserver> create(const platform::RunningApplication& application, Handler handler);

    /// Takes the observer's source off the main run loop; releasing the observer ends every registration.
    ~AppObserver();
    AppObserver(const AppObserver&) = delete;
    AppObserver& operator=(const AppObserver&) = delete;

    /// Registers the window's notifications unless its number already has them. A window whose
    /// registrations failed is not tried again until its number is forgotten. Application queue.
    void observe(const platform::AXElement& window, std::uint32_t number);
    /// Forgets a window number (the window went away), so that a later window with the same
    /// number is registered again. Application queue.
    void forget(std::uint32_t number);

    const std::int32_t pid;
    const std::optional<std::string> bundleID;
    /// Tells a relaunched process from the recorded one.
    const std::optional<platform::Date> launchDate;
    const std::optional<std::string> appName;
    /// The application element of `pid`.
    const platform::AXElement element;
    const std::shared_ptr<platform::AXObserver> observer;
    const Handler handler;

    /// Window numbers whose notifications are registered. Application queue only.
    std::unordered_set<std::uint32_t> observedWindows;
    /// The observer's source is on the main run loop.
    bool sourceAdded = false;

private:
    struct Token {};

public:
    AppObserver(Token, const platform::RunningApplication& application, platform::AXElement element,
                std::shared_ptr<platform::AXObserver> observer, Handler handler);
};

}  // namespace sliverine
