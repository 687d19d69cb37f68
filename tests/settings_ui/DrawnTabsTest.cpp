// The tabs as drawn, in numbers: where texts, controls and symbols land and in which colours,
// taken from the recording context in several languages and both appearances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Localization.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "settings_ui/SettingsView.hpp"
#include "support/SettingsWindowFixture.hpp"

using namespace sliverine;
using namespace sliverine::test;
using platform::DrawOp;
using platform::Rect;

namespace {

// The languages that the layout tests go through. Widths of texts differ between them, which is
// what puts the layout under strain.
constexpr const char* kLanguages[] = {"en", "de", "ja"};
constexpr platform::Appearance kLooks[] = {platform::Appearance::light, platform::Appearance::dark};

// Draws a chosen tab in a chosen look and finds texts, cards and slider tracks in the recorded
// operations by colour and size.
struct DrawnTabs : SettingsWindowFixture {
    // The language is global to the process. Without this reset, a test that changed it would
    // leave later ones looking for English texts in a Japanese window.
    void TearDown() override { platform::setLanguage(std::string("en")); }

    /// A tab drawn in a look, as wide as the window opens in the current language.
    std::unique_ptr<platform::RecordingContext> drawn(SettingsTab tab, platform::Appearance look = platform::Appearance::light) {
        show(tab);
        host().update();
        host().setLook(platform::SystemLook{look, std::nullopt, false});
        auto rec = std::make_unique<platform::RecordingContext>();
        // The window may have been opened under another language, so the width measured for the
        // current one is used if it is larger.
        const double width = std::max(controller->window()->contentRect().width(), measureSettingsWindowSize().width);
        host().draw(*rec, Rect(0, 0, width, host().fittingSize(width).height));
        return rec;
    }

    // Gives the first text that matches as a whole, or null. The pointer leads into the recording
    // and is valid as long as that lives.
    static const DrawOp* textOp(const platform::RecordingContext& rec, const std::string& text) {
        for (const auto& op : rec.ops()) {
            if (op.kind == DrawOp::Kind::text && op.text.string() == text) return &op;
        }
        return nullptr;
    }

    /// The card of a section: the filled rounded box in the control background colour that holds
    /// the point.
    static std::optional<Rect> cardAround(const platform::RecordingContext& rec, platform::Point p) {
        // Taken from the recording's own look, so the search works in light and dark alike.
        const auto background = rec.look().color(platform::SystemColor::controlBackground);
        for (const auto& op : rec.ops(DrawOp::Kind::fill)) {
            const Rect b = op.deviceBounds();
            // The minimum width of 300 keeps smaller boxes of the same colour, lying around the
            // same point, from being taken for the card.
            if (op.color == background && b.width() > 300 && b.contains(p)) return b;
        }
        return std::nullopt;
    }

    /// The slider tracks, left to right as drawn.
    static std::vector<Rect> sliderTracks(const platform::RecordingContext& rec) {
        // A track has no name in the recording; it is recognised by this colour together with a
        // height of exactly 4 points.
        const auto track = rec.look().color(platform::SystemColor::tertiaryLabel);
        std::vector<Rect> out;
        for (const auto& op : rec.ops(DrawOp::Kind::fill)) {
            const Rect b = op.deviceBounds();
            if (op.color == track && b.height() == 4) out.push_back(b);
        }
        return out;
    }
};

// The natural width on one line, with no limit given for wrapping.
double measuredWidth(const platform::AttributedString& text) { return platform::measureText(text).width; }

}  // namespace

TEST_F(DrawnTabs, SliderValueTextsKeepTheirWidthInEveryLanguage) {
    // These two modes bring further sliders into the tabs, among them the focus delay, whose text
    // is looked for below.
    settings->carouselMode = true;
    settings->focusFollowsMouse = true;
    int seen = 0;
    bool sawDelay = false;
    for (const char* language : kLanguages) {
        platform::setLanguage(std::string(language));
        for (SettingsTab tab : {SettingsTab::general, SettingsTab::layout, SettingsTab::gestures, SettingsTab::appearance}) {
            const auto rec = drawn(tab);
            for (const auto& op : rec->ops(DrawOp::Kind::text)) {
                // The value texts beside the sliders: one line, digits of one width, at the trailing edge.
                const auto& runs = op.text.runs();
                // Value texts are recognised by their digits of equal width and, in the next
                // check, by right alignment. An empty text has no first run to ask, so it is
                // skipped before that.
                if (runs.empty() || !runs.front().attributes.font.monospacedDigits) continue;
                if (op.text.paragraph().alignment != platform::TextAlignment::right) continue;
                ++seen;
                sawDelay = sawDelay || op.text.string() == "150 ms";
                // The box must be at least as wide as the text needs; the 0.01 allows for
                // rounding.
                EXPECT_GE(op.rect.width() + 0.01, measuredWidth(op.text))
                    << language << ": \"" << op.text.string() << "\" is cut to " << op.rect.width() << " pt";
            }
        }
    }
    EXPECT_TRUE(sawDelay) << "the focus delay's value text was drawn";
    // At least eight value texts for each of the three languages. This keeps the test from passing
    // because the filter above matched nothing.
    EXPECT_GE(seen, 3 * 8);
}

TEST_F(DrawnTabs, ARefusedShortcutIsMarkedInOrange) {
    // Reports the first shortcut of one action as refused; that action must have a shortcut for
    // this to work.
    shortcutStatus->failed.set({settings->bindings.get().at(Action::focusLeft).front()});
    for (auto look : kLooks) {
        const auto rec = drawn(SettingsTab::shortcuts, look);
        int signs = 0;
        for (const auto& op : rec->ops(DrawOp::Kind::image)) {
            // Symbols are recorded with a description, which is how the warning sign is told from
            // other images.
            if (op.image.description() != "symbol:exclamationmark.triangle.fill") continue;
            ++signs;
            ASSERT_TRUE(op.imageDrawing.tint);
            EXPECT_EQ(*op.imageDrawing.tint, rec->look().color(platform::SystemColor::orange)) << "sign " << signs;
        }
        // Counted anew for each look, as the tab is drawn once per look.
        EXPECT_EQ(signs, 2) << "the refused chip and the note under the list";
    }
}

TEST_F(DrawnTabs, MacSetupHeaderSitsAboveItsCardAndLongFixTitlesWrap) {
    const SetupCheck check = testsupport::checkWithLongFixTitle();
    // The check is supplied for four fingers, so the finger setting on the next line has to be 4
    // for it to appear.
    services->checksForFour = {check};
    settings->swipeFingers = 4;
    for (const char* language : kLanguages) {
        platform::setLanguage(std::string(language));
        const auto rec = drawn(SettingsTab::setup);
        // Looked up through the same translation as the view, so the search works in each
        // language. The count in the next line is 1 because a single check was supplied.
        const DrawOp* header = textOp(*rec, platform::localized("Recommended macOS settings"));
        const DrawOp* count = textOp(*rec, platform::localizedFormat("%lld to fix", 1));
        const DrawOp* title = textOp(*rec, check.title);
        ASSERT_TRUE(header && count && title) << language;
        // The card is found from the row's title, which surely lies in it; the header is then
        // compared with that card.
        const auto card = cardAround(*rec, title->rect.center());
        ASSERT_TRUE(card);
        EXPECT_LE(header->rect.maxY(), card->minY()) << language << ": the header is above the card, not a row in it";
        EXPECT_NEAR(count->rect.midY(), header->rect.midY(), 2) << "one header line";
        EXPECT_NEAR(count->rect.maxX(), card->maxX(), 1) << "the count at the trailing edge";

        const DrawOp* fix = textOp(*rec, *check.fixTitle);
        ASSERT_TRUE(fix);
        EXPECT_EQ(fix->text.paragraph().lineBreak, platform::LineBreak::wordWrap) << "wrapped, not cut";
        // Counted at the width actually drawn, so the line break setting above has really taken
        // effect.
        EXPECT_GE(platform::lineCount(fix->text, fix->rect.width()), 2);
        // The height the wrapped text needs at this width has to be there, or the last line would
        // be cut off.
        EXPECT_GE(fix->rect.height() + 0.5, platform::measureText(fix->text, fix->rect.width()).height) << "every line shows";
        EXPECT_LE(fix->rect.width(), 170);
        // The text lies inside a button, so its edge may be further in than the row's. It may end
        // from 22 points inside the card to 2 outside, and the next check rules out the outside
        // part.
        EXPECT_NEAR(fix->rect.maxX(), card->maxX() - 10, 12) << "at the trailing edge";
        EXPECT_TRUE(card->contains(fix->rect)) << "the grown row holds the button";
    }
}

TEST_F(DrawnTabs, ADisabledUnselectedOptionStaysVisibleInBothLooks) {
    settings->carouselMode = true;  // "When you let go" is disabled
    // With snapping chosen, the other option, "Stop where released", is the unselected one.
    settings->swipeRelease = SwipeRelease::snap;
    for (auto look : kLooks) {
        const auto rec = drawn(SettingsTab::gestures, look);
        const DrawOp* option = textOp(*rec, "Stop where released");
        ASSERT_TRUE(option);
        const auto card = rec->look().color(platform::SystemColor::controlBackground);
        // The ring of the unselected option, with the opacity of the layers around it.
        std::vector<double> layers{1};
        // Stays empty until a matching ring is found, which separates a missing ring from one that
        // is too faint.
        std::optional<double> contrast;
        for (const auto& op : rec->ops()) {
            // The stack holds the product of the opacities so far: a layer of 0.5 inside another
            // of 0.5 puts 0.25 on top. The 1 at the bottom is kept, so there is a value outside of
            // layers too.
            if (op.kind == DrawOp::Kind::beginLayer) layers.push_back(layers.back() * op.alpha);
            if (op.kind == DrawOp::Kind::endLayer && layers.size() > 1) layers.pop_back();
            if (op.kind != DrawOp::Kind::stroke) continue;
            const Rect b = op.deviceBounds();
            // The ring is a stroke about 13 points wide whose middle lies within 8 points of the
            // label's; strokes of other rows fall out.
            if (std::abs(b.width() - 13) > 0.5 || std::abs(b.midY() - option->rect.midY()) > 8) continue;
            const double a = op.effectiveColor().alpha * layers.back();
            // The largest difference in one channel, times the opacity, is how far the ring really
            // moves the card's colour when drawn over it.
            contrast = std::max({std::abs(op.color.red - card.red), std::abs(op.color.green - card.green),
                                 std::abs(op.color.blue - card.blue)}) *
                       a;
        }
        ASSERT_TRUE(contrast) << "the option's ring was drawn";
        // The limit is 40 steps of 255. A black ring on a white card passes at an opacity of 0.2
        // with 51 steps and fails at 0.15 with about 38.
        EXPECT_GE(*contrast * 255, 40) << (look == platform::Appearance::dark ? "dark" : "light")
                                       << ": the ring stands out from the card";
    }
}

TEST_F(DrawnTabs, TheVersionSitsAtTheRowsTrailingEdge) {
    for (const char* language : kLanguages) {
        platform::setLanguage(std::string(language));
        const auto rec = drawn(SettingsTab::general);
        const DrawOp* version = textOp(*rec, services->version);
        ASSERT_TRUE(version);
        const auto card = cardAround(*rec, version->rect.center());
        ASSERT_TRUE(card);
        // Ten points are the row's inner margin, so the text ends where the row's content ends.
        EXPECT_NEAR(version->rect.maxX(), card->maxX() - 10, 0.5) << language;
        // A box wider than its text could touch the edge while the letters stop short of it.
        // Holding the box to the text's own width rules that out.
        EXPECT_LE(version->rect.width(), std::ceil(measuredWidth(version->text)) + 0.5) << language << ": drawn from its own width";
    }
}

TEST_F(DrawnTabs, SlidersOfOneSectionStartAtOneX) {
    // The carousel's sliders are looked for below and need this mode.
    settings->carouselMode = true;
    for (const char* language : kLanguages) {
        platform::setLanguage(std::string(language));
        const auto rec = drawn(SettingsTab::layout);
        const auto tracks = sliderTracks(*rec);
        // Finds the track whose middle is within 12 points of the label's, so on the same row. A
        // missing label and a missing track both give an empty result, which the assertion below
        // reports with the language.
        auto trackBeside = [&](const char* label) -> std::optional<Rect> {
            const DrawOp* text = textOp(*rec, platform::localized(label));
            if (!text) return std::nullopt;
            for (const Rect& t : tracks) {
                if (std::abs(t.midY() - text->rect.midY()) < 12) return t;
            }
            return std::nullopt;
        };
        const auto between = trackBeside("Between windows"), edges = trackBeside("At screen edges");
        const auto focused = trackBeside("Focused window width"), side = trackBeside("Side window height");
        ASSERT_TRUE(between && edges && focused && side) << language;
        // Compared exactly, since the tracks should share one column. The gaps and the carousel
        // are separate pairs, and the two sections may start at different positions.
        EXPECT_EQ(between->minX(), edges->minX()) << language << ": gaps";
        EXPECT_EQ(focused->minX(), side->minX()) << language << ": carousel";
        EXPECT_EQ(between->maxX(), edges->maxX());
    }
}
