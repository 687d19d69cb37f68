/*
 * Turns styled text into pango layouts and reads sizes, line counts and missing glyphs from them.
 * makeLayout carries each run's font and colour over as attributes on byte ranges, adds the
 * interface language, then applies alignment, wrapping and truncation from the paragraph style.
 * The three public functions at the end build a temporary layout on the calling thread's context,
 * read one result and release it. That context, its font map and the Japanese phrase iterator are
 * kept per thread and reused between calls.
 */
#include "platform/graphics/PangoText.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Localization.hpp"

namespace platform::pangotext {

namespace {
int pangoWeight(FontWeight w) {
    switch (w) {
        case FontWeight::ultraLight: return 200;
        case FontWeight::thin: return 100;
        case FontWeight::light: return 300;
        case FontWeight::regular: return 400;
        case FontWeight::medium: return 500;
        case FontWeight::semibold: return 600;
        case FontWeight::bold: return 700;
        case FontWeight::heavy: return 800;
        case FontWeight::black: return 900;
    }
    return 400;
}

// Scales a component from 0..1 to pango's 16 bits; 0.5 gives 32767.5, rounded to 32768. The
// negated comparison also turns NaN into 0, which a plain v < 0 would let through to lround.
guint16 channel(double v) {
    if (!(v >= 0)) v = 0;
    if (v > 1) v = 1;
    return static_cast<guint16>(std::lround(v * 65535));
}

// Converts to pango's integer units, 1024 to the point, so 12 becomes 12288. The cap of one
// million keeps the result near 1.02e9, within a 32-bit int; NaN, infinities and negative values
// become 0.
int toPango(double points) {
    if (!std::isfinite(points) || points < 0) return 0;
    if (points > 1e6) points = 1e6;
    return static_cast<int>(std::lround(points * PANGO_SCALE));
}

// The interface language as pango names it. Texts are laid out in it: it chooses the font of
// the scripts that several languages write (kana and Han from a Japanese font in Japanese, not
// the first font that has the glyphs) and the line breaking of the language.
PangoLanguage* pangoLanguage(const std::string& code) {
    return pango_language_from_string(code == "zh-Hans" ? "zh-cn" : code.c_str());
}

// UTF-8 writes characters beyond ASCII with bytes from 0x80 up. Without the cast, a signed char
// would hold those bytes as negative numbers and they would pass the comparison.
bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Japanese is written without spaces, and a line may break between any two kana, which splits
// words ("ウインド" / "ウ"). Japanese lines break between phrases instead (ICU's phrase line
// breaking): the inside of each phrase is closed to breaks, unless the phrase might be wider than
// the box (at most 1.25 em a character), where pango breaks it wherever it must.
void keepJapanesePhrasesWhole(PangoAttrList* attrs, const std::string& text, double width, double largestFont) {
    // Built on a thread's first call and then reused. The iterator keeps its text and position, so
    // threads cannot share one. If ICU cannot create it, the pointer stays null and pango's own
    // breaks apply.
    thread_local const std::unique_ptr<icu::BreakIterator> phrases = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale("ja@lw=phrase"), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    if (!phrases) return;
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    phrases->setText(utf8, status);  // positions are byte offsets into the UTF-8 text
    if (U_SUCCESS(status)) {
        std::int32_t start = phrases->first();
        for (std::int32_t end = phrases->next(); end != icu::BreakIterator::DONE; start = end, end = phrases->next()) {
            const glong characters = g_utf8_strlen(text.data() + start, end - start);
            // With a 16 point font and a box 100 wide, 5 characters come to 5 * 16 * 1.25 = 100
            // and are kept whole, while 6 come to 120 and stay breakable. A single character has
            // no inside to close.
            if (characters < 2 || static_cast<double>(characters) * largestFont * 1.25 > width) continue;
            PangoAttribute* keep = pango_attr_allow_breaks_new(FALSE);
            keep->start_index = static_cast<guint>(start);
            keep->end_index = static_cast<guint>(end);
            pango_attr_list_insert(attrs, keep);
        }
    }
    utext_close(utf8);
}

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
}  // namespace

const char* familyFor(FontDesign design) {
    switch (design) {
        case FontDesign::monospaced: return "DejaVu Sans Mono";
        case FontDesign::serif: return "DejaVu Serif";
        case FontDesign::standard:
        case FontDesign::rounded: return "DejaVu Sans";
    }
    return "DejaVu Sans";
}

void applyFontOptions(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Pango copies the options into the context, so they can be destroyed right after.
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

PangoContext* measuringContext() {
    // Every thread that lays text out (the main thread measuring, the queue that renders screen
    // images) has a font map and context of its own: pango's font maps and their caches are not
    // shared between threads.
    thread_local std::unique_ptr<PangoFontMap, ObjectDeleter> map(pango_cairo_font_map_new());
    // Declared after the map, so it is destroyed before it when the thread ends. Callers get a
    // borrowed pointer and must not unref it.
    thread_local std::unique_ptr<PangoContext, ObjectDeleter> context = [] {
        PangoContext* c = pango_font_map_create_context(map.get());
        applyFontOptions(c);
        return std::unique_ptr<PangoContext, ObjectDeleter>(c);
    }();
    return context.get();
}

PangoLayout* makeLayout(PangoContext* context, const AttributedString& text, std::optional<double> width,
                        std::optional<double> height, Color defaultColor) {
    PangoLayout* layout = pango_layout_new(context);
    const std::string plain = text.string();
    pango_layout_set_text(layout, plain.c_str(), static_cast<int>(plain.size()));

    PangoAttrList* attrs = pango_attr_list_new();
    // Attribute ranges are half-open byte offsets into the UTF-8 text, so the runs must join up to
    // exactly the string set above. A run "é" covers 0 to 2, and "ab" after it 2 to 4.
    guint start = 0;
    for (const auto& run : text.runs()) {
        const guint end = start + static_cast<guint>(run.text.size());
        if (end == start) continue;
        const Font& f = run.attributes.font;
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, familyFor(f.design));
        pango_font_description_set_absolute_size(desc, toPango(f.size));
        pango_font_description_set_weight(desc, static_cast<PangoWeight>(pangoWeight(f.weight)));
        PangoAttribute* a = pango_attr_font_desc_new(desc);
        // The attribute has its own copy of the description. Attributes themselves are not freed
        // here, because the list takes ownership on insertion.
        pango_font_description_free(desc);
        a->start_index = start;
        a->end_index = end;
        pango_attr_list_insert(attrs, a);
        if (f.monospacedDigits) {
            PangoAttribute* t = pango_attr_font_features_new("tnum 1");
            t->start_index = start;
            t->end_index = end;
            pango_attr_list_insert(attrs, t);
        }
        const Color c = run.attributes.color.value_or(defaultColor);
        PangoAttribute* fg = pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue));
        fg->start_index = start;
        fg->end_index = end;
        pango_attr_list_insert(attrs, fg);
        // Pango's renderer reads an alpha of 0 as not set and would draw the run opaque, so a
        // fully transparent colour is raised to 1 of 65535.
        PangoAttribute* fa = pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.alpha)));
        fa->start_index = start;
        fa->end_index = end;
        pango_attr_list_insert(attrs, fa);
        start = end;
    }
    const ParagraphStyle& p = text.paragraph();
    const std::string language = currentLanguage();
    // A new attribute spans the whole text until its indexes are set, so one covers all runs.
    if (!plain.empty()) pango_attr_list_insert(attrs, pango_attr_language_new(pangoLanguage(language)));
    if (language == "ja" && width && p.lineBreak == LineBreak::wordWrap && !isAscii(plain)) {
        // One size stands for the whole text. Taking the largest overestimates phrases in smaller
        // runs, which leaves them breakable rather than too wide for the box.
        double largestFont = 0;
        for (const auto& run : text.runs()) largestFont = std::max(largestFont, run.attributes.font.size);
        keepJapanesePhrasesWhole(attrs, plain, *width, largestFont);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    switch (p.alignment) {
        case TextAlignment::center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
        case TextAlignment::right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
        default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    }

    const bool truncates = p.lineBreak == LineBreak::truncateHead || p.lineBreak == LineBreak::truncateTail ||
                           p.lineBreak == LineBreak::truncateMiddle;
    // Without a width pango does not wrap, so clipped text breaks just at its own line ends.
    // WORD_CHAR breaks between words but falls back to breaking inside a word wider than the line.
    if (width && p.lineBreak != LineBreak::clip) {
        pango_layout_set_width(layout, toPango(*width));
        pango_layout_set_wrap(layout, p.lineBreak == LineBreak::charWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    if (truncates && width) {
        pango_layout_set_ellipsize(layout, p.lineBreak == LineBreak::truncateHead     ? PANGO_ELLIPSIZE_START
                                           : p.lineBreak == LineBreak::truncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                      : PANGO_ELLIPSIZE_END);
        // Pango takes a negative height as a number of lines per paragraph and a positive one as a
        // distance: maximumLines 2 gives -2, a box 30 high gives 30720. The line limit takes
        // precedence over the box height.
        if (p.maximumLines > 0) pango_layout_set_height(layout, -p.maximumLines);
        else if (height) pango_layout_set_height(layout, std::max(toPango(*height), -1));
        else pango_layout_set_height(layout, -1);  // one line
    } else if (p.maximumLines > 0 && width) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -p.maximumLines);
    }
    return layout;
}

}  // namespace platform::pangotext

namespace platform {

// Empty text is answered first because an empty pango layout still has the height of a line. The
// logical extents follow advances and line height rather than the inked pixels; 12288 units come
// back as 12.
Size measureText(const AttributedString& text, std::optional<double> maxWidth) {
    if (text.empty()) return Size{0, 0};
    PangoLayout* layout = pangotext::makeLayout(pangotext::measuringContext(), text, maxWidth, std::nullopt, Color::black());
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

// Counts lines after wrapping and truncation. Pango reports one line for an empty layout, hence
// the early 0.
int lineCount(const AttributedString& text, std::optional<double> maxWidth) {
    if (text.empty()) return 0;
    PangoLayout* layout = pangotext::makeLayout(pangotext::measuringContext(), text, maxWidth, std::nullopt, Color::black());
    const int n = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    return n;
}

// Laid out without a width, so no text is replaced by an ellipsis before its glyphs are counted.
int missingGlyphCount(const AttributedString& text) {
    if (text.empty()) return 0;
    PangoLayout* layout = pangotext::makeLayout(pangotext::measuringContext(), text, std::nullopt, std::nullopt, Color::black());
    const int n = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return n;
}

}  // namespace platform
