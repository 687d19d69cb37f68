#pragma once
// The tutorial window: shown on request (a first start, the status menu, the settings window),
// it catches the user's key presses while it is key and keeps the window manager in practice
// mode for exactly as long as it is key, so that the hot keys and the other input paths leave
// the real windows alone. Its outcome is stored in the tutorial state. Main queue.

#include <memory>
#include <optional>

#include "app/TutorialPractice.hpp"
#include "app/TutorialView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/foundation/Publisher.hpp"
#include "platform/input/LocalEventMonitor.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/TutorialState.hpp"

namespace sliverine {

class AppSettings;
class SettingsWindowController;
class WindowManager;

class TutorialWindowController : public platform::WindowDelegate,
                                 public std::enable_shared_from_this<TutorialWindowController> {
public:
    static std::shared_ptr<TutorialWindowController> make(AppSettings& settings, std::weak_ptr<WindowManager> manager,
                                                          std::weak_ptr<SettingsWindowController> settingsWindow);
    /// The program's controller over the shared settings, window manager and settings window,
    /// made on first use and never released.
    static std::shared_ptr<TutorialWindowController> shared();
    ~TutorialWindowController() override;

    /// Shows the window, making it on first use; every later call starts the practice over.
    void show();
    /// The end by Skip or Done: stores the outcome and closes the window.
    void finish(TutorialState state);

    void windowDidBecomeKey(platform::Window& window) override;
    void windowDidResignKey(platform::Window& window) override;
    void windowWillClose(platform::Window& window) override;

    /// Null until first shown.
    const std::shared_ptr<platform::Window>& window() const { return window_; }
    const std::shared_ptr<platform::forms::FormHost>& host() const { return host_; }
    const std::shared_ptr<TutorialPractice>& practice() const { return practice_; }
    const TutorialWindowState& windowState() const { return *windowState_; }
    /// Whether the key monitor is installed.
    bool isMonitoring() const { return monitor_ != nullptr; }

private:
    TutorialWindowController(AppSettings& settings, std::weak_ptr<WindowManager> manager,
                             std::weak_ptr<SettingsWindowController> settingsWindow);
    void buildWindow();
    // The window's content takes the view's height at its width, keeping its top edge, up to its
    // display's visible frame, and the window stays within that frame.
    void fitWindowToContent();
    /// Turns the practice off: the monitor goes, the hot keys come back.
    void endPractice();
    /// Moves the cards toward the practice's frames on the main queue until they rest.
    void animate();
    /// Swallows a qualifying key bound to a command and practises it; lets every other through.
    static std::optional<platform::AppEvent> handleKeyDown(const std::weak_ptr<TutorialWindowController>& weak,
                                                           const platform::AppEvent& event);

    AppSettings& settings_;
    std::weak_ptr<WindowManager> manager_;
    std::weak_ptr<SettingsWindowController> settingsWindow_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<TutorialPractice> practice_;
    std::shared_ptr<TutorialWindowState> windowState_ = std::make_shared<TutorialWindowState>();
    std::shared_ptr<platform::LocalEventMonitor> monitor_;
    /// The permission as the view last read it.
    std::shared_ptr<std::optional<bool>> accessibilityGranted_ = std::make_shared<std::optional<bool>>();
    std::shared_ptr<StageMotion> motion_ = std::make_shared<StageMotion>();
    std::shared_ptr<platform::RepeatingTimer> motionTimer_;
    std::shared_ptr<platform::forms::FormHost> host_;
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace sliverine
