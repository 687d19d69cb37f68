/*
 * Translates a level key into the number that orders windows front to back, using the simulated
 * desktop's own constants where it has them and literals for floating, modal panel and screen
 * saver.
 */
#include "platform/windowserver/WindowLevel.hpp"

#include "platform/sim/Desktop.hpp"

namespace platform {

std::int32_t windowLevelForKey(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::desktop:
            return sim::kDesktopElementLevel;
        case WindowLevelKey::normal:
            return sim::kNormalLevel;
        case WindowLevelKey::floating:
            return 3;
        case WindowLevelKey::modalPanel:
            return 8;
        case WindowLevelKey::dock:
            return sim::kDockLevel;
        case WindowLevelKey::mainMenu:
            return sim::kMainMenuLevel;
        case WindowLevelKey::status:
            return sim::kStatusLevel;
        case WindowLevelKey::popUpMenu:
            return sim::kPopUpMenuLevel;
        case WindowLevelKey::screenSaver:
            return 1000;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return sim::kNormalLevel;
}

}  // namespace platform
