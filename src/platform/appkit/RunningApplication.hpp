#pragma once
// A running application as the workspace reports it. Its identity (process id, bundle
// identifier, launch date, name, activation policy) is fixed; whether it is hidden, active,
// finished launching or terminated is read afresh on every call, but a change of hidden, active
// or finished launching is seen only once the main queue has turned after it. Two objects are
// equal when they stand for the same launch of the same process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace platform {

enum class ActivationPolicy {
    regular,     ///< an ordinary application with a dock icon and menus
    accessory,   ///< no dock icon; may show windows (menu-bar programs)
    prohibited,  ///< a background process
};

class RunningApplication final : public OpaqueObject {
public:
    struct Identity {
        std::int32_t pid = 0;
        std::optional<std::string> bundleIdentifier;
        std::optional<Date> launchDate;
        std::optional<std::string> localizedName;
        ActivationPolicy activationPolicy = ActivationPolicy::regular;
        /// Tells launches apart (internal).
        std::uint64_t launch = 0;
        std::uint64_t desktop = 0;
    };
    explicit RunningApplication(Identity identity) : identity_(std::move(identity)) {}

    /// This program's own process.
    static std::shared_ptr<const RunningApplication> current();
    /// The running application of a process, or null.
    static std::shared_ptr<const RunningApplication> withProcessIdentifier(std::int32_t pid);
    /// The application a value carries (as a notification's user info does), or null.
    static std::shared_ptr<const RunningApplication> fromValue(const Value& value);

    std::int32_t processIdentifier() const { return identity_.pid; }
    const std::optional<std::string>& bundleIdentifier() const { return identity_.bundleIdentifier; }
    const std::optional<Date>& launchDate() const { return identity_.launchDate; }
    const std::optional<std::string>& localizedName() const { return identity_.localizedName; }
    ActivationPolicy activationPolicy() const { return identity_.activationPolicy; }

    bool isHidden() const;
    /// Whether it has finished launching (its change is announced with
    /// `kRunningApplicationDidFinishLaunchingNotification`). Until then it cannot take
    /// Accessibility notification registrations.
    bool isFinishedLaunching() const;
    bool isTerminated() const;
    /// Whether it is the frontmost application.
    bool isActive() const;

    /// Asks the system to bring it to the front (unhiding it, its main window forward); false
    /// when it has terminated or the system refused the request.
    bool activate() const;
    bool hide() const;
    bool unhide() const;

    bool equals(const OpaqueObject& other) const override;
    std::size_t hash() const override;
    std::string typeName() const override { return "NSRunningApplication"; }

private:
    Identity identity_;
};

using RunningApplicationRef = std::shared_ptr<const RunningApplication>;

}  // namespace platform
