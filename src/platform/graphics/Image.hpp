#pragma once
// Images: bitmaps, the system's symbol images (named vector glyphs drawn in one tint colour),
// application icons and images drawn by code. An image has a size in points; copies of an image
// at another size share its content.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/Color.hpp"

namespace platform {

class GraphicsContext;

class Image {
public:
    enum class Kind { bitmap, symbol, appIcon, drawn };
    /// Draws vector content into `box` of a context whose y axis points down. `tint` is the colour
    /// of template images (symbols); other images ignore it.
    using Drawer = std::function<void(GraphicsContext&, const Rect& box, const Color& tint)>;

    /// A symbol image by name, or none when the system has no symbol of that name. Symbols are
    /// template images: they are drawn in the tint colour they are given (the label colour
    /// otherwise). The default size is 16 × 16 points.
    static std::optional<Image> symbol(const std::string& name);
    /// Whether a symbol of that name exists.
    static bool hasSymbol(const std::string& name);
    /// The icon of an application: a rounded square in a colour taken from `seed` (its bundle
    /// identifier) with the first letter of its name. The default size is 32 × 32 points.
    static Image appIcon(const std::string& name, const std::string& seed);
    /// A bitmap of premultiplied ARGB pixels, row by row (the width and height are in pixels).
    static std::optional<Image> bitmap(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> argb, Size size);
    /// An image drawn by code.
    static Image drawn(std::string description, Size size, Drawer drawer, bool isTemplate = false);

    Kind kind() const { return content_->kind; }
    Size size() const { return size_; }
    /// A copy of the image that draws at another size.
    Image withSize(Size s) const;
    bool isTemplate() const { return isTemplate_; }
    Image asTemplate(bool on) const;
    /// The symbol's name, the application's name, or the description given to a drawn image.
    const std::string& name() const { return content_->name; }
    /// "symbol:chevron.left", "icon:Mail", "bitmap:64x64" or the drawn image's description.
    std::string description() const;

    /// What accessibility tools read for the image.
    const std::string& accessibilityDescription() const { return accessibilityDescription_; }
    Image withAccessibilityDescription(std::string text) const;

    /// The bitmap's pixels (empty for other kinds).
    int pixelWidth() const { return content_->pixelWidth; }
    int pixelHeight() const { return content_->pixelHeight; }
    const std::vector<std::uint32_t>& pixels() const { return content_->pixels; }

    /// Draws vector content (symbols, icons, drawn images) into a y-down box; nothing for bitmaps.
    void drawVector(GraphicsContext& context, const Rect& box, const Color& tint) const;

    /// Two images are the same when they share content and have the same size and flags.
    friend bool operator==(const Image& a, const Image& b) {
        return a.content_ == b.content_ && a.size_ == b.size_ && a.isTemplate_ == b.isTemplate_ &&
               a.accessibilityDescription_ == b.accessibilityDescription_;
    }

private:
    struct Content {
        Kind kind = Kind::drawn;
        std::string name;
        std::string seed;
        int pixelWidth = 0;
        int pixelHeight = 0;
        std::vector<std::uint32_t> pixels;
        Drawer drawer;
    };
    Image(std::shared_ptr<const Content> content, Size size, bool isTemplate)
        : content_(std::move(content)), size_(size), isTemplate_(isTemplate) {}

    std::shared_ptr<const Content> content_;
    Size size_;
    bool isTemplate_ = false;
    std::string accessibilityDescription_;
};

}  // namespace platform
