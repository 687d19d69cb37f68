// What a person sees of the dock: the screen as the screen images draw it, recorded to check
// the icons, the favourite mark and the highlight, and as PNG pictures under the build's
// test-images folder (dock/) in the light and the dark appearance.
#include <gtest/gtest.h>

#include <filesystem>

#include "dock/DockFixture.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/ScreenImages.hpp"

namespace sliverine {
namespace {

using platform::Point;
using platform::Rect;
using Placement = WideloomDockSettings::Placement;

// Draws the simulated display in two ways. A recording keeps the single drawing operations, so a
// test can pick out icons, marks and the highlight by size, place and colour; a bitmap gives real
// pixels to compare and to save as PNG. The tests hand a presentation to the fixture's dock and
// let the world run idle before drawing, because a picture shows just what has been carried out by
// then. The appearance belongs to the shared application object, so code that changes it sets it
// back for the tests that follow.
class DockImagesTest : public testsupport::DockDesktop {
protected:
    const std::filesystem::path dir = std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "dock";

    DockImagesTest() {
        std::filesystem::create_directories(dir);
        // The window covers x 40 to 1400 and y 60 to 890, so it lies behind the dock at the bottom
        // and also under the point that picture() samples.
        openEditorWindow(Rect(40, 60, 1360, 830), "notes.txt");
        world.runUntilIdle();
    }
    platform::sim::DisplayID display() const { return desktop.displays().at(0).id; }

    // Six entries: the favourites at indexes 0 and 1, the first with a process and the second
    // without, then windows 1 to 4. Window n therefore has its icon at index n + 1.
    std::vector<DockItem> favouritesAndWindows() const {
        std::vector<DockItem> items{favorite("org.example.Editor", editor), favorite("org.example.Mail")};
        for (std::uint32_t i = 1; i <= 4; ++i) items.push_back(windowItem(i, "w" + std::to_string(i), true, editor));
        return items;
    }

    /// The display in both appearances of the system, which the program follows.
    void picture(const std::string& name) {
        // One sample per appearance in the order of the loop, light first and dark second.
        std::vector<std::uint32_t> probes;
        for (auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
            platform::Application::shared().setSystemAppearance(appearance);
            world.runUntilIdle();
            platform::BitmapContext g(platform::Size{1440, kScreenHeight}, 1, platform::Application::shared().look());
            ASSERT_TRUE(platform::sim::ScreenImages::drawDisplay(world, display(), g));
            const auto path = dir / (name + (appearance == platform::Appearance::light ? "-light.png" : "-dark.png"));
            ASSERT_TRUE(g.writePng(path)) << path;
            // The point lies inside the editor window and far above the dock, so the comparison
            // shows that the whole desktop changed and not merely the panel.
            const Point window{100, 300};
            probes.push_back(g.pixel(static_cast<int>(window.x), static_cast<int>(window.y)));
        }
        platform::Application::shared().setSystemAppearance(platform::Appearance::light);
        EXPECT_NE(probes[0], probes[1]) << name << ": the two appearances differ";
    }
};

TEST_F(DockImagesTest, TheIconsSitInTheirSlotsWithTheFavouriteMarkAndTheHighlight) {
    DockPresentation p = presentation(favouritesAndWindows());
    // This is a window's identifier and not an index: window 2 comes after two favourites and
    // window 1, which is why the highlight is looked for at icons[3].
    p.focused = 2;
    show(p);
    const Rect panel = panelFrame();
    platform::RecordingContext g;
    ASSERT_TRUE(platform::sim::ScreenImages::drawDisplay(world, display(), g));

    std::vector<Rect> icons;
    // The recording holds the images of the whole display. Those lying wholly inside the panel are
    // kept, in drawing order, which the checks below take as the order of the entries.
    for (const auto& op : g.ops(platform::DrawOp::Kind::image)) {
        const Rect r = op.deviceBounds();
        if (r.minY() >= panel.minY() && r.maxY() <= panel.maxY() && r.minX() >= panel.minX() && r.maxX() <= panel.maxX())
            icons.push_back(r);
    }
    ASSERT_EQ(icons.size(), 6u);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // The extra 8 starts at index 2 and sets the windows apart from the two favourites. Icon 0
        // has its slot at 8 from the panel's left edge and its centre at 28.5; icon 3 has its slot
        // at 8 + 135 + 8 = 151 and its centre at 171.5. A 30 wide icon on such a centre has its
        // edges on half points relative to the panel, and the tolerance of 0.51 admits a shift of
        // half a pixel.
        const double slot = panel.minX() + 6 + 2 + 45.0 * static_cast<double>(i) + (i >= 2 ? 8 : 0);
        EXPECT_NEAR(icons[i].width(), 30, 0.01) << i;
        EXPECT_NEAR(icons[i].height(), 30, 0.01) << i;
        EXPECT_NEAR(icons[i].midX(), slot + 20.5, 0.51) << i;
        EXPECT_NEAR(icons[i].midY(), panel.minY() + 26, 0.51) << i;
    }

    int dots = 0;
    int highlights = 0;
    for (const auto& op : g.ops(platform::DrawOp::Kind::fill)) {
        const Rect r = op.deviceBounds();
        if (!panel.contains(r.center())) continue;
        // A fill of 4 by 4 is taken for a favourite's mark. Marks are paired with icons by
        // counting, so the first must lie under icon 0 and the second under icon 1.
        if (std::abs(r.width() - 4) < 0.01 && std::abs(r.height() - 4) < 0.01) {
            ++dots;
            EXPECT_NEAR(r.midX(), icons[dots - 1].midX(), 0.51) << "under the favourite's icon";
        }
        // The highlight is known by the fixture's tint at a quarter of full opacity; the alpha is
        // compared with a tolerance because it may come out of a calculation.
        const auto c = op.effectiveColor();
        if (c.red == tint.red && c.green == tint.green && c.blue == tint.blue && std::abs(c.alpha - 0.25) < 1e-9) {
            ++highlights;
            EXPECT_NEAR(r.midX(), icons[3].midX(), 0.51) << "around the focused window's icon";
        }
    }
    // The position checks run just for fills that matched, so without these counts a dock that
    // drew no mark or highlight would pass. Two marks also show that a favourite without a process
    // gets one.
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(highlights, 1);
}

TEST_F(DockImagesTest, TheFavouriteMarkStandsOutFromTheDarkPanelInEitherAppearance) {
    show(presentation(favouritesAndWindows()));
    const Rect panel = panelFrame();
    platform::RecordingContext recording;
    ASSERT_TRUE(platform::sim::ScreenImages::drawDisplay(world, display(), recording));
    // The recording serves to find the mark; its brightness is then read from bitmaps at that
    // place. With several marks the last one drawn is kept, and either would do.
    std::optional<Rect> dot;
    for (const auto& op : recording.ops(platform::DrawOp::Kind::fill)) {
        const Rect r = op.deviceBounds();
        if (panel.contains(r.center()) && std::abs(r.width() - 4) < 0.01 && std::abs(r.height() - 4) < 0.01) dot = r;
    }
    ASSERT_TRUE(dot);
    // Green stands in for brightness. It occupies bits 8 to 15, so 0xff204060 gives 0x40.
    const auto green = [](std::uint32_t argb) { return static_cast<int>((argb >> 8) & 0xff); };
    for (auto appearance : {platform::AppearanceSetting::light, platform::AppearanceSetting::dark}) {
        // Here the program's own setting changes, while picture() changes the system's appearance.
        platform::Application::shared().setAppearance(appearance);
        world.runUntilIdle();
        platform::BitmapContext g(platform::Size{1440, kScreenHeight}, 1, platform::Application::shared().systemLook());
        ASSERT_TRUE(platform::sim::ScreenImages::drawDisplay(world, display(), g));
        const int mark = green(g.pixel(static_cast<int>(dot->midX()), static_cast<int>(dot->midY())));
        // The mark reaches 2 to each side of its centre, so 8 to the right is clear of it at the
        // same height.
        const int beside = green(g.pixel(static_cast<int>(dot->midX()) + 8, static_cast<int>(dot->midY())));
        // The difference keeps its sign: the mark has to be lighter than its surroundings by more
        // than 64 of 255 steps, and a darker mark fails.
        EXPECT_GT(mark - beside, 0x40) << "a light mark on the dark panel, appearance " << static_cast<int>(appearance);
    }
    platform::Application::shared().setAppearance(platform::AppearanceSetting::system);
}

TEST_F(DockImagesTest, ThePanelIsDrawnOverTheWindowsInEachPlacement) {
    // Each call draws the display afresh, so the result reflects the dock at that moment. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    const auto pixelAt = [&](Point p) {
        platform::BitmapContext g(platform::Size{1440, kScreenHeight}, 1, platform::SystemLook{});
        EXPECT_TRUE(platform::sim::ScreenImages::drawDisplay(world, display(), g));
        return g.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    DockPresentation p = presentation(favouritesAndWindows());
    p.focused = 3;
    show(p);
    // The point is worked out while the panel exists, since iconCentre() looks up the display's
    // surface, and is used again after the dock is gone.
    const Point onIcon = iconCentre(3);
    const auto withDock = pixelAt(onIcon);
    // An update that names no display takes the panel away.
    dock->update({}, Placement::reserved, tint);
    world.runUntilIdle();
    EXPECT_NE(pixelAt(onIcon), withDock) << "the window shows where the panel was";

    show(p);
    picture("reserved-favourites");
    // 24 icons at a pitch of 45 need about 1080, more than the 700 of this area, so the row cannot
    // show them all at once.
    show(presentation(windowItems(24), Rect(0, 25, 700, 875)));
    picture("paging");
    // In the reveal placement the panel depends on the pointer, so the pointer goes to the last
    // row of the 900 high display first; the assertion below makes sure that the picture has a
    // panel in it.
    move(Point{700, 899});
    show(presentation(windowItems(5)), Placement::reveal);
    dock->updateReveal(Point{720, 899});
    world.runUntilIdle();
    ASSERT_TRUE(surface().panel->isVisible());
    picture("reveal");
}

}  // namespace
}  // namespace sliverine
