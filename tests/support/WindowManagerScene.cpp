#include "support/WindowManagerScene.hpp"

#include <stdexcept>

#include "platform/foundation/PropertyList.hpp"
#include "platform/runtime/Runtime.hpp"
#include "system/CurrentDisplays.hpp"

namespace sliverine::test {

WindowManagerScene::WindowManagerScene()
    : desktop(world.desktop()),
      db(std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine")) {}

WindowManagerScene::WindowManagerScene(const std::string& scene) : WindowManagerScene() {
    std::string error;
    if (!world.loadScene(scenePath(scene), &error)) throw std::runtime_error("scene " + scene + ": " + error);
}

WindowManagerScene::~WindowManagerScene() {
    // The manager goes first, while its world still stands; then every queue drains, so that work
    // still holding observers or windows ends before the desktop does.
    manager.reset();
    for (const auto& app : desktop.applications()) {
        if (!app.terminated) desktop.updateApplicationBehaviour(app.pid, [](auto& b) { b.hangs = false; });
    }
    world.advance(60);
    world.runUntilIdle();
}

std::filesystem::path WindowManagerScene::scenePath(const std::string& name) {
    return std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / (name + ".json");
}

void WindowManagerScene::makeManager() {
    manager.reset();
    // A new manager reads the file the last one wrote: its database writes in the background.
    if (db) db->flush();
    db = std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
    const auto ids = displayIDs();
    settings = std::make_unique<AppSettings>(db, ids.empty() ? std::nullopt : std::optional<std::string>(ids.front()));
    if (ids.size() > 1) settings->managedDisplayIDs = ids;
    manager = WindowManager::create(*settings, db);
    manager->onStateChange = [this] { stateChanges.push_back(platform::mediaTime()); };
}

void WindowManagerScene::start() {
    if (!manager) makeManager();
    manager->start();
}

void WindowManagerScene::advance(double seconds) { world.advance(seconds); }

int WindowManagerScene::stopAndWait(double seconds) {
    int calls = 0;
    manager->stop([&calls] { ++calls; });
    world.advance(seconds);
    return calls;
}

platform::sim::Pid WindowManagerScene::pid(const std::string& name) const {
    for (const auto& app : desktop.applications()) {
        if (app.name == name) return app.pid;
    }
    throw std::runtime_error("no application " + name);
}

std::vector<platform::sim::WindowNumber> WindowManagerScene::windowsOf(const std::string& name) const {
    std::vector<platform::sim::WindowNumber> out;
    for (const auto& w : desktop.windows(pid(name))) out.push_back(w.number);
    return out;
}

RecordedDock& WindowManagerScene::dock() const { return dynamic_cast<RecordedDock&>(*manager->wideloomDock); }

std::vector<std::string> WindowManagerScene::displayIDs() const {
    std::vector<std::string> ids;
    for (const auto& d : currentDisplays()) ids.push_back(d.id);
    return ids;
}

std::optional<std::string> WindowManagerScene::storedText(const std::string& key) const {
    if (!db->hasValue(key)) return std::nullopt;
    auto v = db->objectForKey(key);
    if (!v || !v->data()) return std::nullopt;
    return platform::textOf(*v->data());
}

void WindowManagerScene::storeText(const std::string& key, const std::string& text) { db->set(key, platform::bytesOf(text)); }

}  // namespace sliverine::test
