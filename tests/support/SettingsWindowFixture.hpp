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
#include <string_view>
#include <vector>

#include "platform/appkit/Application.hpp"
#include "platform/forms/FormHost.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Json.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"
#include "platform/sim/console/Console.hpp"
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
    std::shared_ptr<platform::sim::console::Console> console;
    std::vector<std::string> printed;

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

    /// Runs a console line as a person types it and lets its input arrive; answers what it
    /// printed.
    std::vector<std::string> consoleLine(const std::string& line) {
        if (!console) {
            platform::sim::console::Console::Options options;
            options.print = [this](std::string_view text) { printed.emplace_back(text); };
            console = platform::sim::console::Console::create(world, std::move(options));
        }
        printed.clear();
        console->run(line);
        world.runUntilIdle();
        return printed;
    }
    /// The first of the lines that holds `text`; empty when none does.
    static std::string lineWith(const std::vector<std::string>& lines, std::string_view text) {
        for (const auto& l : lines) {
            if (l.find(text) != std::string::npos) return l;
        }
        return {};
    }
    /// The click a listed line names for its place ("...: click X Y"); empty when it names none.
    static std::string listedClick(const std::string& line) {
        const auto at = line.find(": click ");
        return at == std::string::npos ? std::string() : line.substr(at + 2, line.find(',', at) - at - 2);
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
