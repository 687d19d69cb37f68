#pragma once
// The application object's state in the current world: windows, key status, the pointer's
// hover and press, cursors, menus, status items, alerts, open panels and running animations.
// Internal to the appkit module.
//
// Each world gets its own state the first time the program's interface is used in it. A state
// whose world is gone is never used again; it is kept (not destroyed), so that nothing it holds
// reaches into a world that no longer exists.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Cursor.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/appkit/StatusBar.hpp"
#include "platform/appkit/TrackingArea.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/input/Event.hpp"

namespace platform {
class ColorPanel;
}  // namespace platform

namespace platform::sim {
class World;
class Desktop;
}  // namespace platform::sim

namespace platform::appkit_detail {

struct AlphaAnimation {
    std::weak_ptr<Window> window;
    double from = 0;
    double to = 1;
    double start = 0;
    double duration = 0;
    std::uint64_t group = 0;
};

/// The program's windows that let the pointer through; read from any thread by the input devices.
struct ClickThrough {
    std::mutex mutex;
    std::set<std::uint32_t> numbers;
};

struct State {
    std::uint64_t token = 0;
    sim::World* world = nullptr;
    std::int32_t ownPid = 0;

    std::weak_ptr<ApplicationDelegate> delegate;
    ActivationPolicy policy = ActivationPolicy::regular;
    MenuRef mainMenu;
    AppearanceSetting appearance = AppearanceSetting::system;
    Appearance systemAppearance = Appearance::light;
    std::optional<Color> accent;
    int beeps = 0;
    std::shared_ptr<Window> aboutPanel;
    bool launched = false;
    /// The delegate heard that launching finished; URLs opened before wait in `pendingURLs`.
    bool finishedLaunching = false;
    std::vector<std::string> pendingURLs;
    bool terminated = false;
    bool awaitingTerminateReply = false;
    /// A request to terminate is being answered or was granted.
    bool terminating = false;

    std::map<std::uint32_t, std::weak_ptr<Window>> windows;
    std::weak_ptr<Window> keyWindow;
    std::weak_ptr<Window> mainWindow;
    std::weak_ptr<Window> keyBeforeDeactivation;
    /// The windows that were key before the key window, the latest last, each once: when the key
    /// window leaves the screen, key status goes back to the latest of them still on screen.
    std::vector<std::weak_ptr<Window>> previousKeyWindows;
    std::vector<std::weak_ptr<Window>> hiddenOnDeactivation;
    bool active = false;

    // The pointer.
    std::weak_ptr<Window> mouseDownWindow;
    std::vector<std::weak_ptr<TrackingArea>> inside;
    std::weak_ptr<Window> hoverWindow;
    Cursor rectCursor = Cursor::arrow;
    std::vector<Cursor> cursorStack;
    Point lastPointer;
    int clickCount = 0;
    double lastClickTime = -10;

    // Menus, status items, modal panels.
    MenuRef openMenu;
    std::function<void(MenuItemRef)> menuCompletion;
    std::shared_ptr<Window> menuWindow;
    /// The submenus shown beside the open menu, outermost first, each with its window.
    std::vector<std::pair<MenuRef, std::shared_ptr<Window>>> openSubmenus;
    /// The open menu came from a title of the main menu in the menu bar.
    bool menuFromMenuBar = false;
    /// Where the pointer was when the open menu opened; while the press that opened it is held
    /// (`mouseDownWindow`), whether the pointer has since been over another row than there.
    Point menuPressPoint;
    bool menuPressMoved = false;
    /// A step of scrolling for the pointer resting on a menu's scroll arrow is due.
    bool menuScrollDue = false;
    /// The button went down on a menu's scroll arrow: its release chooses nothing, even where a
    /// row has scrolled under it.
    bool menuPressOnArrow = false;
    std::vector<StatusItemRef> statusItems;
    std::vector<std::shared_ptr<Alert>> alerts;
    std::vector<std::shared_ptr<OpenPanel>> openPanels;

    // Fades.
    std::vector<AlphaAnimation> animations;
    std::uint64_t nextGroup = 1;
    bool ticking = false;

    std::vector<std::pair<std::weak_ptr<View>, std::string>> accessibilityNotifications;
    std::shared_ptr<ClickThrough> clickThrough = std::make_shared<ClickThrough>();
    std::uint64_t pointerObserver = 0;
    std::uint64_t keyObserver = 0;
    NotificationCenter::Observation activation;
    NotificationCenter::Observation screens;
    NotificationCenter::Observation displayOptions;
    std::shared_ptr<void> screenWriter;
    /// Advanced by every change that may alter what the screen shows.
    std::uint64_t revision = 0;

    /// The colour panel, once a colour well opened it.
    std::shared_ptr<ColorPanel> colorPanel;
};

/// The state of the current world, made on first use; null without a world.
State* state();
/// The desktop of the current world when it is the world of `token`, else null.
sim::Desktop* desktopOf(std::uint64_t token);
/// The token of the current world, 0 without a world.
std::uint64_t currentToken();
/// The height of the primary display (0 without displays).
double primaryHeight();
/// Something on screen changed.
void touch();

// Routing, in Application.cpp.
bool handlePointerEvent(const Event& event);
void windowOrderedOut(Window& window);
void setKeyWindow(const std::shared_ptr<Window>& window);
void dropWindow(std::uint32_t number);
/// A window starts or stops letting the pointer through.
void setClickThrough(std::uint32_t number, bool on);

// Menu tracking, in Menu.cpp.
bool menuHandlesPointer(State& s, const Event& event);
/// Takes a key press while a menu is open: arrows move through the items and into and out of
/// submenus, Return and Space choose, Escape closes, a key equivalent chooses its item.
void menuHandlesKey(State& s, std::uint16_t keyCode, const std::string& characters, std::uint64_t modifierFlags);
/// A press in the menu bar on a title of the main menu while the program is in front opens its
/// menu below the title; false when the press is not on one.
bool menuBarHandlesPress(State& s, Point at);
void closeOpenMenu(State& s, MenuItemRef chosen);

// Animation ticks, in Window.cpp.
void startAnimating(State& s);

}  // namespace platform::appkit_detail
