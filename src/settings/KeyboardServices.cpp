/*
 * Holds one process-wide set of keyboard sources behind a mutex, which callers replace or copy as
 * a whole.
 */
#include "settings/KeyboardServices.hpp"

#include <mutex>

namespace sliverine {

namespace {

std::mutex& servicesMutex() {
    static std::mutex m;
    return m;
}

KeyboardServices& installed() {
    static KeyboardServices s;
    return s;
}

}  // namespace

void installKeyboardServices(KeyboardServices services) {
    std::lock_guard lock(servicesMutex());
    installed() = std::move(services);
}

KeyboardServices keyboardServices() {
    std::lock_guard lock(servicesMutex());
    // The copy is made while the lock is held, so callers run its functions after release and may
    // install new sources from inside one.
    return installed();
}

std::optional<std::string> translateKeyOnLayout(std::uint16_t keyCode) {
    auto services = keyboardServices();
    if (!services.translateKey) return std::nullopt;
    return services.translateKey(keyCode);
}

}  // namespace sliverine
