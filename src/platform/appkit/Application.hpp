#pragma once
// The application object: the program's launch and termination with its delegate, activation,
// appearance, the main menu, the key window, the system beep and the standard About panel. It
// also carries the program's events from the world to its windows: pointer events to the
// topmost window under the pointer that accepts them, key presses to the key window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Menu.hpp"
#include "platform/appkit/RunningApplication.hpp"
#include "platform/graphics/Color.hpp"

namespace platform {

class Window;
class View;

enum class TerminateReply { terminateNow, terminateCancel, terminateLater };

/// The appearance the program asks for: the system's, or always light or dark.
enum class AppearanceSetting { system, light, dark };

inline constexpr std::string_view kApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kApplicationDidResignActiveNotification = "NSApplicationDidResignActiveNotification";
inline constexpr std::string_view kSystemColorsDidChangeNotification = "NSSystemColorsDidChangeNotification";
inline constexpr std::string_view kMenuDidBeginTrackingNotification = "NSMenuDidBeginTrackingNotification";
inline constexpr std::string_view kMenuDidEndTrackingNotification = "NSMenuDidEndTrackingNotification";
inline constexpr std::string_view kAccessibilityFocusedUIElementChangedNotification = "AXFocusedUIElementChanged";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    /// Terminate now, cancel, or later (then the delegate calls `replyToApplicationShouldTerminate`).
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::terminateNow; }
    virtual void applicationWillTerminate() {}
    /// The person opened the running program again; true when the delegate handled it.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) { (void)hasVisibleWindows; return true; }
    virtual void applicationOpenURLs(const std::vector<std::string>& urls) { (void)urls; }
};

class Application {
public:
    /// The application object of the current world.
    static Application& shared();

    /// The delegate is not retained.
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate);
    std::shared_ptr<ApplicationDelegate> delegate() const;

    void setActivationPolicy(ActivationPolicy policy);
    ActivationPolicy activationPolicy() const;

    void setMainMenu(MenuRef menu);
    MenuRef mainMenu() const;

    // ---- launch and termination ------------------------------------------------------------
    /// Finishes launching (the delegate hears of it on the main queue) and, on real threads,
    /// runs the main loop until the program terminates. On virtual time it returns at once.
    void run();
    bool isRunning() const;
    /// Asks the delegate and terminates now, later (after its reply) or not at all.
    void terminate();
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    bool isTerminated() const;
    /// From a request to terminate until it is cancelled: the program is on its way out, so a
    /// window that closes now closes because the program ends, not by the person's choice.
    bool isTerminating() const;
    /// Puts away everything of the program's interface that a person opens and closes, while the
    /// program still runs: an open menu closes with nothing chosen, each alert ends without a
    /// button (its completion hears `alertAbortReturn`), each open panel ends as by Cancel, and
    /// every titled window on screen or miniaturized closes, its delegate hearing
    /// `windowWillClose`. The status items and the untitled panels the program draws over the
    /// desktop stay.
    void closeWindows();
    /// The world hands the program URLs to open (its URL scheme).
    void openURLs(const std::vector<std::string>& urls);
    /// The person opens the program again while it runs.
    void reopen();

    // ---- activation and windows ---------------------------------------------------------------
    /// Brings the program to the front.
    void activate();
    bool isActive() const;
    std::shared_ptr<Window> keyWindow() const;
    std::shared_ptr<Window> mainWindow() const;
    /// The program's windows that exist, in window-number order.
    std::vector<std::shared_ptr<Window>> windows() const;

    // ---- appearance -------------------------------------------------------------------------------
    void setAppearance(AppearanceSetting setting);
    AppearanceSetting appearance() const;
    /// The appearance the program's windows are drawn in now.
    Appearance effectiveAppearance() const;
    /// How the program's windows draw: the effective appearance and the system's colours.
    SystemLook look() const;

    // The system's own settings, changed by the person in the world.
    void setSystemAppearance(Appearance appearance);
    /// How the system and the other applications draw: the system's appearance and colours,
    /// whatever the program chose for its own windows.
    SystemLook systemLook() const;
    /// Posts the system-colours notification.
    void setSystemAccentColor(std::optional<Color> accent);
    void setReduceTransparency(bool on);
    bool reduceTransparency() const;

    // ---- small services ---------------------------------------------------------------------------
    /// The system beep.
    void beep();
    int beepCount() const;
    /// The standard About panel: the program's name and version.
    void orderFrontStandardAboutPanel();
    std::shared_ptr<Window> aboutPanel() const;
    /// Sends an action along the key window's responder chain, which ends at the window itself
    /// ("performClose:" while it is closable); false when nothing took it.
    bool sendAction(const std::string& action);
    /// Whether something along the key window's responder chain takes the action now.
    bool canSendAction(const std::string& action) const;
    /// Accessibility notifications the program posted, in order (the view's label and the name).
    void postAccessibilityNotification(const std::shared_ptr<View>& view, std::string name);
    std::vector<std::pair<std::weak_ptr<View>, std::string>> accessibilityNotifications() const;

private:
    Application() = default;
};

}  // namespace platform
