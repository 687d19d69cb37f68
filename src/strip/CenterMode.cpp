/*
 * Gives each centring mode its localized label through a switch without a default, which lets a
 * compiler warn when a new mode has no label.
 */
#include "strip/CenterMode.hpp"

#include "platform/foundation/Localization.hpp"

namespace sliverine {

std::string title(CenterMode mode) {
    switch (mode) {
        case CenterMode::never: return platform::localized("Scroll just enough");
        case CenterMode::onOverflow: return platform::localized("Center when it doesn't fit");
        case CenterMode::always: return platform::localized("Always center");
    }
    return std::string(rawValue(mode));
}

}  // namespace sliverine
