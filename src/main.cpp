// Starts Sliverine on the built-in simulated desktop.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/runtime/SignalTaker.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Scene.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/ConsoleSession.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Workspace.hpp"
#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"
#include "program/ProgramLines.hpp"
#include "app/AppDelegate.hpp"
#include "app/AppServices.hpp"
#include "app/TutorialWindowController.hpp"
#include "app/MainMenu.hpp"
#include "app/PrivacyPolicy.hpp"
#include "app/StatusItemController.hpp"
#include "app/UpdateManager.hpp"
#include "settings/InterfaceLanguage.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "app/QuitSignals.hpp"
#include "automation/CommandLine.hpp"

namespace {

const char* signalName(int signo) {
    return signo == SIGINT ? "an interrupt" : signo == SIGTERM ? "a termination signal" : "a hang-up";
}

void announceQuit(int signo) { platform::printLine(std::string("sliverine: received ") + signalName(signo) + ", quitting"); }

void announceRepeat(int signo) {
    platform::printLine(std::string("sliverine: received ") + signalName(signo) + " while quitting; it changes nothing");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace platform;
    // Started with "--cli" first, the program is the command-line client of the running one: no
    // world, no desktop, nothing written.
    if (argc >= 2 && std::string_view(argv[1]) == "--cli") {
        std::signal(SIGPIPE, SIG_IGN);
        return sliverine::runClientMode(std::vector<std::string>(argv + 2, argv + argc));
    }
    // Interrupt, terminate and hang-up wait, pending, until the program's handlers exist: every
    // thread holds them back, and one thread of their own takes them once the window manager's
    // quit is in place, so a signal at any moment ends the program cleanly.
    holdSignals({SIGINT, SIGTERM, SIGHUP});
    // A reader that goes away (a closed pipe or socket) makes the write fail with an error the
    // caller reports, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::string optionError;
    const auto consoleOptions = sim::console::parseOptions(argc, argv, &optionError);
    if (!consoleOptions) {
        printLine("sliverine: " + optionError + " (--help lists the options)");
        return 2;
    }
    if (consoleOptions->help) {
        std::fputs(sim::console::helpText().c_str(), stdout);
        return 0;
    }
    if (const auto problem = sim::resourcesFolderProblem()) {
        printLine("sliverine: " + *problem);
        return 2;
    }
    sim::World::Options options;
    options.virtualTime = false;
    options.realHome = true;
    sim::World world(options);

    std::string sceneError;
    if (!world.loadScene(sim::defaultScenePath(), &sceneError)) {
        printLine("sliverine: the scene cannot be loaded: " + sceneError);
        return 1;
    }

    // The settings learn the connected displays from the screen list whenever they are first opened.
    sliverine::installCurrentDisplaysForSettings();
    printLine("sliverine: loaded the scene " + sim::defaultScenePath().string());
    for (const auto& d : sliverine::currentDisplays())
        printLine("sliverine: display \"" + d.name + "\" (" + d.id + ")" + (d.isPrimary ? ", primary" : ""));
    printLine("sliverine: " + std::to_string(Workspace::runningApplications().size()) + " running applications, " +
              std::to_string(sliverine::WindowServer::entries().size()) + " windows on screen");
    auto& settings = sliverine::AppSettings::shared();
    // What the start stored is written before the program says where its settings live.
    std::optional<std::string> saveError;
    if (Defaults::standard()->flush() != Defaults::WriteResult::ok)
        saveError = Defaults::standard()->lastWriteError().value_or("the unreadable file cannot be moved aside");
    printLine("sliverine: settings read from " + (world.configDirectory() / world.bundleIdentifier()).string() + " (" +
              (settings.enabled.get() ? "tiling enabled" : "tiling disabled") + ")" +
              (saveError ? "; they cannot be saved: " + *saveError : std::string()));
    // The application object writes the pictures of the screens each time they settle.
    if (const char* dir = std::getenv("SLIVERINE_SCREEN_DIR"); dir && *dir)
        printLine("sliverine: writing screen images to " + std::string(dir));

    // Each display state draws its minimap, focus indicator, shades, arrows and tab bars.
    sliverine::WindowManager::installOverlaysFactory([&settings]() -> std::shared_ptr<sliverine::DisplayOverlays> {
        return sliverine::OverlayController::create(settings);
    });
    // The program's own dock, one panel per display, while its setting is on.
    sliverine::WindowManager::installDockFactory(
        []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
    auto& manager = sliverine::WindowManager::shared();
    // The shell, in the language the user chose: the main menu and the updater it checks with.
    setLanguage(sliverine::launchLanguage());
    const auto updates = sliverine::UpdateManager::shared();
    // The settings window reaches the window manager, the updater and the delegate through the
    // program's services.
    auto heldDelegate = std::make_shared<std::weak_ptr<sliverine::AppDelegate>>();
    sliverine::SettingsServices::installShared(std::make_shared<sliverine::AppServices>(
        [] { return &sliverine::WindowManager::shared(); }, &settings, sliverine::AppServices::TutorialGetter{}, updates,
        [heldDelegate] { return heldDelegate->lock(); }));
    Application::shared().setMainMenu(sliverine::buildMainMenu(updates));
    // The application's delegate, once launching has finished, applies the appearance, starts the
    // updater, puts the item into the menu bar (its button follows the window manager), starts the
    // window manager once the process is trusted for Accessibility and watches that permission,
    // opens the command port and shows the tutorial on a first start. Opening the program again
    // shows the settings window. Quitting closes the port and stops the manager, which brings back
    // every window it moved; the loop ends when that is done. An interrupt, a termination signal
    // or a hang-up quits the same way.
    sliverine::AppDelegate::Shell shell;
    shell.makeStatusItem = [&settings, updates] {
        return sliverine::StatusItemController::make(
            {settings, []() -> sliverine::WindowManager& { return sliverine::WindowManager::shared(); }, updates,
             [] { return sliverine::SettingsWindowController::shared(); },
             [] { sliverine::SettingsServices::shared()->showTutorial(); }, sliverine::openPrivacyPolicy});
    };
    shell.updates = updates;
    shell.showTutorial = [] { sliverine::SettingsServices::shared()->showTutorial(); };
    shell.showSettings = [] { sliverine::SettingsWindowController::shared()->show(); };
    auto delegate = std::make_shared<sliverine::AppDelegate>(manager.weak_from_this(), std::nullopt, std::move(shell));
    *heldDelegate = delegate;
    Application::shared().setDelegate(delegate);
    auto signals = sliverine::routeQuitSignals(announceQuit, announceRepeat);
    auto signalTaker = std::make_unique<SignalTaker>(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP});
    // A person at the desktop: their keyboard, pointer and applications, from the console, once
    // the window manager has laid out what it found. Its "strips" and "keys" lines look at the
    // window manager.
    std::unique_ptr<sim::console::ConsoleSession> console;
    delegate->onLaunched = [&] {
        sliverine::whenManagerSettled(manager.weak_from_this(), [&] {
            console = std::make_unique<sim::console::ConsoleSession>(
                world, *consoleOptions,
                sim::console::ProgramAdditions{sliverine::programConsoleLines(manager.weak_from_this()),
                                               sliverine::programWatchNote(manager.weak_from_this())});
        });
    };
    printLine("sliverine: running the main loop (interrupt or terminate to quit)");
    // The application object finishes launching (it then writes the screen images) and runs the loop.
    Application::shared().run();
    // From here to the exit a signal changes nothing: it stays pending until the process ends.
    signalTaker.reset();
    console.reset();
    signals.clear();
    // Stored changes reach the file in the background; a stop waits for the last of them.
    Defaults::standard()->flush();
    for (const auto& line : sliverine::stopSummaryLines(manager)) printLine(line);
    printLine("sliverine: stopped");
    return 0;
}
