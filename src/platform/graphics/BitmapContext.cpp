/*
 * Renders shapes, images and text into a cairo image surface and turns its pixels into images or
 * PNG data. Drawing calls read the transform, alpha and shadow held by the base class, load the
 * transform into cairo and draw; a shadow is cast before the fill or stroke it belongs to. Cairo's
 * own state carries the clip, so saves and restores must pair up, and a begun layer must be ended
 * before its content reaches the surface. Code that reads pixel memory directly flushes the
 * surface first. The PNG readers at the end need no context.
 */
#include "platform/graphics/BitmapContext.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/foundation/FileReplace.hpp"
#include "platform/graphics/PangoText.hpp"

namespace platform {

namespace {
// At four bytes a pixel, a square image of this side already takes 1 GiB.
constexpr int kMaxSide = 16384;

int pixelsFor(double points, double scale) {
    const double v = points * scale;
    // NaN and infinite products end here as one pixel, before the cast to int, which is undefined
    // for them.
    if (!std::isfinite(v) || v < 1) return 1;
    if (v > kMaxSide) return kMaxSide;
    // Part of a pixel counts as a whole one, but the small tolerance keeps rounding noise from
    // adding a pixel: 20.0000000001 gives 20, 20.3 gives 21.
    return static_cast<int>(std::ceil(v - 1e-9));
}

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

void addPath(cairo_t* cr, const Path& path) {
    // Drops what an earlier call left behind, since cairo's current path is not part of the state
    // that cairo_save and cairo_restore handle.
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        switch (e.kind) {
            case Path::Element::Kind::move: cairo_move_to(cr, e.p1.x, e.p1.y); break;
            case Path::Element::Kind::line: cairo_line_to(cr, e.p1.x, e.p1.y); break;
            case Path::Element::Kind::curve: cairo_curve_to(cr, e.p1.x, e.p1.y, e.p2.x, e.p2.y, e.p3.x, e.p3.y); break;
            case Path::Element::Kind::close: cairo_close_path(cr); break;
        }
    }
}

double unit(double v) {
    // Written as a negated comparison so that NaN becomes 0 too.
    if (!(v >= 0)) return 0;
    return v > 1 ? 1 : v;
}

void setColor(cairo_t* cr, const Color& c, double alpha) {
    cairo_set_source_rgba(cr, unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha) * unit(alpha));
}

// Three box blurs along each axis approximate a Gaussian of the given standard deviation.
void blurAlpha(cairo_surface_t* surface, double sigma) {
    // A blur this small would hardly show; the negated test also turns away NaN.
    if (!(sigma > 0.3)) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Three boxes of width n have a combined variance of (n * n - 1) / 4, which solved for n gives
    // this width. For sigma 2 it is sqrt(17), rounded to 4; r is then 2 and the span really
    // averaged is 5, as it must be odd to stay centred.
    const int boxWidth = std::max(1, static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1))));
    const int r = boxWidth / 2;
    std::vector<unsigned char> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](unsigned char* base, int count, int step) {
        // The pass writes its results over its input, so it averages from a copy of the row or
        // column.
        for (int i = 0; i < count; ++i) line[i] = base[i * step];
        int sum = 0;
        // Indices past either end repeat the edge pixel, so the sum always has 2 * r + 1 terms.
        for (int i = -r; i <= r; ++i) sum += line[std::clamp(i, 0, count - 1)];
        const int span = 2 * r + 1;
        for (int i = 0; i < count; ++i) {
            base[i * step] = static_cast<unsigned char>(sum / span);
            // Slides the window by one: the pixel entering on the right is added and the one
            // leaving on the left removed, so the cost does not depend on the blur radius.
            sum += line[std::clamp(i + r + 1, 0, count - 1)] - line[std::clamp(i - r, 0, count - 1)];
        }
    };
    for (int k = 0; k < 3; ++k) {
        // The mask has one byte per pixel, so neighbours in a row are 1 byte apart and neighbours
        // in a column are stride bytes apart.
        for (int y = 0; y < h; ++y) pass(data + y * stride, w, 1);
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
    // Tells cairo that the memory changed behind its back, so that it does not go on using cached
    // contents.
    cairo_surface_mark_dirty(surface);
}

// Cairo calls this repeatedly with successive pieces of the PNG stream; closure is the vector that
// pngData passes in.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

struct BitmapContext::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    double scale = 1;

    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }

    // Points of the whole image to device pixels, then the context's transform.
    void useTransform(const AffineTransform& t) const {
        // The context's transform runs first and the scale last: with scale 2 and a shift of 10, x
        // = 3 becomes 13 points and then pixel 26. The matrix is replaced, not multiplied, so
        // repeated calls do not add up.
        const cairo_matrix_t m = toCairo(AffineTransform::scaling(scale, scale).after(t));
        cairo_set_matrix(cr, &m);
    }

    // Draws `shape` (already set up on a fresh cairo context with the same transform) as a
    // blurred mask in the shadow's colour, offset as the shadow says.
    template <class ShapeFn>
    void castShadow(const Shadow& shadow, const AffineTransform& t, double alpha, const Rect& userBounds, ShapeFn shape) const {
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        // The offset is a vector of the user space: transform it without the translation.
        AffineTransform linear = t;
        linear.tx = linear.ty = 0;
        const Point d = linear.apply(shadow.offset);
        // Only the part of the image the blurred shape can reach needs a mask.
        const double spread = (shadow.blurRadius * 2 + 2) * scale;
        Rect dev = AffineTransform::scaling(scale, scale).after(t).apply(userBounds);
        dev = dev.insetBy(-spread, -spread);
        const int x0 = std::max(0, static_cast<int>(std::floor(dev.minX())));
        const int y0 = std::max(0, static_cast<int>(std::floor(dev.minY())));
        const int x1 = std::min(w, static_cast<int>(std::ceil(dev.maxX())));
        const int y1 = std::min(h, static_cast<int>(std::ceil(dev.maxY())));
        // The shadow lands offset from the shape: widen the window by the offset.
        const int mx0 = std::max(0, std::min(x0, x0 - static_cast<int>(std::ceil(d.x * scale))));
        const int my0 = std::max(0, std::min(y0, y0 - static_cast<int>(std::ceil(d.y * scale))));
        // An empty window has nothing to draw, and its width or height would not be valid for a
        // surface.
        if (x1 <= mx0 || y1 <= my0) return;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, x1 - mx0, y1 - my0);
        // Lets the mask keep the coordinates of the whole image: pixel mx0 of the image is column
        // 0 of the mask. The same offset puts the mask back in place when it is painted.
        cairo_surface_set_device_offset(mask, -mx0, -my0);
        cairo_t* m = cairo_create(mask);
        const cairo_matrix_t mm = toCairo(AffineTransform::scaling(scale, scale).after(t));
        cairo_set_matrix(m, &mm);
        // The mask keeps coverage only, so the shape is drawn opaque; the shadow's colour and the
        // alpha come in when the mask is painted. The shape callback therefore sets no source.
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        shape(m);
        cairo_destroy(m);
        // The blur radius is about two standard deviations.
        blurAlpha(mask, shadow.blurRadius * scale / 2);
        cairo_save(cr);
        // The offset is already in device pixels and must not be transformed again. The clip is
        // left in force, so it cuts the shadow as well.
        cairo_identity_matrix(cr);
        setColor(cr, shadow.color, alpha);
        cairo_mask_surface(cr, mask, d.x * scale, d.y * scale);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
};

BitmapContext::BitmapContext(Size size, double scale, SystemLook look) : impl_(std::make_unique<Impl>()) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    if (scale > 8) scale = 8;
    scale_ = scale;
    impl_->scale = scale;
    const int w = pixelsFor(size.width, scale);
    const int h = pixelsFor(size.height, scale);
    // The size is worked back from whole pixels, so it can differ from the one asked for: 10.3
    // points at scale 2 need 21 pixels, which makes the width 10.5.
    size_ = Size{w / scale, h / scale};
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    impl_->cr = cairo_create(impl_->surface);
    setLook(std::move(look));
}

BitmapContext::~BitmapContext() = default;

int BitmapContext::pixelWidth() const { return cairo_image_surface_get_width(impl_->surface); }
int BitmapContext::pixelHeight() const { return cairo_image_surface_get_height(impl_->surface); }

std::uint32_t BitmapContext::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
    cairo_surface_flush(impl_->surface);
    const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
    const int stride = cairo_image_surface_get_stride(impl_->surface);
    std::uint32_t v;
    // Copies the four bytes as one native integer, the form in which cairo stores ARGB32, without
    // reading the byte buffer through a pointer of another type.
    std::memcpy(&v, data + y * stride + x * 4, 4);
    return v;
}

void BitmapContext::clearTo(const Color& color) {
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    // Replaces the pixels, alpha included, instead of blending over them; otherwise clearing to a
    // transparent colour would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, color, 1);
    cairo_paint(cr);
    cairo_restore(cr);
}

Image BitmapContext::snapshot() const {
    cairo_surface_flush(impl_->surface);
    const int w = pixelWidth(), h = pixelHeight();
    const int stride = cairo_image_surface_get_stride(impl_->surface);
    const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Copies row by row because the image takes its pixels packed, w to a row, while the surface's
    // rows are stride bytes apart.
    for (int y = 0; y < h; ++y) std::memcpy(px.data() + static_cast<std::size_t>(y) * w, data + y * stride, static_cast<std::size_t>(w) * 4);
    return *Image::bitmap(w, h, std::move(px), size_);
}

std::optional<std::vector<std::uint8_t>> BitmapContext::pngData() const {
    cairo_surface_flush(impl_->surface);
    std::vector<std::uint8_t> out;
    if (cairo_surface_write_to_png_stream(impl_->surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return out;
}

bool BitmapContext::writePng(const std::filesystem::path& path, std::string* error) const {
    // Encoding finishes in memory before the path is touched, so a failed encoding leaves an
    // existing file as it was.
    const auto data = pngData();
    if (!data) {
        if (error) *error = "the image cannot be encoded";
        return false;
    }
    return replaceFileContents(path, *data, error);
}

// What has to survive here is mainly the clip: the drawing methods set the matrix and source they
// need each time.
void BitmapContext::doSave() { cairo_save(impl_->cr); }
void BitmapContext::doRestore() { cairo_restore(impl_->cr); }

void BitmapContext::doClip(const Path& path, FillRule rule) {
    cairo_t* cr = impl_->cr;
    impl_->useTransform(transform());
    addPath(cr, path);
    cairo_set_fill_rule(cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Intersects with the clip already in force, so a clip can only shrink until the matching
    // doRestore. It is fixed in device space, and later changes of the transform do not move it.
    cairo_clip(cr);
}

void BitmapContext::doFill(const Path& path, const Color& color, FillRule rule) {
    cairo_t* cr = impl_->cr;
    const auto fr = rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    if (shadow() && shadow()->color.alpha > 0) {
        // The mask is opaque, so the fill's own alpha is passed along: a fill at half alpha casts
        // a shadow at half strength.
        impl_->castShadow(*shadow(), transform(), alpha() * unit(color.alpha), path.bounds(), [&](cairo_t* m) {
            addPath(m, path);
            cairo_set_fill_rule(m, fr);
            cairo_fill(m);
        });
    }
    impl_->useTransform(transform());
    addPath(cr, path);
    cairo_set_fill_rule(cr, fr);
    setColor(cr, color, alpha());
    cairo_fill(cr);
}

namespace {
void applyStrokeStyle(cairo_t* cr, const StrokeStyle& s) {
    cairo_set_line_width(cr, std::isfinite(s.lineWidth) && s.lineWidth > 0 ? s.lineWidth : 0);
    cairo_set_line_cap(cr, s.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : s.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, s.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND : s.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, s.miterLimit);
    std::vector<double> dash;
    for (double d : s.dash) {
        // Cairo rejects negative dash lengths, and its error state would silence later drawing on
        // this context. Dropping an entry closes the gap: 4, -1, 2 becomes 4, 2.
        if (std::isfinite(d) && d >= 0) dash.push_back(d);
    }
    bool allZero = std::all_of(dash.begin(), dash.end(), [](double d) { return d == 0; });
    // A pattern of zeros alone is an error to cairo as well, so it falls back to a solid line.
    if (dash.empty() || allZero) cairo_set_dash(cr, nullptr, 0, 0);
    else cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), s.dashPhase);
}
}  // namespace

void BitmapContext::doStroke(const Path& path, const Color& color, const StrokeStyle& style) {
    if (!(style.lineWidth > 0)) return;
    cairo_t* cr = impl_->cr;
    if (shadow() && shadow()->color.alpha > 0) {
        // A stroke reaches outside its path: a square cap on a diagonal line goes about 0.71 line
        // widths out, so the bounds grow by a full width on each side.
        impl_->castShadow(*shadow(), transform(), alpha() * unit(color.alpha), path.bounds().insetBy(-style.lineWidth, -style.lineWidth),
                          [&](cairo_t* m) {
            addPath(m, path);
            applyStrokeStyle(m, style);
            cairo_stroke(m);
        });
    }
    impl_->useTransform(transform());
    addPath(cr, path);
    applyStrokeStyle(cr, style);
    setColor(cr, color, alpha());
    cairo_stroke(cr);
}

void BitmapContext::doFillGradient(const Path& path, const LinearGradient& g) {
    cairo_t* cr = impl_->cr;
    impl_->useTransform(transform());
    addPath(cr, path);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y);
    // The context's alpha is multiplied into both stops, as cairo_fill takes no alpha of its own.
    // Beyond the ends of the gradient the end colours continue.
    cairo_pattern_add_color_stop_rgba(pattern, 0, unit(g.from.red), unit(g.from.green), unit(g.from.blue), unit(g.from.alpha) * alpha());
    cairo_pattern_add_color_stop_rgba(pattern, 1, unit(g.to.red), unit(g.to.green), unit(g.to.blue), unit(g.to.alpha) * alpha());
    // Cairo ties a pattern to the matrix in force at this call, so the transform has to be set
    // before it for the gradient to line up with the path.
    cairo_set_source(cr, pattern);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void BitmapContext::doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) {
    if (image.kind() != Image::Kind::bitmap) {
        drawVectorImageUpright(image, dest, drawing);
        return;
    }
    // Images are drawn upright: find the destination in the image's base space (y down).
    const Rect box = transform().apply(dest);
    const Color tint = drawing.tint.value_or(color(SystemColor::label));
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(buffer.data() + static_cast<std::size_t>(y) * stride, image.pixels().data() + static_cast<std::size_t>(y) * w,
                    static_cast<std::size_t>(w) * 4);
    }
    // Cairo uses the buffer without copying it, so the buffer must outlive src.
    cairo_surface_t* src = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, impl_->scale, impl_->scale);
    cairo_translate(cr, box.minX(), box.minY());
    // Maps image pixels to the box, after the steps above mapped points to device pixels: 100
    // pixels across a 50 point box at scale 2 come out one to one.
    cairo_scale(cr, box.width() / w, box.height() / h);
    const double a = unit(drawing.alpha) * alpha();
    if (image.isTemplate()) {
        // A template image lends only its alpha, as a mask through which the tint is painted; its
        // own colours are ignored.
        setColor(cr, tint, a);
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(src);
        cairo_pattern_set_filter(mask, drawing.interpolation == Interpolation::none ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    } else {
        cairo_set_source_surface(cr, src, 0, 0);
        // The filter belongs to the source pattern, so it can be set only once the surface has
        // become the source.
        cairo_pattern_set_filter(cairo_get_source(cr), drawing.interpolation == Interpolation::none ? CAIRO_FILTER_NEAREST
                                                       : drawing.interpolation == Interpolation::low ? CAIRO_FILTER_FAST
                                                                                                     : CAIRO_FILTER_GOOD);
        // Keeps smoothing at the image's edges from spreading outside the destination.
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, a);
    }
    cairo_restore(cr);
    cairo_surface_destroy(src);
}

void BitmapContext::doDrawText(const AttributedString& text, const Rect& box) {
    const Rect dev = transform().apply(box);
    // Text follows the context's scale (a scaled-down view draws smaller text).
    double k = std::fabs(transform().scaleY());
    if (!(k > 0.01) || !std::isfinite(k)) k = 1;
    // The layout is made at unscaled size and shrunk or enlarged when drawn, so scaling does not
    // alter the wrapping: a 200 point box under a scale of 0.5 covers 100 points, and 100 / 0.5
    // lays out at 200 again.
    PangoLayout* layout = pangotext::makeLayout(pangotext::measuringContext(), text, dev.width() / k, dev.height() / k,
                                                color(SystemColor::label));
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_scale(cr, impl_->scale * k, impl_->scale * k);
    const bool layered = alpha() < 1;
    // The text is drawn opaque into a group and faded as a whole, so overlapping glyphs do not
    // show darker where they meet.
    if (layered) cairo_push_group(cr);
    if (text.paragraph().lineBreak == LineBreak::clip) {
        // The matrix now includes k, so box coordinates are divided by it here and for the text's
        // origin.
        cairo_rectangle(cr, dev.minX() / k, dev.minY() / k, dev.width() / k, dev.height() / k);
        cairo_clip(cr);
    }
    cairo_move_to(cr, dev.minX() / k, dev.minY() / k);
    pango_cairo_show_layout(cr, layout);
    if (layered) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha());
    }
    cairo_restore(cr);
    g_object_unref(layout);
}

// The alpha is not needed until doEndLayer. Until then drawing goes to a separate group surface,
// so pixel and snapshot do not see it. The push also saves cairo's state, so saves made inside a
// layer must be restored before it ends.
void BitmapContext::doBeginLayer(double) { cairo_push_group(impl_->cr); }

void BitmapContext::doEndLayer(double a) {
    cairo_pop_group_to_source(impl_->cr);
    cairo_paint_with_alpha(impl_->cr, a);
}

std::optional<PngPixels> readPngPixels(const std::filesystem::path& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through an error surface instead of null, and that surface is
    // released like a normal one.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    cairo_surface_flush(s);
    PngPixels out;
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    out.argb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, data + y * stride + x * 4, 4);
            // In this format the top byte is undefined, so it is set to opaque to give a valid
            // ARGB value.
            if (format == CAIRO_FORMAT_RGB24) v |= 0xff000000u;
            out.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + x] = v;
        }
    }
    cairo_surface_destroy(s);
    return out;
}

std::optional<PngSummary> summarizePng(const std::filesystem::path& path) {
    const auto pixels = readPngPixels(path);
    if (!pixels) return std::nullopt;
    PngSummary out;
    out.width = pixels->width;
    out.height = pixels->height;
    std::set<std::uint32_t> colors;
    std::size_t covered = 0;
    for (const std::uint32_t v : pixels->argb) {
        if ((v >> 24) != 0) ++covered;
        // Bounds the set's memory for photo-like images; from 4096 on, the count means "at least
        // this many".
        if (colors.size() < 4096) colors.insert(v);
    }
    out.distinctColors = static_cast<int>(colors.size());
    const double total = static_cast<double>(out.width) * out.height;
    // With 25 pixels of a 10 by 10 image not fully transparent, this gives 0.25.
    out.coverage = total > 0 ? static_cast<double>(covered) / total : 0;
    return out;
}

}  // namespace platform
