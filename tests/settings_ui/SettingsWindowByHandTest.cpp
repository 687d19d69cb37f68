// The settings window as a person uses it, with the pointer and the keys only: every tab scrolls
// to its end at the window's default size by the wheel, the trackpad and the page keys, under a tab
// bar that stays in view; a click lands on what is drawn under the pointer; a field that takes the
// keyboard comes into view; the
// window resizes by its edges and corners, never below its minimum, and keeps its size and place
// when it is shown again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/appkit/FormView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/sim/InputDevices.hpp"
#include "settings_ui/SettingsView.hpp"
#include "support/FormByHand.hpp"
#include "support/SettingsWindowFixture.hpp"
#include "support/WindowImages.hpp"

using namespace sliverine;
using namespace sliverine::test;

namespace {

namespace forms = platform::forms;

constexpr std::uint16_t kTabKey = 48, kSpaceKey = 49, kHomeKey = 115, kPageUpKey = 116, kEndKey = 119, kPageDownKey = 121,
                        kLeftKey = 123, kRightKey = 124;
constexpr std::uint64_t kShiftHeld = platform::ModifierFlag::shift, kControlHeld = platform::ModifierFlag::control;

enum class Scrolling { wheel, trackpad, pageDown, end };

struct SettingsByHand : SettingsWindowFixture {
    std::shared_ptr<platform::FormView> view() { return std::dynamic_pointer_cast<platform::FormView>(controller->window()->contentView()); }
    /// A point of the window's content view (top-left origin) on the screen.
    platform::Point onScreen(platform::Point p) { return testsupport::onScreen(*view(), p); }
    void clickInView(platform::Point p) { testsupport::clickAt(world, onScreen(p)); }
    void pressKey(std::uint16_t key, std::uint64_t flags = 0) {
        world.input().pressKey(key, flags);
        world.runUntilIdle();
    }
    /// A person clicks a tab of the tab bar, wherever the form is scrolled.
    void clickTab(const std::string& title) { ASSERT_TRUE(testsupport::clickTab(world, *view(), title)) << title; }
    /// The height of the tab bar kept at the top of the view.
    double tabBarHeight() { return host().fixedBands(view()->contentBounds()).top; }
    /// Scrolls to the end of the form one way, as far as it goes.
    void scrollToEnd(Scrolling how) {
        world.input().movePointer(onScreen({view()->bounds().midX(), view()->bounds().midY()}));
        for (int i = 0; i < 400 && view()->scrollOffset() < view()->maxScrollOffset(); ++i) {
            switch (how) {
                case Scrolling::wheel: world.input().scroll({0, -10, false}); break;
                case Scrolling::trackpad:
                    world.input().scroll({0, -30, true, platform::ScrollPhase::began});
                    world.input().scroll({0, -30, true, platform::ScrollPhase::changed});
                    world.input().scroll({0, 0, true, platform::ScrollPhase::ended});
                    break;
                case Scrolling::pageDown: world.input().pressKey(kPageDownKey); break;
                case Scrolling::end: world.input().pressKey(kEndKey); break;
            }
            world.runUntilIdle();
        }
    }
    /// The controls of the form that are not wholly in view.
    std::vector<std::string> controlsOutOfView() {
        std::vector<std::string> out;
        const auto b = view()->bounds();
        for (const auto& c : host().controls()) {
            const auto r = view()->frameInView(c);
            if (r && (r->minY() < b.minY() - 0.5 || r->maxY() > b.maxY() + 0.5)) out.push_back(c.accessibilityLabel());
        }
        return out;
    }
};

}  // namespace

TEST_F(SettingsByHand, EveryTabScrollsToItsEndAtTheDefaultSize) {
    struct Case {
        const char* tab;
        Scrolling how;
    };
    const Case cases[] = {{"General", Scrolling::wheel},      {"Layout", Scrolling::trackpad},     {"Gestures", Scrolling::pageDown},
                          {"Shortcuts", Scrolling::end},      {"Appearance", Scrolling::wheel},    {"Rules", Scrolling::trackpad},
                          {"Mac Setup", Scrolling::pageDown}};
    show();
    ASSERT_EQ(controller->window()->contentRect().size, settingsWindowSize());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        clickTab(c.tab);
        EXPECT_EQ(view()->scrollOffset(), 0);
        const auto last = host().controls().back();
        scrollToEnd(c.how);
        EXPECT_EQ(view()->scrollOffset(), view()->maxScrollOffset());
        const auto r = view()->frameInView(last);
        ASSERT_TRUE(r);
        EXPECT_LE(r->maxY(), view()->bounds().maxY()) << "the last control is in view: " << last.accessibilityLabel();
        if (view()->maxScrollOffset() > 0) {
            const auto knob = view()->scrollIndicatorFrame();
            ASSERT_TRUE(knob) << "the form overflows: an indicator shows";
            EXPECT_NEAR(knob->maxY(), view()->bounds().maxY() - 3, 0.5) << "at the end of the track";
            EXPECT_GT(knob->minX(), view()->bounds().maxX() - 12) << "on the trailing edge";
        }
    }
    // The tabs that the window cut before all overflow its 600 points.
    clickTab("General");
    EXPECT_GT(view()->maxScrollOffset(), 0);
    EXPECT_FALSE(controlsOutOfView().empty());
}

TEST_F(SettingsByHand, PageKeysHomeAndEndMoveThroughTheForm) {
    show(SettingsTab::general);
    const double most = view()->maxScrollOffset();
    ASSERT_GT(most, 0);
    // A page is the scrolled part below the tab bar, less 40 points.
    const double page = view()->bounds().height() - tabBarHeight() - 40;
    ASSERT_GT(tabBarHeight(), 36);
    pressKey(kPageDownKey);
    EXPECT_EQ(view()->scrollOffset(), std::min(page, most));
    pressKey(kEndKey);
    EXPECT_EQ(view()->scrollOffset(), most);
    pressKey(kPageUpKey);
    EXPECT_EQ(view()->scrollOffset(), std::max(0.0, most - page));
    pressKey(kHomeKey);
    EXPECT_EQ(view()->scrollOffset(), 0);
    // The wheel stops at either end.
    world.input().movePointer(onScreen({400, 300}));
    world.input().scroll({0, 50, false});
    world.runUntilIdle();
    EXPECT_EQ(view()->scrollOffset(), 0);
}

TEST_F(SettingsByHand, AClickLandsOnWhatIsDrawnUnderThePointerAfterScrolling) {
    show(SettingsTab::general);
    const auto button = host().control("Show Tutorial…");
    ASSERT_TRUE(button);
    const auto before = view()->frameInView(*button);
    ASSERT_TRUE(before);
    ASSERT_GT(before->minY(), view()->bounds().maxY()) << "below the fold at first";
    scrollToEnd(Scrolling::wheel);
    const auto shown = view()->frameInView(*button);
    ASSERT_TRUE(shown);
    ASSERT_LE(shown->maxY(), view()->bounds().maxY());
    // What the form has at the same point of its content, unscrolled, is not the button.
    const auto underPointer = host().controlAt(view()->contentPoint(shown->center()), view()->contentBounds());
    ASSERT_TRUE(underPointer);
    EXPECT_EQ(underPointer->title(), "Show Tutorial…");
    clickInView(shown->center());
    EXPECT_EQ(services->tutorialCalls, 1);
}

TEST_F(SettingsByHand, AControlThatTakesTheKeyboardByTabIsScrolledIntoView) {
    show(SettingsTab::general);
    const auto controls = host().controls();
    ASSERT_FALSE(controls.empty());
    // Tab walks the controls of the General tab, which overflows; each one that takes the
    // keyboard is in view, and the walk reaches below the fold.
    bool scrolled = false;
    for (std::size_t i = 0; i < controls.size() + 1; ++i) {
        pressKey(kTabKey);
        const auto focused = host().focusedControl();
        ASSERT_TRUE(focused);
        if (focused->kind() == forms::Kind::tabView) {
            // The tab bar: the tab under its ring is on screen.
            const auto places = view()->targetsInView(*focused);
            EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const auto& t) { return t.name == host().focusedTab(); }));
            continue;
        }
        const auto r = view()->frameInView(*focused);
        ASSERT_TRUE(r);
        EXPECT_GE(r->minY(), view()->bounds().minY()) << focused->accessibilityLabel();
        EXPECT_LE(r->maxY(), view()->bounds().maxY()) << focused->accessibilityLabel();
        scrolled = scrolled || view()->scrollOffset() > 0;
    }
    EXPECT_TRUE(scrolled);
}

// A person with the keyboard alone: Tab reaches the tab bar, whose arrows move its ring and Space
// selects; Ctrl-Tab and Ctrl-Shift-Tab go round the tabs from anywhere in the window; a focused
// slider follows the arrows and what it sets is stored.
TEST_F(SettingsByHand, TheKeyboardAloneGoesFromTabToTabAndWorksTheControls) {
    show(SettingsTab::general);
    const auto tabs = host().tabs();
    ASSERT_GE(tabs.size(), 4u);
    ASSERT_EQ(tabs.front(), "General");
    pressKey(kTabKey);
    EXPECT_EQ(host().focusedTab(), "General") << "the tab bar comes first in the loop";
    pressKey(kLeftKey);
    EXPECT_EQ(host().focusedTab(), "General") << "the first tab stays";
    pressKey(kRightKey);
    pressKey(kRightKey);
    EXPECT_EQ(host().focusedTab(), tabs[2]);
    EXPECT_EQ(host().selectedTab(), "General") << "the arrows move the ring only";
    pressKey(kSpaceKey);
    EXPECT_EQ(host().selectedTab(), tabs[2]);
    pressKey(kTabKey);
    EXPECT_FALSE(host().focusedTab()) << "on into the tab's controls";
    pressKey(kTabKey, kShiftHeld);
    EXPECT_EQ(host().focusedTab(), tabs[2]) << "and back to the tab bar";

    pressKey(kTabKey, kControlHeld);
    EXPECT_EQ(host().selectedTab(), tabs[3]);
    EXPECT_EQ(host().focusedTab(), tabs[3]) << "the ring follows the selection";
    for (std::size_t i = 0; i < 4; ++i) pressKey(kTabKey, kControlHeld | kShiftHeld);
    EXPECT_EQ(host().selectedTab(), tabs.back()) << "round the start";
    pressKey(kTabKey, kControlHeld);
    EXPECT_EQ(host().selectedTab(), "General") << "round the end";

    // A slider that Tab reached steps by the arrows; what it sets is stored.
    const double before = settings->animationSpeed.get();
    for (int i = 0; i < 40 && (!host().focusedControl() || host().focusedControl()->accessibilityLabel() != "Animation speed"); ++i)
        pressKey(kTabKey);
    ASSERT_EQ(host().focusedControl()->accessibilityLabel(), "Animation speed");
    pressKey(kRightKey);
    pressKey(kRightKey);
    EXPECT_NEAR(settings->animationSpeed.get(), before + 0.2, 1e-9);
    pressKey(kLeftKey);
    EXPECT_NEAR(settings->animationSpeed.get(), before + 0.1, 1e-9);
    const auto stored = this->stored("animationSpeed");
    ASSERT_TRUE(stored && stored->numberValue());
    EXPECT_NEAR(*stored->numberValue(), before + 0.1, 1e-9);
}

TEST_F(SettingsByHand, EdgesAndCornersResizeDownToTheMinimumAndTheSizeIsKept) {
    show(SettingsTab::general);
    auto window = controller->window();
    const auto start = window->globalFrame();
    const auto minimum = settingsWindowSize();
    auto drag = [&](platform::Point from, platform::Point by) {
        world.input().movePointer(from);
        world.input().mouseDown();
        world.input().movePointer({from.x + by.x / 2, from.y + by.y / 2});
        world.input().movePointer({from.x + by.x, from.y + by.y});
        world.input().mouseUp();
        world.runUntilIdle();
    };
    // The right edge out by 120 points: wider, the form laid out again at the new width.
    drag({start.maxX() - 2, start.midY()}, {120, 0});
    EXPECT_EQ(window->globalFrame(), (platform::Rect{start.minX(), start.minY(), start.width() + 120, start.height()}));
    EXPECT_EQ(view()->contentBounds().width(), start.width() + 120);
    // The bottom-left corner down and left: taller and wider, the top right corner stays.
    auto f = window->globalFrame();
    drag({f.minX() + 2, f.maxY() - 2}, {-30, 50});
    EXPECT_EQ(window->globalFrame(), (platform::Rect{f.minX() - 30, f.minY(), f.width() + 30, f.height() + 50}));
    const double taller = view()->bounds().height();
    EXPECT_EQ(taller, minimum.height + 50);
    // The top-left corner far in: the minimum content size holds, the bottom right stays.
    f = window->globalFrame();
    drag({f.minX() + 2, f.minY() + 2}, {600, 400});
    EXPECT_EQ(window->contentRect().size, minimum);
    EXPECT_EQ(window->globalFrame().maxX(), f.maxX());
    EXPECT_EQ(window->globalFrame().maxY(), f.maxY());
    // The left edge out again, then closed by its button and shown again: same size and place.
    f = window->globalFrame();
    drag({f.minX() + 1, f.midY()}, {-80, 0});
    const auto kept = window->frame();
    EXPECT_EQ(kept.width(), minimum.width + 80);
    const auto close = window->titleBarButtonFrame(platform::FramePart::closeButton);
    ASSERT_TRUE(close);
    const auto g = window->globalFrame();
    world.input().click({g.minX() + close->midX(), g.minY() + (g.height() - close->midY())});
    world.runUntilIdle();
    ASSERT_FALSE(window->isVisible());
    show();
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(window->frame(), kept);
}

TEST_F(SettingsByHand, TheTabBarStaysInViewWhileATabScrollsAndChangesTabFromItsEnd) {
    show(SettingsTab::general);
    const double bar = tabBarHeight();
    ASSERT_GT(bar, 36);
    const auto layoutAtTop = testsupport::tabOnScreen(*view(), "Layout");
    ASSERT_TRUE(layoutAtTop);
    int overflowing = 0;
    const char* const tabs[] = {"Layout", "Gestures", "Shortcuts", "Appearance", "Rules", "Mac Setup", "General"};
    for (const char* next : tabs) {
        SCOPED_TRACE(std::string(*host().selectedTab()) + " then " + next);
        pressKey(kEndKey);
        if (view()->maxScrollOffset() > 0) {
            ++overflowing;
            ASSERT_EQ(view()->scrollOffset(), view()->maxScrollOffset());
            // The tab bar is where it was at the top; nothing that scrolled under it takes a
            // click there, and the pointer over it reaches the bar.
            EXPECT_EQ(testsupport::tabOnScreen(*view(), "Layout"), layoutAtTop);
            for (const auto& c : host().controls()) {
                if (c.kind() == forms::Kind::tabView) continue;
                const auto r = view()->frameInView(c);
                if (!r || r->maxY() <= 0 || r->minY() >= bar) continue;
                for (const auto& t : view()->targetsInView(c)) EXPECT_GE(t.rect.center().y, bar) << c.accessibilityLabel();
                if (r->maxY() <= 2 || r->minY() >= bar - 2) continue;
                const auto under = host().controlAt(view()->contentPoint({r->midX(), bar - 2}), view()->contentBounds());
                EXPECT_TRUE(!under || under->kind() == forms::Kind::tabView) << c.accessibilityLabel() << " under the tab bar";
            }
            const auto knob = view()->scrollIndicatorFrame();
            ASSERT_TRUE(knob);
            EXPECT_GE(knob->minY(), bar) << "the indicator runs beside the scrolled part";
        }
        clickTab(next);
        EXPECT_EQ(view()->scrollOffset(), 0) << "a tab shown anew starts at its top";
    }
    EXPECT_GE(overflowing, 3);
}

TEST_F(SettingsByHand, ATabScrolledToItsEndRendersInLightAndDark) {
    show(SettingsTab::general);
    pressKey(kEndKey);
    ASSERT_GT(view()->scrollOffset(), 0);
    testsupport::writeWindowImages(*controller->window(), "settings-general-end");
    // What the images show: the last row of the tab at the bottom of the window and the tab bar
    // at its top, each drawn in ink that stands out from the window's background.
    const auto last = view()->frameInView(host().controls().back());
    const auto general = testsupport::tabOnScreen(*view(), "General");
    ASSERT_TRUE(last && general);
    const auto window = controller->window()->globalFrame();
    const platform::Rect tabItem(general->x - window.minX() - 20, general->y - window.minY() - 12, 40, 24);
    const platform::Rect lastRow(last->minX(), last->minY() + platform::Window::titleBarHeight, last->width(), last->height());
    EXPECT_LE(lastRow.maxY(), window.height());
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const auto pixels =
            platform::readPngPixels(std::filesystem::path(SLIVERINE_TEST_IMAGE_DIR) / "windows" / (std::string("settings-general-end-") + appearance + ".png"));
        ASSERT_TRUE(pixels);
        const auto background = pixels->at(pixels->width / 2, pixels->height - 2);
        const auto inked = [&](const platform::Rect& r) {
            int count = 0;
            for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y) {
                for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                    const auto p = pixels->at(x, y);
                    int difference = 0;
                    for (int shift : {0, 8, 16}) difference += std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((background >> shift) & 0xff));
                    count += difference > 90 ? 1 : 0;
                }
            }
            return count;
        };
        EXPECT_GT(inked(lastRow), 20) << "the last row is drawn";
        EXPECT_GT(inked(tabItem), 20) << "the tab bar is drawn at the top";
    }
}
