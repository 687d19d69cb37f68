/*
 * Checks that the process-wide settings object is created once even when eight threads ask for it
 * together, and that the launch language keeps its first value. The display source has to be
 * installed before the first call to shared(), because creation takes the initial managed display
 * from it. A separate test covers the accepted language codes.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/Log.hpp"
#include "platform/sim/World.hpp"
#include "settings/AppSettings.hpp"
#include "settings/InterfaceLanguage.hpp"

using namespace sliverine;

// The shared instance lives for the whole process, so this is the only test that creates it.
TEST(SharedSettings, CreatedOnceOverTheStandardDatabaseWithTheMenuBarDisplay) {
    platform::sim::World world;
    platform::LogCapture logs;
    AppSettings::installDisplayListSource([] {
        DisplayInfo menuBar;
        menuBar.id = "MENU-BAR";
        DisplayInfo other;
        other.id = "OTHER";
        return std::vector<DisplayInfo>{menuBar, other};
    });

    std::vector<AppSettings*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no lock is needed; the slots are read after all
    // joins.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &AppSettings::shared(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, seen.front());

    AppSettings& s = AppSettings::shared();
    // Only the first display of the list becomes managed, and that choice is also stored.
    EXPECT_EQ(s.managedDisplayIDs.get(), std::vector<std::string>{"MENU-BAR"});
    EXPECT_EQ(s.defaults().objectForKey("managedDisplayIDs.v1"),
              platform::Value(platform::ValueArray{platform::Value("MENU-BAR")}));

    // The launch language is fixed when first read.
    EXPECT_EQ(launchLanguage(), std::nullopt);
    s.language = std::string("de");
    EXPECT_EQ(launchLanguage(), std::nullopt);
    // The instance outlives this test, so the language and the display source are cleared again.
    s.language = std::nullopt;
    AppSettings::installDisplayListSource({});
}

TEST(InterfaceLanguage, TheTenCodes) {
    EXPECT_TRUE(isInterfaceLanguage("en"));
    EXPECT_TRUE(isInterfaceLanguage("zh-Hans"));
    // Codes are matched exactly, including case.
    EXPECT_FALSE(isInterfaceLanguage("zh-hans"));
    EXPECT_FALSE(isInterfaceLanguage("xx"));
    EXPECT_FALSE(isInterfaceLanguage(""));
}
