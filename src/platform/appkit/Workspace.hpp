#pragma once
// The workspace: running applications, the frontmost one, and the workspace notifications;
// installed applications found by bundle identifier and opened at their location; opening URLs;
// the icons of files; the person's display settings.
//
// Workspace notifications are posted in `NotificationCenter::workspaceCenter()` and delivered
// on the main queue; those about an application carry it in their user info under
// `kWorkspaceApplicationKey` (a `RunningApplication` object value). Launches and quits of
// agents and background applications (no Dock icon) are not announced: they are found only in
// `runningApplications()`.
//
// File URLs are absolute paths here, as the open panel answers them (an application's URL is the
// path of its bundle, such as "/Applications/Notes.app").

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/graphics/Image.hpp"

namespace platform {

inline constexpr std::string_view kWorkspaceDidLaunchApplicationNotification = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr std::string_view kWorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr std::string_view kWorkspaceDidActivateApplicationNotification = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr std::string_view kWorkspaceDidHideApplicationNotification = "NSWorkspaceDidHideApplicationNotification";
inline constexpr std::string_view kWorkspaceDidUnhideApplicationNotification = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr std::string_view kWorkspaceActiveSpaceDidChangeNotification = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr std::string_view kWorkspaceAccessibilityDisplayOptionsDidChangeNotification =
    "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";
/// A running application finished launching (its `isFinishedLaunching` turned true); posted for
/// every kind of application, in the workspace's centre.
inline constexpr std::string_view kRunningApplicationDidFinishLaunchingNotification = "NSRunningApplicationDidFinishLaunching";
inline constexpr std::string_view kWorkspaceApplicationKey = "NSWorkspaceApplicationKey";

/// How an application is opened.
struct OpenConfiguration {
    /// Brings the application to the front (a running one as well as a new one).
    bool activates = true;
};

class Workspace {
public:
    /// Running applications in launch order (this program included).
    static std::vector<RunningApplicationRef> runningApplications();
    /// The application that receives key presses, or null; a change is seen once the main queue
    /// has turned after it.
    static RunningApplicationRef frontmostApplication();
    static NotificationCenter& notificationCenter() { return NotificationCenter::workspaceCenter(); }
    /// The application a notification carries in its user info, or null.
    static RunningApplicationRef applicationOf(const Notification& notification);

    // ---- installed applications -------------------------------------------------------------
    /// The location of the application with a bundle identifier (exact, case-sensitive), or none
    /// when no such application is installed.
    static std::optional<std::filesystem::path> urlForApplication(std::string_view bundleIdentifier);
    /// The outcome of opening an application: the running application, or an error text.
    using OpenCompletion = std::function<void(RunningApplicationRef application, std::optional<std::string> error)>;
    /// Opens the application at a location: its running instance when one runs, else a new
    /// launch (with the launch notification). The completion (may be null) runs later on the
    /// main queue; with no application at the location it receives an error and nothing opens.
    static void openApplication(const std::filesystem::path& applicationURL, OpenConfiguration configuration = {},
                                OpenCompletion completion = nullptr);
    /// Opens a URL in the application that handles it: a file URL ("file:///...") in the
    /// application assigned to the file's kind (an application bundle opens the application),
    /// another URL in the application of its scheme. False when the URL is malformed or no
    /// application can open it.
    static bool openURL(std::string_view url);
    /// Opens a file (an absolute path) as `openURL` opens its file URL.
    static bool openFile(const std::filesystem::path& path);

    // ---- icons ------------------------------------------------------------------------------------
    /// The icon of a file: an application bundle's icon, a folder's or a document's (32 × 32
    /// points; draw it at any size). A path that does not exist gets the document icon.
    static Image iconForFile(const std::filesystem::path& path);

    // ---- the person's display settings ------------------------------------------------------------
    /// Whether the person asked for opaque backgrounds in place of translucent ones. A change
    /// posts `kWorkspaceAccessibilityDisplayOptionsDidChangeNotification`.
    static bool accessibilityDisplayShouldReduceTransparency();
};

}  // namespace platform
