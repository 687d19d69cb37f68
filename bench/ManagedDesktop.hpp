#pragma once
// The parts the window manager's benchmarks share: displays side by side, applications that
// finish launching at once, and settings that manage every display with a strip of its own.

#include <memory>
#include <string>
#include <vector>

#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

namespace benchsupport {

/// `count` displays of 1440 x 900, left to right from the origin.
inline void addDisplaysSideBySide(platform::sim::Desktop& desktop, int count) {
    for (int i = 0; i < count; ++i) {
        platform::sim::DisplaySpec d;
        d.frame = {1440.0 * i, 0, 1440, 900};
        desktop.addDisplay(d);
    }
}

/// `count` applications "App0", "App1", … that finish launching at once.
inline std::vector<platform::sim::Pid> launchApplications(platform::sim::Desktop& desktop, int count) {
    std::vector<platform::sim::Pid> apps;
    for (int a = 0; a < count; ++a) {
        platform::sim::ApplicationSpec spec;
        spec.name = "App" + std::to_string(a);
        spec.bundleIdentifier = "org.example.app" + std::to_string(a);
        spec.launchDuration = 0;
        apps.push_back(desktop.launch(spec).value());
    }
    return apps;
}

/// The program's defaults in the world's home folder.
inline std::shared_ptr<platform::Defaults> defaultsOf(platform::sim::World& world) {
    return std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
}

/// Settings that manage every connected display, each with a strip of its own.
inline std::unique_ptr<sliverine::AppSettings> settingsManagingEveryDisplay(const std::shared_ptr<platform::Defaults>& db) {
    std::vector<std::string> ids;
    for (const auto& d : sliverine::currentDisplays()) ids.push_back(d.id);
    auto settings = std::make_unique<sliverine::AppSettings>(db, ids.front());
    settings->managedDisplayIDs = ids;
    settings->displayStripLayout = sliverine::DisplayStripLayout::perDisplay;
    return settings;
}

/// Starts the manager and runs the world until its start is done (ten seconds at most).
inline void startManager(sliverine::WindowManager& manager, platform::sim::World& world) {
    manager.start();
    for (int i = 0; i < 100 && !manager.startupDone; ++i) world.advance(0.1);
}

/// The first display's strip with nothing in it and no saved layout waiting, once the start has
/// settled, so that a benchmark lays out columns of its own.
inline std::shared_ptr<sliverine::Strip> emptiedFirstStrip(sliverine::WindowManager& manager, platform::sim::World& world,
                                                         std::shared_ptr<sliverine::DisplayState>& state) {
    world.advance(0.5);
    state = manager.activeDisplayStates().front();
    auto strip = manager.stripFor(state->currentKey(), *state);
    strip->pendingRestore.reset();
    strip->columns.clear();
    return strip;
}

/// The overlays and the dock the program draws, installed as the program installs them, for the
/// managers made until `removeProgramPanels`.
inline void installProgramPanels(sliverine::AppSettings& settings) {
    sliverine::WindowManager::installOverlaysFactory(
        [&settings]() -> std::shared_ptr<sliverine::DisplayOverlays> { return sliverine::OverlayController::create(settings); });
    sliverine::WindowManager::installDockFactory(
        []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
}

/// Back to the recording stand-ins.
inline void removeProgramPanels() {
    sliverine::WindowManager::installOverlaysFactory(nullptr);
    sliverine::WindowManager::installDockFactory(nullptr);
}

}  // namespace benchsupport
