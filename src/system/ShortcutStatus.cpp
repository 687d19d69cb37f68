#include "system/ShortcutStatus.hpp"

namespace sliverine {

std::shared_ptr<ShortcutStatus> ShortcutStatus::makeShared() {
    // Static initialisation runs once, and other threads wait for it.
    static const std::shared_ptr<ShortcutStatus> instance = std::make_shared<ShortcutStatus>();
    return instance;
}

}  // namespace sliverine
