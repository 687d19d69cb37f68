/*
 * Tests the Dock's rows on the General tab: which of them show for a given combination of
 * settings, and how the list of favorites is edited. The Dock's settings are a single record, so
 * each control writes the whole record back, and the tests read it from the stored JSON to see
 * that the other fields survive. Favorites are chosen in a simulated open panel, which turns
 * application paths into bundle identifiers. The result is read after the world has become idle.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/appkit/OpenPanel.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

// Installs a few applications and switches the Dock on before the tab opens, so its rows are there
// from the start.
struct DockOptions : SettingsWindowFixture {
    void SetUp() override {
        for (auto [id, name] : {std::pair{"com.example.Mail", "Mail"}, std::pair{"com.example.Notes", "Notes"},
                                std::pair{"com.example.Maps", "Maps"}}) {
            // Installed at real-looking paths, so that a path chosen in the panel leads to an
            // identifier and an identifier leads to a name.
            ASSERT_TRUE(desktop.installApplication({id, name, std::filesystem::path("/Applications") / (std::string(name) + ".app"), {}, {}}));
        }
        auto dock = settings->wideloomDock.get();
        dock.enabled = true;
        settings->wideloomDock = dock;
        show(SettingsTab::general);
    }

    WideloomDockSettings dock() const { return settings->wideloomDock.get(); }
    // Reads what was stored rather than the live setting. Nothing stored yet counts as an empty
    // list.
    std::vector<std::string> storedFavorites() const {
        auto json = storedJson("wideloomDock.v1");
        return json ? (*json)["favorites"].get<std::vector<std::string>>() : std::vector<std::string>{};
    }
    /// Presses "Add favorite…" and returns the panel it shows.
    std::shared_ptr<platform::OpenPanel> addPanel() {
        // An EXPECT, because the fatal ASSERT macros need a function that returns nothing. Callers
        // check the returned panel instead, which is null when none is shown; the newest panel is
        // the last one.
        EXPECT_TRUE(control("Add favorite…")->press());
        auto panels = platform::OpenPanel::shownPanels();
        return panels.empty() ? nullptr : panels.back();
    }
};

}  // namespace

TEST_F(DockOptions, RowsFollowManagementSourceAndPlacement) {
    EXPECT_TRUE(host().hasText("Wideloom Dock"));
    // Management on: scrolling and grouping, no source and no note.
    EXPECT_FALSE(control("Dock-only source"));
    EXPECT_TRUE(control("Group windows by app"));
    EXPECT_TRUE(control("Scrolling over the Dock"));
    EXPECT_FALSE(host().hasText("The Dock floats over the desktop while Wideloom Windows is off."));

    // With management off, the source takes the place of the scrolling choice, and the note can
    // appear.
    ASSERT_TRUE(control("Enable Wideloom Windows")->setOn(false));
    EXPECT_FALSE(control("Scrolling over the Dock"));
    ASSERT_TRUE(control("Dock-only source")->select("All running apps"));
    EXPECT_EQ((*storedJson("wideloomDock.v1"))["source"], "runningApps");
    EXPECT_FALSE(control("Group windows by app")) << "hidden for running apps";
    EXPECT_TRUE(host().hasText("The Dock floats over the desktop while Wideloom Windows is off."));
    ASSERT_TRUE(control("Placement")->select("Float over windows"));
    EXPECT_EQ((*storedJson("wideloomDock.v1"))["placement"], "floating");
    // The note goes once floating is the chosen placement, as the setting and the behaviour then
    // agree.
    EXPECT_FALSE(host().hasText("The Dock floats over the desktop while Wideloom Windows is off."));
    ASSERT_TRUE(control("Dock-only source")->select("Windows on this desktop"));
    // Grouping comes back with the source that lists windows; for running apps it was hidden.
    EXPECT_TRUE(control("Group windows by app"));

    // A field change assigns the whole record and keeps the other fields.
    ASSERT_TRUE(control("Group windows by app")->setOn(true));
    // The placement chosen earlier is still there after the change of another field, so the record
    // was not rebuilt from defaults.
    const auto json = *storedJson("wideloomDock.v1");
    EXPECT_EQ(json["groupByApp"], true);
    EXPECT_EQ(json["enabled"], true);
    EXPECT_EQ(json["placement"], "floating");
}

TEST_F(DockOptions, FavoritesAreAddedThroughTheOpenPanel) {
    ASSERT_TRUE(control("Show favorites")->setOn(true));
    EXPECT_TRUE(control("Add favorite…"));

    auto panel = addPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->sheetParent(), controller->window()) << "a sheet of the key window";
    EXPECT_TRUE(panel->allowsMultipleSelection);
    EXPECT_EQ(panel->allowedContentTypes, std::vector<std::string>{platform::kApplicationBundleType});
    EXPECT_EQ(panel->directoryURL, std::filesystem::path("/Applications"));
    // Mail is chosen twice in one go, so duplicates must be found within the selection as well as
    // against the list.
    ASSERT_TRUE(panel->choose({"/Applications/Mail.app", "/Applications/Notes.app", "/Applications/Mail.app"}));
    world.runUntilIdle();
    EXPECT_EQ(storedFavorites(), (std::vector<std::string>{"com.example.Mail", "com.example.Notes"}))
        << "the same application chosen twice is listed once";

    // An application already listed and a bundle without identifier add nothing.
    const auto plain = world.home() / "Plain.app";
    // An empty folder with an application's name: it has no property list and therefore no
    // identifier.
    std::filesystem::create_directories(plain);
    panel = addPanel();
    // The listed app and the plain bundle are skipped one by one; Maps, the last of the three, is
    // still added at the end.
    ASSERT_TRUE(panel->choose({"/Applications/Notes.app", plain, "/Applications/Maps.app"}));
    world.runUntilIdle();
    EXPECT_EQ(storedFavorites(), (std::vector<std::string>{"com.example.Mail", "com.example.Notes", "com.example.Maps"}));

    // A cancelled panel stores nothing.
    const std::string before = defaultsFile();
    panel = addPanel();
    ASSERT_TRUE(panel->cancel());
    world.runUntilIdle();
    EXPECT_EQ(defaultsFile(), before);
    panel = addPanel();
    ASSERT_TRUE(panel->choose({plain, "/Applications/Mail.app"}));
    world.runUntilIdle();
    EXPECT_EQ(defaultsFile(), before) << "a bundle without identifier and a listed app store nothing";
}

TEST_F(DockOptions, FavoritesMoveAndRemoveAndAMissingAppShowsItsIdentifier) {
    auto d = dock();
    d.showFavorites = true;
    // The middle identifier was not installed by the fixture, so no name or icon can be found for
    // it.
    d.favorites = {"com.example.Mail", "org.gone.Legacy", "com.example.Maps"};
    settings->wideloomDock = d;
    world.runUntilIdle();

    EXPECT_TRUE(host().hasText("Mail"));
    EXPECT_TRUE(host().hasText("org.gone.Legacy"));
    EXPECT_TRUE(host().hasText("Maps"));
    // The missing application's icon is the dashed symbol.
    platform::RecordingContext rec;
    host().draw(rec, platform::Rect(0, 0, 820, host().fittingSize(820).height));
    int dashed = 0;
    // Each match adds 1, since the comparison's true converts to one.
    for (const auto& image : rec.images()) dashed += image.find("app.dashed") != std::string::npos;
    EXPECT_EQ(dashed, 1);

    // The number picks the row among buttons of the same name, counting from 0. The first row
    // cannot go up and the last cannot go down.
    EXPECT_FALSE(control("Move favorite up", 0)->isEnabled());
    EXPECT_TRUE(control("Move favorite down", 0)->isEnabled());
    EXPECT_FALSE(control("Move favorite down", 2)->isEnabled());
    // Mail, in row 0, changes places with the row below it.
    ASSERT_TRUE(control("Move favorite down", 0)->press());
    EXPECT_EQ(storedFavorites(), (std::vector<std::string>{"org.gone.Legacy", "com.example.Mail", "com.example.Maps"}));
    // Row 2 is Maps by now; it moves above Mail.
    ASSERT_TRUE(control("Move favorite up", 2)->press());
    EXPECT_EQ(storedFavorites(), (std::vector<std::string>{"org.gone.Legacy", "com.example.Maps", "com.example.Mail"}));
    ASSERT_TRUE(control("Remove favorite", 0)->press());
    EXPECT_EQ(storedFavorites(), (std::vector<std::string>{"com.example.Maps", "com.example.Mail"}));
    // Row 1 is Mail, so Maps remains as the single favorite.
    ASSERT_TRUE(control("Remove favorite", 1)->press());
    EXPECT_FALSE(control("Move favorite up")->isEnabled());
    EXPECT_FALSE(control("Move favorite down")->isEnabled()) << "one favourite: both disabled";

    // Hiding the list keeps the favourites.
    ASSERT_TRUE(control("Show favorites")->setOn(false));
    // The rows are gone from the view, while the stored list still holds Maps.
    EXPECT_FALSE(control("Remove favorite"));
    EXPECT_EQ(storedFavorites(), std::vector<std::string>{"com.example.Maps"});
}
