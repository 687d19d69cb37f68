/*
 * Builds images of four kinds and draws the vector ones through a graphics context. Each factory
 * fills a Content once and then hands it over as shared and const, so the copying methods change
 * only the size, template flag or accessibility text and never duplicate pixels or drawers.
 * Drawing branches on the kind: symbols go to the symbol table, icons are composed here, drawn
 * images call their stored function, and bitmaps are left to the backend.
 */
#include "platform/graphics/Image.hpp"

#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/graphics/GraphicsContext.hpp"
#include "platform/graphics/Symbols.hpp"

namespace platform {

std::optional<Image> Image::symbol(const std::string& name) {
    if (!symbols::exists(name)) return std::nullopt;
    // Every call makes its own content, and equality compares content pointers, so two images of
    // one symbol from separate calls are unequal, while copies of one image can be equal.
    auto content = std::make_shared<Content>();
    content->kind = Kind::symbol;
    content->name = name;
    return Image(std::move(content), Size{16, 16}, true);
}

bool Image::hasSymbol(const std::string& name) { return symbols::exists(name); }

Image Image::appIcon(const std::string& name, const std::string& seed) {
    auto content = std::make_shared<Content>();
    content->kind = Kind::appIcon;
    content->name = name;
    content->seed = seed.empty() ? name : seed;
    return Image(std::move(content), Size{32, 32}, false);
}

std::optional<Image> Image::bitmap(int w, int h, std::vector<std::uint32_t> argb, Size size) {
    // The cap also bounds the pixel count at 16384 × 16384, and refusing negative sizes first
    // makes the casts to size_t below valid.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
    if (argb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return std::nullopt;
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return std::nullopt;
    auto content = std::make_shared<Content>();
    content->kind = Kind::bitmap;
    content->pixelWidth = w;
    content->pixelHeight = h;
    content->pixels = std::move(argb);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%dx%d", w, h);
    content->name = buf;
    return Image(std::move(content), size, false);
}

Image Image::drawn(std::string description, Size size, Drawer drawer, bool isTemplate) {
    auto content = std::make_shared<Content>();
    content->kind = Kind::drawn;
    content->name = std::move(description);
    content->drawer = std::move(drawer);
    return Image(std::move(content), size, isTemplate);
}

Image Image::withSize(Size s) const {
    Image copy = *this;
    copy.size_ = s;
    return copy;
}

Image Image::asTemplate(bool on) const {
    Image copy = *this;
    copy.isTemplate_ = on;
    return copy;
}

Image Image::withAccessibilityDescription(std::string text) const {
    Image copy = *this;
    copy.accessibilityDescription_ = std::move(text);
    return copy;
}

std::string Image::description() const {
    switch (content_->kind) {
        case Kind::symbol: return "symbol:" + content_->name;
        case Kind::appIcon: return "icon:" + content_->name;
        case Kind::bitmap: return "bitmap:" + content_->name;
        case Kind::drawn: return content_->name;
    }
    return content_->name;
}

namespace {
// The first character of a UTF-8 text (a whole code point), upper-cased when it is ASCII.
std::string firstLetter(const std::string& s) {
    if (s.empty()) return "?";
    const unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = 1;
    // The lead byte tells the length of the code point: "é" starts with 0xC3, so two bytes are
    // taken. If the text ends before that length, only the first byte is used.
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    if (n > s.size()) n = 1;
    std::string letter = s.substr(0, n);
    if (n == 1 && c >= 'a' && c <= 'z') letter[0] = static_cast<char>(c - 'a' + 'A');
    return letter;
}
}  // namespace

void Image::drawVector(GraphicsContext& g, const Rect& box, const Color& tint) const {
    switch (content_->kind) {
        case Kind::symbol: symbols::draw(g, content_->name, box, tint); break;
        case Kind::appIcon: {
            const double side = std::min(box.width(), box.height());
            // The icon is the largest centred square: a 40 × 32 box gives side 32, starting 4
            // points from the left. Inset, corner radius and letter size all scale with that side,
            // here 1.92, 6.4 and 16 points.
            const Rect sq(box.midX() - side / 2, box.midY() - side / 2, side, side);
            const std::size_t h = std::hash<std::string>{}(content_->seed);
            // The remainder keeps the hue below 1: a hash of 725 leaves 5, so the hue is 5/360,
            // about 0.014. Equal seeds give equal colours within a run, whatever the name.
            const double hue = static_cast<double>(h % 360) / 360.0;
            const Rect body = sq.insetBy(side * 0.06, side * 0.06);
            g.fillGradient(Path::roundedRect(body, side * 0.2),
                           LinearGradient{Color::hsb(hue, 0.45, 0.95), Color::hsb(hue, 0.65, 0.72), {body.midX(), body.minY()},
                                          {body.midX(), body.maxY()}});
            AttributedString letter(firstLetter(content_->name),
                                    TextAttributes{Font::system(side * 0.5, FontWeight::bold), Color::white(1)},
                                    ParagraphStyle{TextAlignment::center, LineBreak::clip, 1});
            // Measured first because the text is drawn from the top of its box; a box of exactly
            // this height is what centres the letter vertically.
            const Size ls = measureText(letter);
            g.drawText(letter, Rect(body.midX() - ls.width / 2, body.midY() - ls.height / 2, ls.width, ls.height));
            break;
        }
        case Kind::drawn:
            // A drawn image may hold no function, and calling an empty std::function throws, so
            // such an image draws nothing.
            if (content_->drawer) content_->drawer(g, box, tint);
            break;
        case Kind::bitmap: break;
    }
}

}  // namespace platform
