// The dock on real threads: a window of a hung application is chosen, then another application's
// window; the main queue never waits for the hung one, and its raise stops at its next step.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "dock/WideloomDock.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/runtime/ThreadEngine.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "system/CurrentDisplays.hpp"
#include "window_manager/WindowManager.hpp"

namespace {

using sliverine::DockItem;

// The main queue starts the manager, hangs the editor and chooses its window, then chooses a mail
// window 0.2 s later. The checks run on the test's own thread once the engine has stopped, reading
// the variables those blocks filled by reference. Proof is in the recorded accessibility writes:
// the editor's raise got as far as AXMain but never to AXFrontmost, and the mail window got its
// AXMain.
TEST(DockThreads, AHungApplicationsRaiseStopsAtItsNextStepOnceAnotherWindowIsChosen) {
    platform::LogCapture logs{true};
    platform::sim::World world(platform::sim::World::Options::threaded());
    std::string error;
    ASSERT_TRUE(world.loadScene(std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / "dock.json", &error)) << error;
    auto& engine = *world.threadEngine();
    auto& desktop = world.desktop();
    world.desktop().setTrusted(true);
    auto db = std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
    std::unique_ptr<sliverine::AppSettings> settings;
    std::shared_ptr<sliverine::WindowManager> manager;
    platform::sim::Pid editor = 0;
    platform::sim::Pid mail = 0;
    std::uint32_t mailWindow = 0;
    double choosing = -1;
    bool listed = false;
    std::vector<platform::sim::Desktop::AXWrite> writes;
    std::vector<std::string> ids;

    // Nothing here runs before engine.run below. The settings and the manager are therefore
    // created on the main queue, where the manager is also used and later released.
    platform::mainQueue()->async([&] {
        for (const auto& d : sliverine::currentDisplays()) ids.push_back(d.id);
        settings = std::make_unique<sliverine::AppSettings>(db, ids.front());
        settings->managedDisplayIDs = ids;
        settings->enabled = false;
        sliverine::WideloomDockSettings dock;
        dock.enabled = true;
        settings->wideloomDock = dock;
        sliverine::WindowManager::installDockFactory(
            []() -> std::shared_ptr<sliverine::DockPanels> { return sliverine::WideloomDock::create(); });
        manager = sliverine::WindowManager::create(*settings, db);
        // The factory has done its work once create returns, and clearing it keeps the real dock
        // out of managers made by other tests.
        sliverine::WindowManager::installDockFactory(nullptr);
        manager->start();
        // The manager gets two seconds on real threads to find the scene's windows before the dock
        // is asked to list them.
        platform::mainQueue()->asyncAfter(2.0, [&] {
            manager->refreshDock();
            auto& panels = dynamic_cast<sliverine::WideloomDock&>(*manager->wideloomDock);
            const auto& surfaces = panels.surfaces();
            if (surfaces.size() != 2) {
                // Stopping early leaves listed false, so the test fails on that assertion instead
                // of waiting for the 30 s guard.
                engine.stop();
                return;
            }
            const auto& left = surfaces.at(ids[0])->slider().items();
            const auto& right = surfaces.at(ids[1])->slider().items();
            if (left.empty() || right.size() < 2) {
                engine.stop();
                return;
            }
            listed = true;
            // Copies, because left and right refer to the sliders' own lists, which may change
            // while the later blocks wait.
            const DockItem editorItem = left.front();
            const DockItem mailItem = right.back();
            editor = *editorItem.pid;
            mail = *mailItem.pid;
            mailWindow = mailItem.windows.front().label.id;
            desktop.updateApplicationBehaviour(editor, [](auto& b) { b.hangs = true; });
            // Cleared just before the choice, so the log holds no writes from starting up.
            desktop.clearAXWrites();
            const auto start = std::chrono::steady_clock::now();
            manager->activateDockItem(ids[0], editorItem, editorItem.windows.front().label.id);
            choosing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The person chooses another window while the hung application's queue is stuck in
            // the raise's first step.
            platform::mainQueue()->asyncAfter(0.2, [&, mailItem] {
                manager->activateDockItem(ids[1], mailItem, mailItem.windows.front().label.id);
                platform::mainQueue()->asyncAfter(4.0, [&] {
                    // The hang ends only after four seconds, and one more second follows before
                    // the log is read. A raise that wrongly carried on once the application
                    // answered would thus still be seen.
                    desktop.updateApplicationBehaviour(editor, [](auto& b) { b.hangs = false; });
                    platform::mainQueue()->asyncAfter(1.0, [&] {
                        writes = desktop.axWrites();
                        manager->stop([&] { platform::mainQueue()->asyncAfter(0.2, [&] { engine.stop(); }); });
                    });
                });
            });
        });
    });
    // The planned steps add up to about 7.4 s, so this fires only if one of them never comes.
    auto guard = platform::mainQueue()->asyncAfter(30, [&] { engine.stop(); });
    engine.run();
    // Without this the guard could still be pending and stop the second run below.
    guard->cancel();
    ASSERT_TRUE(listed) << "both displays list their windows";
    EXPECT_LT(choosing, 0.1) << "choosing the hung application's window returns at once";
    bool mailRaised = false;
    bool editorTried = false;
    for (const auto& w : writes) {
        if (w.pid == mail && w.window == mailWindow && w.attribute == "AXMain") mailRaised = true;
        if (w.pid == editor && w.attribute == "AXMain") editorTried = true;
        EXPECT_FALSE(w.pid == editor && w.attribute == "AXFrontmost") << "the hung raise went on after a newer choice";
    }
    EXPECT_TRUE(mailRaised) << "the next choice is raised";
    EXPECT_TRUE(editorTried) << "the hung raise had begun";

    // The manager is released on the main queue, which needs the engine to run once more. The half
    // second lets work queued by the release finish before the world goes away.
    platform::mainQueue()->async([&] { manager.reset(); });
    auto end = platform::mainQueue()->asyncAfter(0.5, [&] { engine.stop(); });
    engine.run();
}

}  // namespace
