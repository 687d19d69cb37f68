#pragma once
// A settings window on a simulated desktop: one display, the settings over the world's defaults
// database, a scripted stand-in for the window manager and the shell whose hot-key manager
// follows the bindings, and the program in front.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/Application.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsWindowController.hpp"
#include "support/FakeSettingsServices.hpp"
#include "support/SimDesktop.hpp"
#include "system/CurrentDisplays.hpp"

namespace sliverine::test {

class SettingsWindowFixture : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::sim::Desktop& desktop = world.desktop();
    platform::sim::DisplayID mainDisplay = testsupport::addDisplay(desktop, {0, 0, 1512, 982});
    std::shared_ptr<platform::Defaults> db =
        std::make_shared<platform::Defaults>(world.home() / "defaults", world.bundleIdentifier());
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(db, firstDisplayID());
    std::shared_ptr<testsupport::FakeSettingsServices> services = std::make_shared<testsupport::FakeSettingsServices>();
    std::shared_ptr<ShortcutStatus> shortcutStatus = std::make_shared<ShortcutStatus>();
    std::shared_ptr<SettingsWindowController> controller = SettingsWindowController::make(*settings, shortcutStatus, services);
    platform::Subscription keepRegistered;

    SettingsWindowFixture() {
        services->manager = HotKeyManager::create();
        // As the window manager does: the hot keys follow the bindings.
        keepRegistered = settings->bindings.publisher().sink([m = services->manager](const Bindings& b) { m->registerBindings(b); });
    }
    ~SettingsWindowFixture() override {
        if (controller->window()) controller->window()->orderOut();
        keepRegistered.cancel();
    }

    static std::optional<std::string> firstDisplayID() {
        auto displays = currentDisplays();
        if (displays.empty()) return std::nullopt;
        return displays.front().id;
    }

    /// Shows the window at a tab and lets the main queue settle.
    platform::forms::FormHost& show(std::optional<SettingsTab> tab = std::nullopt) {
        controller->show(tab);
        world.runUntilIdle();
        return *controller->host();
    }
    platform::forms::FormHost& host() { return *controller->host(); }
    std::optional<platform::forms::Control> control(const std::string& name, int occurrence = 0) {
        world.runUntilIdle();
        return host().control(name, occurrence);
    }

    /// The user's stored value of a key (registered fallbacks do not count).
    std::optional<platform::Value> stored(const std::string& key) const {
        if (!db->hasValue(key)) return std::nullopt;
        return db->objectForKey(key);
    }
    /// The stored data of a record key as JSON.
    std::optional<platform::Json> storedJson(const std::string& key) const {
        auto v = stored(key);
        if (!v || !v->data()) return std::nullopt;
        return platform::parseJson(platform::textOf(*v->data()));
    }
    /// The defaults file's bytes, to show that nothing was written.
    /// The file as written once every pending change has reached it (writes happen in the background).
    std::string defaultsFile() const {
        db->flush();
        std::ifstream in(db->filePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace sliverine::test
