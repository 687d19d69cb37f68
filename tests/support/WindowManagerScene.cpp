/*
 * Drives a window manager over a simulated desktop in virtual time. `makeManager` builds settings
 * and manager over one defaults file, `start` makes the manager if needed, and the helpers then
 * inject strips, keys, touches or drags and advance the world so that the manager reacts. Several
 * helpers read or set the manager's own fields directly (strips, drag flags, layout targets), so
 * they need a manager first and must change together with it. Lookups that find nothing mostly
 * throw, which ends a test early instead of letting it compare against a made-up value.
 */
#include "support/WindowManagerScene.hpp"

#include <stdexcept>
#include <utility>

#include "platform/foundation/PropertyList.hpp"
#include "platform/input/Event.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/sim/InputDevices.hpp"
#include "dock/WideloomDock.hpp"
#include "overlays/OverlayController.hpp"
#include "support/StripNotation.hpp"
#include "system/CurrentDisplays.hpp"
#include "system/WindowServer.hpp"

namespace sliverine::test {

// `desktop` and `db` are initialised from `world`, which therefore has to stay declared before
// both.
WindowManagerScene::WindowManagerScene()
    : desktop(world.desktop()),
      db(std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine")) {}

// The delegated constructor has already finished when the body runs, so a throw here still runs
// the destructor; that one has to cope with a scene without a manager.
WindowManagerScene::WindowManagerScene(const std::string& scene) : WindowManagerScene() {
    std::string error;
    if (!world.loadScene(scenePath(scene), &error)) throw std::runtime_error("scene " + scene + ": " + error);
}

WindowManagerScene::~WindowManagerScene() {
    // The manager goes first, while its world still stands; then every queue drains, so that work
    // still holding observers or windows ends before the desktop does.
    manager.reset();
    // The installed factory captures this scene and is process-wide, so it must not outlive it.
    if (realOverlays) WindowManager::installOverlaysFactory(nullptr);
    for (const auto& app : desktop.applications()) {
        // A hanging application could keep its queued work from finishing, so hangs are lifted
        // before the drain below.
        if (!app.terminated) desktop.updateApplicationBehaviour(app.pid, [](auto& b) { b.hangs = false; });
    }
    world.advance(60);
    world.runUntilIdle();
}

std::filesystem::path WindowManagerScene::scenePath(const std::string& name) {
    return std::filesystem::path(SLIVERINE_SOURCE_RESOURCE_DIR) / "scenes" / (name + ".json");
}

void WindowManagerScene::makeManager() {
    // The old manager was created over `*settings`, so the scene lets go of it before that object
    // is replaced.
    manager.reset();
    // A new manager reads the file the last one wrote: its database writes in the background.
    if (db) db->flush();
    db = std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
    const auto ids = displayIDs();
    // Without a display the settings get no id. With displays A and B they are created for A, and
    // the next line then widens the managed list to A and B.
    settings = std::make_unique<AppSettings>(db, ids.empty() ? std::nullopt : std::optional<std::string>(ids.front()));
    if (ids.size() > 1) settings->managedDisplayIDs = ids;
    // The dock's factory is process-wide: it stands only while this manager is made.
    if (realDock) WindowManager::installDockFactory([]() -> std::shared_ptr<DockPanels> { return WideloomDock::create(); });
    manager = WindowManager::create(*settings, db);
    if (realDock) WindowManager::installDockFactory(nullptr);
    manager->onStateChange = [this] { stateChanges.push_back(platform::mediaTime()); };
}

void WindowManagerScene::useRealOverlays() {
    realOverlays = true;
    // Factories are process-wide: this one reads whichever settings the scene holds when a
    // display state is made.
    WindowManager::installOverlaysFactory([this]() -> std::shared_ptr<DisplayOverlays> { return OverlayController::create(*settings); });
}

void WindowManagerScene::start() {
    // An existing manager is kept, so a test can call `makeManager`, adjust the settings and then
    // start.
    if (!manager) makeManager();
    manager->start();
}

void WindowManagerScene::advance(double seconds) { world.advance(seconds); }

int WindowManagerScene::stopAndWait(double seconds) {
    int calls = 0;
    // Counting the calls lets a test tell a completion that did not come within `seconds` (0) from
    // one that ran twice (2).
    manager->stop([&calls] { ++calls; });
    world.advance(seconds);
    return calls;
}

// Takes the first application of this name, even a terminated one, whereas `openLetters` skips
// those.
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

// The cast is to a reference, so asking for the recorder while the manager holds the program's
// dock throws `std::bad_cast`; `wideloomDock` fails the same way in the opposite case.
RecordedDock& WindowManagerScene::dock() const { return dynamic_cast<RecordedDock&>(*manager->wideloomDock); }

WideloomDock& WindowManagerScene::wideloomDock() const { return dynamic_cast<WideloomDock&>(*manager->wideloomDock); }

std::vector<std::string> WindowManagerScene::displayIDs() const {
    std::vector<std::string> ids;
    for (const auto& d : currentDisplays()) ids.push_back(d.id);
    return ids;
}

platform::sim::Pid WindowManagerScene::openLetters(const std::string& app, std::string_view letters, platform::Rect frame,
                                                  platform::sim::WindowBehaviour behaviour) {
    std::optional<platform::sim::Pid> owner;
    for (const auto& a : desktop.applications()) {
        // Terminated applications do not count, so the same name is launched afresh after its
        // application has ended.
        if (a.name == app && !a.terminated) owner = a.pid;
    }
    if (!owner) {
        platform::sim::ApplicationSpec spec;
        spec.name = app;
        spec.bundleIdentifier = "org.example." + app;
        owner = desktop.launch(spec).value();
    }
    for (const char letter : letters) {
        platform::sim::WindowSpec w;
        // The letter becomes the window number: "ac" opens windows 1 and 3, both at the same
        // frame.
        w.number = windowId(std::string_view(&letter, 1));
        w.title = std::string(1, letter);
        w.frame = frame;
        w.behaviour = behaviour;
        if (!desktop.openWindow(*owner, w)) throw std::runtime_error(std::string("cannot open window ") + letter);
    }
    return *owner;
}

void WindowManagerScene::startPastStartup() {
    desktop.setTrusted(true);
    start();
    // Polls in steps of 0.1 s, so start-up gets at most 10 virtual seconds before the scene gives
    // up.
    for (int i = 0; i < 100 && !manager->startupDone; ++i) advance(0.1);
    if (!manager->startupDone) throw std::runtime_error("start-up did not end");
    advance(0.5);
}

std::shared_ptr<DisplayState> WindowManagerScene::state(std::optional<std::string> displayID) const {
    // Without an id this takes the first display, so at least one has to be connected.
    const auto id = displayID ? *displayID : displayIDs().front();
    const auto it = manager->displays.find(id);
    if (it == manager->displays.end()) throw std::runtime_error("no display state " + id);
    return it->second;
}

StripRef WindowManagerScene::setStrip(std::string_view notation, std::optional<std::string> displayID,
                                      std::optional<std::int64_t> workspace) {
    auto display = state(std::move(displayID));
    auto key = display->currentKey();
    // The first workspace is keyed as no workspace at all: 1 becomes an empty value, 3 stays 3.
    // Without an argument the key keeps the workspace on show.
    if (workspace) key.workspace = *workspace >= 2 ? workspace : std::nullopt;
    auto strip = manager->stripFor(key, *display);
    const auto parsed = makeStrip(notation);
    // The columns are replaced inside the manager's own strip object, so whoever already holds
    // that strip sees the new content.
    strip->columns = parsed->columns;
    strip->focusedIndex = parsed->focusedIndex;
    if (!(key == display->currentKey())) {
        // The windows may already sit in other strips. They are taken out there first, so that a
        // window does not belong to two strips when the membership is recorded.
        for (const auto id : strip->allWindows())
            for (const auto& other : manager->allStrips(manager->displays))
                if (other != strip) other->removeWindow(id);
        manager->recordWorkspaceMembership(*strip, key);
        const auto listed = WindowServer::onScreenIDs();
        manager->assignSnapshotWindows({listed.begin(), listed.end()});
        manager->startAnimatorIfManaged();
        return strip;
    }
    // Drops the scroll position and motion left over from the previous columns before the focused
    // column is revealed.
    strip->scroll = Spring{};
    manager->revealFocusedColumn(*display, false, true);
    manager->startAnimatorIfManaged();
    return strip;
}

// Steps at 60 frames a second and wants an unbroken quiet run longer than 0.3 s, which is about 19
// frames; one busy frame sets the count back to zero.
bool WindowManagerScene::settle(double limit) {
    const double step = 1.0 / 60;
    int quiet = 0;
    for (double t = 0; t < limit; t += step) {
        advance(step);
        // The flag is shared because the callback may run in a later round, when a plain local
        // would be gone. A late callback then sets the old round's flag and does not count as
        // quiet now.
        auto idle = std::make_shared<bool>(false);
        manager->mover->whenQueuesIdle([idle] { *idle = true; });
        world.runUntilIdle();
        // Quiet for longer than the mover's verification delay: nothing is still on its way back.
        quiet = *idle && !manager->animator->link ? quiet + 1 : 0;
        if (quiet * step > 0.3) return true;
    }
    return false;
}

bool WindowManagerScene::minimized(WindowID id) const {
    const auto w = desktop.window(id);
    if (!w) throw std::runtime_error("no window " + std::to_string(id));
    return w->minimized;
}

platform::Rect WindowManagerScene::frame(WindowID id) const {
    const auto w = desktop.window(id);
    if (!w) throw std::runtime_error("no window " + std::to_string(id));
    return w->frame;
}

bool WindowManagerScene::holdsTarget(WindowID id) const {
    const auto target = manager->layoutFrames.find(id);
    if (target == manager->layoutFrames.end()) return false;
    const auto held = frame(id);
    // A window that is not parked must match its target exactly, position included.
    if (!manager->parkedTargets.contains(id)) return held == target->second;
    const auto display = manager->displays.find(manager->windowDisplays.at(id));
    // A parked window may sit anywhere beside its display as long as the overlap is at most 1
    // point in width or in height. On a display 1440 wide, a window starting at x = 1439 passes,
    // while one at x = 1400 with 40 by 400 points showing does not.
    return held.size == target->second.size && display != manager->displays.end() &&
           !(held.intersection(display->second->info.frame).width() > 1 &&
             held.intersection(display->second->info.frame).height() > 1);
}

bool WindowManagerScene::isHiddenTab(WindowID id) const {
    const auto tab = manager->tabTargets.find(id);
    return tab != manager->tabTargets.end() && tab->second.hidden;
}

bool WindowManagerScene::holdsStrip(const Strip& strip, WindowID* stray) const {
    for (const WindowID w : strip.allWindows()) {
        // Inactive tabs are kept minimized, so their frames are not compared with a target.
        // `stray` stays untouched when the strip holds.
        if (isHiddenTab(w) || holdsTarget(w)) continue;
        if (stray) *stray = w;
        return false;
    }
    return true;
}

void WindowManagerScene::dragWindow(WindowID id, const std::function<void()>& user) {
    // The press is written straight into the manager's fields before `user` runs, so that the
    // frame changes it causes are taken for a drag and not for an application moving its own
    // window.
    manager->mouseDown = manager->mouseDragging = true;
    manager->pressWindow = id;
    manager->heldForDrag.insert(id);
    user();
    advance(0.05);
    manager->mouseDown = manager->mouseDragging = false;
    manager->pressWindow.reset();
    // Takes what was collected and leaves an empty collection, so changes reported during the wait
    // below do not mix with this drag.
    auto dragged = std::exchange(manager->draggedWindows, {});
    advance(0.12);
    manager->settleDraggedWindows(std::move(dragged));
}

std::vector<platform::sim::Desktop::AXWrite> WindowManagerScene::writes() const { return desktop.axWrites(); }

std::size_t WindowManagerScene::writesOf(WindowID id, std::string_view attribute) const {
    std::size_t n = 0;
    for (const auto& w : desktop.axWrites(id)) n += w.attribute == attribute ? 1 : 0;
    return n;
}

void WindowManagerScene::press(Action action) {
    const auto& bindings = settings->bindings.get();
    auto combos = bindings.contains(action) ? bindings.at(action) : std::vector<KeyCombo>{};
    if (combos.empty()) {
        // Every modifier held and a key code of its own per command: no default key uses these.
        const KeyCombo combo{static_cast<std::uint32_t>(action),
                             KeyCombo::commandMask | KeyCombo::optionMask | KeyCombo::controlMask | KeyCombo::shiftMask};
        settings->assignBinding(combo, action);
        combos = {combo};
    }
    const auto frame = desktop.displays().front().frame;
    // A pointer already on the first display stays where it is; otherwise it goes to the centre.
    if (!frame.contains(world.input().pointerLocation())) world.input().movePointer({frame.midX(), frame.midY()});
    world.runUntilIdle();
    manager->registerHotKeys();
    const auto& combo = combos.front();
    // Bindings store modifiers as masks while key events carry flags, so the held modifiers are
    // translated one by one.
    std::uint64_t flags = 0;
    if (combo.modifiers & KeyCombo::commandMask) flags |= KeyCombo::commandFlag;
    if (combo.modifiers & KeyCombo::optionMask) flags |= KeyCombo::optionFlag;
    if (combo.modifiers & KeyCombo::controlMask) flags |= KeyCombo::controlFlag;
    if (combo.modifiers & KeyCombo::shiftMask) flags |= KeyCombo::shiftFlag;
    world.input().pressKey(static_cast<std::uint16_t>(combo.keyCode), flags);
    world.runUntilIdle();
}

void WindowManagerScene::swipe(double fromX, double toX, int steps, double interval, bool lift) {
    const int fingers = static_cast<int>(manager->swipe.fingers);
    auto& input = world.input();
    input.touches(platform::sim::InputDevices::fingers(fingers, {fromX, 0.5}, platform::TouchPhase::began));
    advance(interval);
    for (int i = 1; i <= steps; ++i) {
        // Moves are computed from the start, not added up, so rounding does not build up: from 0.2
        // to 0.8 in 10 steps, the first lands at 0.26 and the last at 0.8.
        input.touches(platform::sim::InputDevices::fingers(fingers, {fromX + (toX - fromX) * i / steps, 0.5}));
        advance(interval);
    }
    if (lift) liftFingers();
}

void WindowManagerScene::liftFingers() {
    world.input().touches({});
    // Lets the event be handled at the current instant, without virtual time passing.
    advance(0);
}

void WindowManagerScene::modifierScroll(double delta, std::int64_t phase, bool continuous, std::int64_t momentumPhase) {
    platform::sim::InputDevices::Scroll sample;
    sample.deltaX = delta;
    sample.continuous = continuous;
    sample.phase = phase;
    sample.momentumPhase = momentumPhase;
    sample.flags = platform::ModifierFlag::control | platform::ModifierFlag::option;
    world.input().scroll(sample);
    advance(0);
}

std::optional<std::string> WindowManagerScene::storedText(const std::string& key) const {
    if (!db->hasValue(key)) return std::nullopt;
    auto v = db->objectForKey(key);
    // A key can exist with a value that is not data; that reads as absent too.
    if (!v || !v->data()) return std::nullopt;
    return platform::textOf(*v->data());
}

void WindowManagerScene::storeText(const std::string& key, const std::string& text) { db->set(key, platform::bytesOf(text)); }

}  // namespace sliverine::test
