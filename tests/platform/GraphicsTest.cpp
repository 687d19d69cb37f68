/*
 * Exercises the drawing layer from colours and paths up to finished pixels. The same kind of
 * drawing calls go to a recording context, whose stored operations are inspected directly, to a
 * display list, which is replayed into another context, or to a bitmap context, whose packed
 * pixels are read back. Text checks mostly compare sizes with each other or with a limit, since
 * exact widths depend on the fonts. The interface language is state outside any context, so the
 * test that changes it sets it to English again before checking its results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <filesystem>

#include "support/ScratchFolder.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/DisplayList.hpp"
#include "platform/graphics/RecordingContext.hpp"

using namespace platform;

namespace {
// A pixel packs alpha, red, green and blue from the top byte down. The cast to eight bits drops
// the higher channels left after the shift: 0x80FF0000 >> 16 is 0x80FF, which becomes a red of
// 0xFF.
std::uint8_t alphaOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 24); }
std::uint8_t redOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 16); }
std::uint8_t greenOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb >> 8); }
std::uint8_t blueOf(std::uint32_t argb) { return static_cast<std::uint8_t>(argb); }

std::filesystem::path scratchFile(const std::string& name) {
    // The static folder is created on the first call and shared by later ones, so every name
    // resolves inside the same directory until the program ends.
    static const testsupport::ScratchFolder folder("sliverine-graphics-test");
    return folder / name;
}
}  // namespace

TEST(GraphicsColor, HsbHexAndClamping) {
    EXPECT_EQ(Color::hsb(0, 1, 1), Color::rgb(1, 0, 0));
    // Hue is a fraction of a full turn rather than degrees, so a third of the way round from red
    // is green.
    EXPECT_EQ(Color::hsb(1.0 / 3, 1, 1).green, 1);
    EXPECT_EQ(Color::hsb(0.5, 0, 0.4), Color::white(0.4));
    EXPECT_EQ(Color::fromHex("#ff8000")->hex(), "#ff8000ff");
    // 0x80 is 128, giving about 0.502 rather than 0.5; the exact comparison holds only when the
    // expected value uses the same division.
    EXPECT_EQ(Color::fromHex("#ff800080")->alpha, 128 / 255.0);
    // In order: empty, no leading #, four digits, letters outside hex, ten digits. Each must give
    // an empty optional instead of a partly parsed colour.
    for (const char* bad : {"", "ff8000", "#ff80", "#ff80zz", "#ff8000ff00"}) EXPECT_FALSE(Color::fromHex(bad)) << bad;
    // NaN needs its own handling, because every ordered comparison with it is false and a plain
    // min/max clamp can let it through. Here it must come out as 0.
    EXPECT_EQ(Color::rgb(NAN, 2, -1, 0.5).clamped(), Color::rgb(0, 1, 0, 0.5));
}

TEST(GraphicsColor, SystemColorsFollowTheAppearanceAndTheAccent) {
    SystemLook light{Appearance::light, std::nullopt, false};
    SystemLook dark{Appearance::dark, std::nullopt, false};
    for (auto c : {SystemColor::windowBackground, SystemColor::label, SystemColor::secondaryLabel, SystemColor::separator,
                   SystemColor::accent, SystemColor::orange}) {
        EXPECT_NE(light.color(c), dark.color(c)) << static_cast<int>(c);
    }
    // The 0.01 of slack lets the two backgrounds be equally bright, or the window's very slightly
    // brighter.
    EXPECT_LT(light.color(SystemColor::windowBackground).red, light.color(SystemColor::controlBackground).red + 0.01);
    EXPECT_GT(light.color(SystemColor::windowBackground).red, dark.color(SystemColor::windowBackground).red);
    EXPECT_EQ(light.color(SystemColor::accent), light.color(SystemColor::blue)) << "the default accent is blue";
    SystemLook pink{Appearance::light, Color::rgb(1, 0.2, 0.6), false};
    EXPECT_EQ(pink.color(SystemColor::accent), Color::rgb(1, 0.2, 0.6));
    EXPECT_EQ(SystemLook::paletteColor("graphite"), SystemColor::graphite);
    EXPECT_FALSE(SystemLook::paletteColor("Blue")) << "palette names are exact";
}

TEST(GraphicsPath, ShapesClampRadiiAndKnowTheirInside) {
    // Each axis is limited separately: half of 40 is 20, so the x radius stays 8, while half of 10
    // cuts the y radius to 5. The corners become elliptical.
    const Path rr = Path::roundedRect(Rect(0, 0, 40, 10), 8);
    EXPECT_EQ(rr.shape(), Path::Shape::roundedRect);
    EXPECT_EQ(rr.radiusX(), 8);
    EXPECT_EQ(rr.radiusY(), 5) << "a radius is limited to half the side";
    EXPECT_EQ(rr.bounds(), Rect(0, 0, 40, 10));
    // The corner ellipse is centred on (8, 5), and (7.5/8)² + (4.5/5)² is about 1.69. Anything
    // above 1 lies outside the curve.
    EXPECT_FALSE(rr.contains({0.5, 0.5})) << "the corner is cut off";
    EXPECT_TRUE(rr.contains({20, 5}));

    // A view rectangle minus a rounded window: the even-odd rule leaves only the ring.
    Path ring = Path::rect(Rect(0, 0, 100, 100));
    ring.append(Path::roundedRect(Rect(20, 20, 60, 60), 10));
    EXPECT_EQ(ring.shape(), Path::Shape::general);
    // The point (5, 50) is inside the outer rectangle alone, an odd count. The centre is inside
    // both sub-paths, an even count, so even-odd drops it while non-zero adds the windings to two
    // and keeps it.
    EXPECT_TRUE(ring.contains({5, 50}, FillRule::evenOdd));
    EXPECT_FALSE(ring.contains({50, 50}, FillRule::evenOdd));
    EXPECT_TRUE(ring.contains({50, 50}, FillRule::nonZero)) << "both sub-paths wind the same way";

    // The scale reaches the points before the translation does: x from 0 to 10 becomes 0 to 20,
    // then 5 to 25. In the opposite order the left edge would land at 10.
    const Path moved = Path::oval(Rect(0, 0, 10, 20)).transformed(AffineTransform::translation(5, 5).scaled(2, 1));
    EXPECT_EQ(moved.shape(), Path::Shape::oval);
    EXPECT_EQ(moved.shapeRect(), Rect(5, 5, 20, 20));
}

TEST(GraphicsRecording, StateIsSavedAndRestoredAndRecordedWithEachOperation) {
    RecordingContext g;
    g.translate(10, 20);
    g.save();
    g.setAlpha(0.5);
    g.setShadow(Shadow{{0, -1}, 4, Color::black(0.25)});
    g.fill(Path::oval(Rect(3, 3, 34, 34)), Color::rgb(1, 0, 0, 0.8));
    g.restore();
    // With nothing left to pop, this call must leave the current state alone; resetting it would
    // lose the translation that the stroke is checked for.
    g.restore();  // unmatched: harmless
    g.stroke(Path::lines({{0, 0}, {10, 0}}), Color::black(), StrokeStyle{2.5, LineCap::round, LineJoin::round, 10, {}, 0});

    // State changes add no operations of their own, so only the fill and the stroke count. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(g.ops().size(), 2u);
    const DrawOp& fill = g.ops()[0];
    EXPECT_EQ(fill.kind, DrawOp::Kind::fill);
    EXPECT_EQ(fill.path.shape(), Path::Shape::oval);
    EXPECT_EQ(fill.depth, 1);
    // The colour's own 0.8 is multiplied by the context's 0.5. The stored operation keeps the two
    // apart until effectiveColor combines them.
    EXPECT_DOUBLE_EQ(fill.effectiveColor().alpha, 0.4);
    ASSERT_TRUE(fill.shadow);
    EXPECT_EQ(fill.shadow->blurRadius, 4);
    // The oval's box is shifted by (10, 20) and not enlarged for the shadow's blur.
    EXPECT_EQ(fill.deviceBounds(), Rect(13, 23, 34, 34));

    const DrawOp& stroke = g.ops()[1];
    EXPECT_EQ(stroke.alpha, 1) << "restore brings the opacity back";
    EXPECT_FALSE(stroke.shadow);
    EXPECT_EQ(stroke.transform, AffineTransform::translation(10, 20)) << "the translation before save stays";
    EXPECT_EQ(stroke.style.cap, LineCap::round);
}

TEST(GraphicsRecording, TextAtAPointTakesItsMeasuredBoxAndLayersNest) {
    RecordingContext g;
    const AttributedString text("50%", TextAttributes{Font::monospacedDigitSystem(34, FontWeight::semibold), Color::white(1)});
    g.beginLayer(0.88);
    g.drawText(text, Point{10, 78});
    g.endLayer();
    g.endLayer();  // unmatched: harmless
    ASSERT_EQ(g.ops().size(), 3u);
    EXPECT_EQ(g.ops()[0].kind, DrawOp::Kind::beginLayer);
    EXPECT_EQ(g.ops()[0].alpha, 0.88);
    EXPECT_EQ(g.texts(), std::vector<std::string>{"50%"});
    const Size s = measureText(text);
    // Both sides are rounded up to whole units, so the recorded box is never smaller than the
    // measured text.
    EXPECT_EQ(g.ops()[1].rect, Rect(10, 78, std::ceil(s.width), std::ceil(s.height)));
    EXPECT_EQ(g.ops()[1].text.runs()[0].attributes.font.description(), "34 semibold mono-digits");
    EXPECT_EQ(g.ops()[2].kind, DrawOp::Kind::endLayer);
}

TEST(GraphicsText, MeasurementWrapsTruncatesAndKeepsDigitsOneWidth) {
    const Font mono = Font::monospacedDigitSystem(13);
    EXPECT_DOUBLE_EQ(measureText(AttributedString::plain("1111", mono)).width, measureText(AttributedString::plain("0000", mono)).width);
    EXPECT_EQ(measureText(AttributedString{}), (Size{0, 0}));

    const Size small = measureText(AttributedString::plain("General", Font::system(13)));
    const Size big = measureText(AttributedString::plain("General", Font::system(26)));
    EXPECT_GT(small.width, 20);
    // Doubling the point size should about double the width; the tolerance allows for glyph widths
    // that do not scale exactly.
    EXPECT_NEAR(big.width / small.width, 2.0, 0.1);
    EXPECT_GT(measureText(AttributedString::plain("General", Font::system(13, FontWeight::bold))).width, small.width);

    const AttributedString para = AttributedString::plain("Windows on each selected display sit side by side on an endless strip.");
    EXPECT_EQ(lineCount(para), 1);
    const Size wrapped = measureText(para, 120.0);
    EXPECT_LE(wrapped.width, 120.0);
    // The same paragraph stays on one line when no width is given, so these breaks come from the
    // 120 limit alone.
    EXPECT_GT(lineCount(para, 120.0), 2);
    EXPECT_GT(wrapped.height, small.height * 2);

    AttributedString truncated = para.withParagraph(ParagraphStyle{TextAlignment::center, LineBreak::truncateTail, 0});
    const Size t = measureText(truncated, 120.0);
    EXPECT_LE(t.width, 120.0);
    EXPECT_EQ(lineCount(truncated, 120.0), 1);
}

TEST(GraphicsBitmap, FillsClipsShadowsAndOpacityReachThePixels) {
    BitmapContext g(Size{100, 100}, 1);
    // Ring: the even-odd clip keeps the inside of the rounded rectangle free.
    g.save();
    Path ring = Path::rect(Rect(0, 0, 100, 100));
    ring.append(Path::roundedRect(Rect(30, 30, 40, 40), 6));
    g.clip(ring, FillRule::evenOdd);
    g.setShadow(Shadow{{0, 0}, 8, Color::rgb(0, 0, 1, 0.85)});
    // The clip excludes exactly the area being filled, so the fill itself leaves no mark and only
    // its shadow outside the shape survives. Pixel x = 26 is 4 from the edge at 30, within the
    // blur of 8, while (2, 2) is 28 away on both axes.
    g.fill(Path::roundedRect(Rect(30, 30, 40, 40), 6), Color::rgb(0, 0, 1));
    g.restore();
    EXPECT_EQ(alphaOf(g.pixel(50, 50)), 0) << "nothing inside the window";
    EXPECT_GT(alphaOf(g.pixel(26, 50)), 20) << "the glow shows outside it";
    EXPECT_GT(blueOf(g.pixel(26, 50)), 10);
    EXPECT_EQ(alphaOf(g.pixel(2, 2)), 0) << "the glow fades with distance";

    // The restore above has removed the clip and the shadow, so this fill is affected by opacity
    // alone. 255 * 0.5 is 127.5, hence the tolerance of 1, and red is stored already multiplied by
    // alpha, otherwise it would read 255.
    g.setAlpha(0.5);
    g.fillRect(Rect(0, 90, 10, 10), Color::rgb(1, 0, 0));
    EXPECT_NEAR(alphaOf(g.pixel(5, 95)), 128, 1);
    EXPECT_NEAR(redOf(g.pixel(5, 95)), 128, 1) << "premultiplied";
    // Reading outside the bitmap gives a fully transparent pixel.
    EXPECT_EQ(g.pixel(-1, 5), 0u);
}

TEST(GraphicsBitmap, UpsideDownViewsStillDrawUprightTextAndImages) {
    BitmapContext g(Size{120, 40}, 2);
    EXPECT_EQ(g.pixelWidth(), 240);
    // A view that is not flipped: y grows upwards from the bottom edge.
    g.translate(0, 40);
    // After the translation, y maps to 40 - y. The symbol's 4 to 20 becomes 20 to 36 points from
    // the top, or pixel rows 40 to 72 at scale 2. Scaling before translating would push everything
    // off the bitmap.
    g.scale(1, -1);
    g.drawImage(*Image::symbol("checkmark.circle.fill"), Rect(4, 4, 16, 16), ImageDrawing{1, Color::rgb(0, 0.7, 0), Interpolation::high});
    g.drawText(AttributedString::plain("Width", Font::system(13), Color::black()), Point{30, 4});
    // The symbol sits near the bottom-left corner of the image (pixels 8...40 in y: 80-40...).
    int inked = 0;
    for (int y = 40; y < 80; ++y)
        for (int x = 8; x < 40; ++x) inked += alphaOf(g.pixel(x, y)) > 0;
    EXPECT_GT(inked, 200);
    int top = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 240; ++x) top += alphaOf(g.pixel(x, y)) > 0;
    EXPECT_EQ(top, 0) << "nothing was drawn near the top";
    const auto path = scratchFile("upright.png");
    // The file must exist before it is summarized, so a failed write ends the test here.
    ASSERT_TRUE(g.writePng(path));
    const auto summary = summarizePng(path);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->width, 240);
    EXPECT_EQ(summary->height, 80);
    EXPECT_GT(summary->distinctColors, 4);
    EXPECT_FALSE(summarizePng(scratchFile("missing.png")));
}

TEST(GraphicsRecording, TextWithoutAColourKeepsTheLabelColourOfTheLookItWasDrawnIn) {
    // A dark window's text recorded for the screen and replayed onto a light screen, and the
    // other way round: plain text stays readable on the background drawn with it.
    for (const auto& [recorded, replayed] : {std::pair{Appearance::dark, Appearance::light}, std::pair{Appearance::light, Appearance::dark}}) {
        SystemLook drawnIn, screen;
        drawnIn.appearance = recorded;
        screen.appearance = replayed;
        DisplayList list(drawnIn);
        // The background is resolved to a fixed colour while recording, whereas the text below
        // carries no colour. Replay must therefore take the label colour from the list's look and
        // not from the screen's, or the text would nearly vanish into its background.
        const Color background = list.color(SystemColor::windowBackground);
        list.fillRect(Rect(0, 0, 120, 30), background);
        list.drawText(AttributedString("MMMM", TextAttributes{Font::system(20), std::nullopt}), Rect(4, 2, 110, 26));
        BitmapContext g(Size{120, 30}, 1, screen);
        list.replay(g);
        int farthest = 0;
        // This sample is clear of the text box, which ends at x = 114 and y = 28, so it shows the
        // bare background.
        const int ground = (redOf(g.pixel(118, 28)) + greenOf(g.pixel(118, 28)) + blueOf(g.pixel(118, 28))) / 3;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x) {
                const int level = (redOf(g.pixel(x, y)) + greenOf(g.pixel(x, y)) + blueOf(g.pixel(x, y))) / 3;
                // Keeps the largest brightness difference from the background. Fully covered glyph
                // pixels decide it, so faint edge pixels do no harm.
                farthest = std::max(farthest, std::abs(level - ground));
            }
        EXPECT_GT(farthest, 150) << (recorded == Appearance::dark ? "dark" : "light") << " text on its own background";
    }
}

TEST(GraphicsImage, SymbolsIconsAndBitmaps) {
    EXPECT_FALSE(Image::symbol("no.such.symbol"));
    for (const char* name : {"rectangle.split.3x1", "rectangle.split.3x1.slash", "chevron.left", "chevron.right", "app", "app.dashed",
                             "gearshape", "checklist", "info.circle", "exclamationmark.triangle.fill", "macwindow", "globe"}) {
        auto s = Image::symbol(name);
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(s->isTemplate());
        EXPECT_EQ(s->description(), std::string("symbol:") + name);
    }
    // withSize returns a resized image and leaves its source unchanged, which lets the same icon
    // be drawn at 32 further down.
    const Image icon = Image::appIcon("Mail", "com.example.mail").withSize(Size{16, 16});
    EXPECT_EQ(icon.size(), (Size{16, 16}));
    EXPECT_EQ(icon.description(), "icon:Mail");
    // A 2 by 2 bitmap needs four pixels and gets three; the next case has enough pixels but a zero
    // width. Both must yield no image.
    EXPECT_FALSE(Image::bitmap(2, 2, {1, 2, 3}, Size{2, 2})) << "pixel count must match";
    EXPECT_FALSE(Image::bitmap(2, 2, {1, 2, 3, 4}, Size{0, 2}));

    BitmapContext g(Size{32, 32});
    g.drawImage(icon.withSize(Size{32, 32}), Rect(0, 0, 32, 32));
    EXPECT_EQ(alphaOf(g.pixel(16, 3)), 255) << "the icon's body is opaque";
    const Image snap = g.snapshot();
    BitmapContext h(Size{32, 32});
    // Snapshot and target have the same dimensions and no interpolation is used, so the opaque
    // pixel checked above should come back at half opacity: 255 * 0.5, about 128.
    h.drawImage(snap, Rect(0, 0, 32, 32), ImageDrawing{0.5, std::nullopt, Interpolation::none});
    EXPECT_NEAR(alphaOf(h.pixel(16, 3)), 128, 1);
}

TEST(GraphicsText, EveryCatalogueLanguageAndEmojiHaveGlyphs) {
    // Titles of other applications and the settings window's catalogues: Latin scripts with their
    // accents, Japanese, Chinese, Korean, and emoji. None may fall back to the missing-glyph box.
    for (const char* text : {"Fenêtre à gauche", "Ventana ñ", "Pencereyi taşı ğüşıöçİ", "Fenster schließen", "Janela à esquerda",
                             "左のウィンドウにフォーカス", "聚焦左侧窗口", "왼쪽 창에 초점", "Notes 😀 ✅"}) {
        EXPECT_EQ(missingGlyphCount(AttributedString::plain(text)), 0) << text;
        // Bold is tested separately because a bold face can cover a different set of characters.
        EXPECT_EQ(missingGlyphCount(AttributedString::plain(text, Font::system(13, FontWeight::bold))), 0) << text;
    }
    // Guards the zero counts above: a counter that reported nothing at all would pass them but
    // fail here.
    EXPECT_GT(missingGlyphCount(AttributedString::plain("\U0010FFFD")), 0) << "a character no font has is counted";
}

TEST(GraphicsText, TextIsSetInTheInterfaceLanguage) {
    // Kana and Han are written in several languages. A Japanese interface takes them from a font
    // made for Japanese, which sets each kana one em wide; the first font that merely has the
    // glyphs (a Korean one) draws narrower kana that leave gaps inside words.
    const AttributedString word = AttributedString::plain("ウインドウ", Font::system(13));
    // Japanese lines break between phrases, not between any two kana: フォーカスした|ウインドウには|
    // 独自の|幅が|あります。 is 7, 7, 3, 2 and 5 kana and kanji of one em.
    const AttributedString sentence = AttributedString::plain("フォーカスしたウインドウには独自の幅があります。", Font::system(13));
    // Room for nine whole ems. Phrases of 7, 7, 3, 2 and 5 then fill lines of 7, 7, 3 + 2 and 5,
    // since 7 + 3 and 5 + 5 are both too wide. Breaking between any two characters would fit the
    // 24 ems into three lines.
    const double box = 13 * 9.5;
    setLanguage("ja");
    const double japanese = measureText(word).width;
    const Size wrapped = measureText(sentence, box);
    const int lines = lineCount(sentence, box);
    // The word is 5 * 13 = 65 wide, so it has to split inside the phrase; three characters take 39
    // of the 40 available.
    const Size narrow = measureText(word, 40.0);  // a phrase wider than its box still breaks
    // All measuring that depends on Japanese is finished by now; the stored results are checked
    // after the switch back.
    setLanguage("en");
    EXPECT_NEAR(japanese, 5 * 13, 0.5);
    EXPECT_EQ(lines, 4) << "フォーカスした / ウインドウには / 独自の幅が / あります。";
    EXPECT_NEAR(wrapped.width, 7 * 13, 0.5);
    EXPECT_LE(narrow.width, 40.0);
}
