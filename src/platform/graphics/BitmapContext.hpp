#pragma once
// A drawing context that renders into pixels (cairo for shapes and images, pango for text) and
// writes them as PNG images. The user space starts in points with y growing downwards; `scale`
// pixels make one point.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.hpp"

namespace platform {

class BitmapContext : public GraphicsContext {
public:
    /// A transparent image of `size` points; sizes are limited to 16384 pixels a side (larger
    /// sizes and sizes that are not finite are shrunk to fit, an empty size gives one pixel).
    explicit BitmapContext(Size size, double scale = 1, SystemLook look = {});
    ~BitmapContext() override;

    Size size() const { return size_; }
    double backingScale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    /// The premultiplied ARGB value of a pixel; 0 outside the image.
    std::uint32_t pixel(int x, int y) const;

    /// Fills the whole image with a colour, ignoring the clip and the transform.
    void clearTo(const Color& color);
    /// The pixels drawn so far, as an image of this context's size.
    Image snapshot() const;

    /// The PNG encoding of the pixels, or none when encoding failed.
    std::optional<std::vector<std::uint8_t>> pngData() const;
    /// Writes the PNG image through a temporary file of its own renamed into place, never through
    /// a symbolic link (`replaceFileContents`); false on failure, with the reason in `error` when
    /// given.
    bool writePng(const std::filesystem::path& path, std::string* error = nullptr) const;

protected:
    void doSave() override;
    void doRestore() override;
    void doClip(const Path& path, FillRule rule) override;
    void doFill(const Path& path, const Color& color, FillRule rule) override;
    void doStroke(const Path& path, const Color& color, const StrokeStyle& style) override;
    void doFillGradient(const Path& path, const LinearGradient& gradient) override;
    void doDrawImage(const Image& image, const Rect& dest, const ImageDrawing& drawing) override;
    void doDrawText(const AttributedString& text, const Rect& box) override;
    void doBeginLayer(double alpha) override;
    void doEndLayer(double alpha) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Size size_;
    double scale_ = 1;
};

/// What a test needs to know of a PNG image: its size and whether anything is drawn on it.
struct PngSummary {
    int width = 0;
    int height = 0;
    /// Distinct pixel values, counted up to 4096.
    int distinctColors = 0;
    /// Share of pixels that are not fully transparent.
    double coverage = 0;
};

/// Reads a PNG file; none when it cannot be read.
std::optional<PngSummary> summarizePng(const std::filesystem::path& path);

/// The pixels of a PNG image, row by row from the top, as premultiplied ARGB values.
struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    /// The pixel at (x, y); 0 outside the image.
    std::uint32_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
    }
};

/// Reads a PNG file's pixels; none when it cannot be read.
std::optional<PngPixels> readPngPixels(const std::filesystem::path& path);

}  // namespace platform
