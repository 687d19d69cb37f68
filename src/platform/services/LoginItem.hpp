#pragma once
// The service that opens the program when the person logs in. Each bundle has one login item;
// registering it can fail (the person may have to approve it in the system's settings first),
// and the failure comes back as the error's description.

#include <optional>
#include <string>

namespace platform {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItemService {
public:
    /// The login item of the running program (its main bundle).
    static LoginItemService mainApp();

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    LoginItemStatus status() const;
    /// Registers the item; the error's description on failure, nullopt on success.
    std::optional<std::string> registerItem() const;
    /// Unregisters the item; the error's description on failure, nullopt on success.
    std::optional<std::string> unregisterItem() const;

private:
    explicit LoginItemService(std::string bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {}
    std::string bundleIdentifier_;
};

}  // namespace platform
