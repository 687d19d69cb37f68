/*
 * Forwards to the platform service for the main app's login item, asking it afresh on each call
 * and caching nothing.
 */
#include "settings_ui/LoginItem.hpp"

#include "platform/services/LoginItem.hpp"

namespace sliverine {

bool loginItemEnabled() { return platform::LoginItemService::mainApp().status() == platform::LoginItemStatus::enabled; }

std::optional<std::string> setLoginItemRegistered(bool on) {
    const auto service = platform::LoginItemService::mainApp();
    return on ? service.registerItem() : service.unregisterItem();
}

}  // namespace sliverine
