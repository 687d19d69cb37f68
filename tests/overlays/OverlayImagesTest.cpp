// Pictures of every overlay in the light and the dark appearance, written as PNG images under
// the build's test-images folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "overlays/CaptionView.hpp"
#include "overlays/ColumnTabBarView.hpp"
#include "overlays/EdgeArrowView.hpp"
#include "overlays/FocusBorderView.hpp"
#include "overlays/MinimapView.hpp"
#include "overlays/OverlayFixture.hpp"
#include "overlays/OverlayPanel.hpp"
#include "overlays/WidthHUDView.hpp"
#include "platform/graphics/BitmapContext.hpp"

namespace sliverine {
namespace {

using platform::Rect;

// Each picture renders a real panel into a bitmap instead of capturing the screen. The automatic
// check is coarse and just notices an empty picture; the look itself is judged by eye.
class OverlayImagesTest : public testsupport::OverlayDesktop {
protected:
    const std::filesystem::path dir = std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "overlays";

    // An existing folder is no error, so repeated runs overwrite their pictures.
    OverlayImagesTest() { std::filesystem::create_directories(dir); }

    // The panel over a mid-grey desktop with a 20-point border, in both appearances.
    template <class V>
    void picture(const std::string& name, const std::shared_ptr<OverlayPanel<V>>& panel, platform::Size size) {
        // The position on the desktop does not affect the picture, because render gets its own
        // target rectangle below.
        panel->setFrame(Rect(200, 200, size.width, size.height));
        // A duration of 0 skips the fade, so the panel is not drawn half transparent.
        panel->setVisible(true, 0);
        world.runUntilIdle();
        for (auto appearance : {platform::Appearance::light, platform::Appearance::dark}) {
            const platform::SystemLook look{appearance, std::nullopt, false};
            // The 40 extra points are the 20-point border on both sides: a 220 × 24 caption gets a
            // 260 × 64 picture.
            platform::BitmapContext g(platform::Size{size.width + 40, size.height + 40}, 2, look);
            g.clearTo(platform::Color::white(0.55));
            panel->layoutIfNeeded();
            panel->render(g, Rect(20, 20, size.width, size.height));
            const auto path = dir / (name + (appearance == platform::Appearance::light ? "-light.png" : "-dark.png"));
            // A failed ASSERT leaves this function but not the test, so the remaining overlays are
            // still pictured.
            ASSERT_TRUE(g.writePng(path)) << path;
            const auto png = platform::summarizePng(path);
            ASSERT_TRUE(png);
            // The cleared background alone is one colour, so a second one proves that the panel
            // drew something.
            EXPECT_GE(png->distinctColors, 2) << path << ": something was drawn over the desktop";
        }
    }
};

TEST_F(OverlayImagesTest, EveryOverlayIsPictured) {
    const auto label = [&](std::uint32_t id, std::string title) { return WindowLabel{editor, std::move(title), "Editor", id}; };

    StripSnapshot s;
    // The first three columns are 10 points apart and end at 1420 + 900 = 2320, the content width.
    // The fourth is attached to the right edge and does not count towards it.
    s.columns = {ColumnInfo{0, 800, 1, 0, {label(1, "notes.txt")}, std::nullopt},
                 ColumnInfo{810, 600, 2, 1, {label(2, "a.txt"), label(3, "b.txt")}, std::nullopt},
                 ColumnInfo{1420, 900, 1, 0, {label(4, "draft.md")}, std::nullopt},
                 ColumnInfo{0, 400, 1, 0, {label(5, "pinned")}, EdgeSide::right}};
    s.focusedIndex = 1;
    // The viewport shows 600 to 2000, so the first and the third column are each cut off at one
    // side and the picture shows the strip mid-scroll.
    s.scroll = 600;
    s.viewportWidth = 1400;
    s.viewportHeight = 860;
    s.contentWidth = 2320;
    auto minimap = MinimapView::create();
    minimap->setSnapshot(s);
    // The panel is sized from the view's own content plus 10 points of margin on each side, as the
    // controller's minimap is.
    const auto content = minimap->contentSize(minimap->scale());
    picture("minimap", OverlayPanel<MinimapView>::create(minimap, platform::WindowLevel::status, false, true),
            platform::Size{std::round(content.width + 20), std::round(content.blockHeight + 20)});

    auto caption = std::make_shared<CaptionView>();
    caption->text = windowCaptionText("notes.txt", "Editor");
    picture("caption", OverlayPanel<CaptionView>::create(caption, platform::WindowLevel::status, true, true), platform::Size{220, 24});

    auto width = std::make_shared<WidthHUDView>();
    width->update(0.53, platform::Size{1280, 800});
    picture("width", OverlayPanel<WidthHUDView>::create(width, platform::WindowLevel::status, true, false), platform::Size{208, 208});

    for (auto style : {FocusIndicatorStyle::outline, FocusIndicatorStyle::halo}) {
        auto border = std::make_shared<FocusBorderView>();
        border->style = style;
        // The margin is added on both sides, so either style surrounds the same 300 × 200 window
        // area.
        const double m = FocusBorderView::margin(style, border->lineWidth);
        picture(style == FocusIndicatorStyle::halo ? "halo" : "outline",
                OverlayPanel<FocusBorderView>::create(border, platform::WindowLevel::normal, true, false),
                platform::Size{300 + 2 * m, 200 + 2 * m});
    }

    auto dim = std::make_shared<DimView>();
    picture("dim", OverlayPanel<DimView>::create(dim, platform::WindowLevel::normal, true, false), platform::Size{120, 80});

    for (auto side : {EdgeSide::left, EdgeSide::right}) {
        picture(side == EdgeSide::left ? "arrow-left" : "arrow-right",
                OverlayPanel<EdgeArrowView>::create(EdgeArrowView::create(side), platform::WindowLevel::status, false, false),
                platform::Size{40, 40});
    }

    auto tabs = ColumnTabBarView::create();
    // The selection is given as a window id, not as an index: 3 selects the second tab.
    tabs->update({label(2, "a.txt"), label(3, "b.txt"), label(6, "")}, 3);
    picture("tab-bar", OverlayPanel<ColumnTabBarView>::create(tabs, platform::WindowLevel::normal, false, false),
            platform::Size{480, 28});
}

}  // namespace
}  // namespace sliverine
