#pragma once
// A fresh defaults database per test, and settings objects opened over it as the program opens
// them at start.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"

namespace sliverine::test {

inline constexpr const char* kDisplay = "37D8832A-2D66-02CA-B9F7-8F30A301B230";

class SettingsFixture : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::LogCapture logs{true};
    std::shared_ptr<platform::Defaults> db = reopenDatabase();

    /// The database read back from its file, as a new start of the program reads it.
    std::shared_ptr<platform::Defaults> reopenDatabase() {
        return std::make_shared<platform::Defaults>(world.home() / "defaults", "org.sliverine.Sliverine");
    }

    /// Settings loaded as at a start of the program, over the database's file.
    std::unique_ptr<AppSettings> start(std::optional<std::string> display = std::string(kDisplay)) {
        if (db) db->flush();  // what the test stored reaches the file the start reads
        db = reopenDatabase();
        auto settings = std::make_unique<AppSettings>(db, std::move(display));
        db->flush();  // and what the start wrote, before the test looks at the file
        return settings;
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

    void storeJson(const std::string& key, const std::string& json) { db->set(key, platform::bytesOf(json)); }
};

}  // namespace sliverine::test
