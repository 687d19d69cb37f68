/*
 * Builds an application event by copying the window-server event and caching the values that need
 * a range check or may be absent.
 */
#include "platform/input/AppEvent.hpp"

namespace platform {

std::optional<AppEvent> AppEvent::fromEvent(const Event& event) {
    switch (event.type()) {
        case EventType::tapDisabledByTimeout:
        case EventType::tapDisabledByUserInput:
            return std::nullopt;
        default:
            break;
    }
    AppEvent result(event);
    if (event.type() == EventType::gesture) {
        // Only a missing list fails; a gesture with an empty touch list still converts.
        if (!event.touches()) return std::nullopt;
        result.touches_ = *event.touches();
    }
    if (event.type() == EventType::keyDown || event.type() == EventType::keyUp ||
        event.type() == EventType::flagsChanged) {
        const std::int64_t code = event.integerValueField(EventField::keyCode);
        // The check comes before the narrowing cast, which would otherwise wrap 0x10024 to 0x24, a
        // different key.
        result.keyCode_ = (code >= 0 && code <= 0xFFFF) ? static_cast<std::uint16_t>(code) : 0;
    }
    const std::int64_t window = event.integerValueField(EventField::windowThatCanHandleEvent);
    if (window > 0 && window <= 0xFFFFFFFF) result.windowNumber_ = static_cast<std::uint32_t>(window);
    return result;
}

}  // namespace platform
