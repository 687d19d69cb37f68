#pragma once
// The workspace: running applications, the frontmost one, and the workspace notifications.
// Workspace notifications are posted in `NotificationCenter::workspaceCenter()` and delivered
// on the main queue; those about an application carry it in their user info under
// `kWorkspaceApplicationKey` (a `RunningApplication` object value).

#include <string_view>
#include <vector>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace platform {

inline constexpr std::string_view kWorkspaceDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr std::string_view kWorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr std::string_view kWorkspaceDidActivateApplicationNotification = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view kWorkspaceDidHideApplicationNotification = "NSWorkspaceDidHideApplicationNotification";
inline constexpr std::string_view kWorkspaceDidUnhideApplicationNotification = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr std::string_view kWorkspaceActiveSpaceDidChangeNotification = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr std::string_view kWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

class Workspace {
public:
    /// Running applications in launch order (this program included).
    static std::vector<RunningApplicationRef> runningApplications();
    /// The application that receives key presses, or null.
    static RunningApplicationRef frontmostApplication();
    static NotificationCenter& notificationCenter() { return NotificationCenter::workspaceCenter(); }
    /// The application a notification carries in its user info, or null.
    static RunningApplicationRef applicationOf(const Notification& notification);
};

}  // namespace platform
