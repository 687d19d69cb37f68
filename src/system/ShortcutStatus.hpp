#pragma once
// The key combinations that the system refused to register as hot keys, published for the
// settings window, which marks those shortcuts. One shared instance; main queue only.

#include <memory>
#include <unordered_set>

#include "platform/foundation/Publisher.hpp"
#include "settings/KeyCombo.hpp"

namespace sliverine {

class ShortcutStatus : public platform::ObservableObject {
public:
    /// The shared instance, created on first use and kept for the life of the process.
    static std::shared_ptr<ShortcutStatus> makeShared();

    ShortcutStatus() = default;

    platform::Published<std::unordered_set<KeyCombo>> failed{*this, {}};
};

}  // namespace sliverine
