#include "app/ProgramMain.hpp"

#include <csignal>

#include "app/AppDelegate.hpp"
#include "app/AppServices.hpp"
#include "app/MainMenu.hpp"
#include "app/PrivacyPolicy.hpp"
#include "app/QuitSignals.hpp"
#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "automation/CommandLine.hpp"
#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/SignalTaker.hpp"
#include "program/ProgramLines.hpp"
#include "settings/AppSettings.hpp"
#include "settings/InterfaceLanguage.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {
namespace {

const char* signalName(int signo) {
    return signo == SIGINT ? "an interrupt" : signo == SIGTERM ? "a termination signal" : "a hang-up";
}

void announceQuit(int signo) {
    platform::printLine(std::string("sliverine: received ") + signalName(signo) + ", quitting");
}

void announceRepeat(int signo) {
    platform::printLine(std::string("sliverine: received ") + signalName(signo) + " while quitting; it changes nothing");
}

}  // namespace

int programMain(const std::vector<std::string>& args, const DesktopMaker& makeDesktop) {
    using namespace platform;
    // Started with "--cli" first, the program is the command-line client of the running one: no
    // world, no desktop, nothing written.
    if (const auto status = clientModeStatus(args)) return *status;
    // Interrupt, terminate and hang-up wait, pending, until the program's handlers exist: every
    // thread holds them back, and one thread of their own takes them once the desktop exists, so
    // a signal at any moment ends the program cleanly.
    holdSignals({SIGINT, SIGTERM, SIGHUP});
    // A reader that goes away (a closed pipe or socket) makes the write fail with an error the
    // caller reports, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    auto made = makeDesktop(args);
    if (const auto* status = std::get_if<int>(&made)) return *status;
    const auto desktop = std::move(std::get<std::unique_ptr<ProgramDesktop>>(made));
    // Each signal asks the application to terminate on the main queue's next turn, which comes
    // only once the loop runs, with the delegate in place.
    auto signals = routeQuitSignals(announceQuit, announceRepeat);
    auto signalTaker = std::make_unique<SignalTaker>(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP});
    desktop->announce();

    auto& settings = AppSettings::shared();
    // Each display state draws its minimap, focus indicator, shades, arrows and tab bars.
    WindowManager::installOverlaysFactory(
        [&settings]() -> std::shared_ptr<DisplayOverlays> { return OverlayController::create(settings); });
    // The program's own dock, one panel per display, while its setting is on.
    WindowManager::installDockFactory([]() -> std::shared_ptr<DockPanels> { return WideloomDock::create(); });
    auto& manager = WindowManager::shared();
    // The shell, in the language the user chose: the main menu and the updater it checks with.
    setLanguage(launchLanguage());
    const auto updates = UpdateManager::shared();
    // The settings window reaches the window manager, the updater and the delegate through the
    // program's services.
    auto heldDelegate = std::make_shared<std::weak_ptr<AppDelegate>>();
    SettingsServices::installShared(std::make_shared<AppServices>(
        [] { return &WindowManager::shared(); }, &settings, AppServices::TutorialGetter{}, updates,
        [heldDelegate] { return heldDelegate->lock(); }));
    Application::shared().setMainMenu(buildMainMenu(updates));
    // The application's delegate, once launching has finished, applies the appearance, starts the
    // updater, puts the item into the menu bar (its button follows the window manager), starts the
    // window manager once the process is trusted for Accessibility and watches that permission,
    // opens the command port and shows the tutorial on a first start. Opening the program again
    // shows the settings window. Quitting closes the program's own windows and the port, then
    // stops the manager, which brings back every window it moved; the loop ends when that is
    // done. Held here: the application does not hold its delegate.
    AppDelegate::Shell shell;
    shell.makeStatusItem = [&settings, updates] {
        return StatusItemController::make({settings, []() -> WindowManager& { return WindowManager::shared(); }, updates,
                                           [] { return SettingsWindowController::shared(); },
                                           [] { SettingsServices::shared()->showTutorial(); }, openPrivacyPolicy});
    };
    shell.updates = updates;
    shell.showTutorial = [] { SettingsServices::shared()->showTutorial(); };
    shell.showSettings = [] { SettingsWindowController::shared()->show(); };
    const auto delegate = std::make_shared<AppDelegate>(manager.weak_from_this(), std::nullopt, std::move(shell));
    *heldDelegate = delegate;
    Application::shared().setDelegate(delegate);
    // What reaches the desktop from outside starts once the window manager has laid out what it found.
    delegate->onLaunched = [weakManager = manager.weak_from_this(), desktop = desktop.get()] {
        whenManagerSettled(weakManager, [weakManager, desktop] { desktop->managerSettled(weakManager); });
    };
    printLine("sliverine: running the main loop (interrupt or terminate to quit)");
    // The application object finishes launching and runs the loop.
    Application::shared().run();
    // From here to the exit a signal changes nothing: it stays pending until the process ends.
    signalTaker.reset();
    desktop->loopEnded();
    signals.clear();
    // Stored changes reach the file in the background; a stop waits for the last of them.
    Defaults::standard()->flush();
    for (const auto& line : stopSummaryLines(manager)) printLine(line);
    printLine("sliverine: stopped");
    return 0;
}

}  // namespace sliverine
