#pragma once
// Pictures of the simulated screens: each display with its desktop, the menu bar with the
// program's status items, other applications' windows as titled frames where they are
// (minimized windows and those of hidden applications are not on screen), and the program's own
// windows and panels drawn by themselves, all in the window server's order.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/GraphicsContext.hpp"
#include "platform/sim/SimDisplay.hpp"

namespace platform {
class DisplayList;
}

namespace platform::sim {

class World;

class ScreenImages {
public:
    /// An image holds at most this many pixels (a 4096 × 4096 square); a larger display is drawn
    /// at a smaller scale so that its picture fits, keeping its proportions.
    static constexpr double kPixelBudget = 4096.0 * 4096.0;
    /// And at most this many pixels a side.
    static constexpr double kMaxImageSide = 16384;
    /// The scale at which a picture of `size` points is drawn: `scale`, lowered to keep the image
    /// within the pixel budget and the side limit.
    static double imageScale(Size size, double scale = 1);

    /// Draws a display into a context whose user space is the display's points (y down); false
    /// for an unknown display.
    static bool drawDisplay(World& world, DisplayID display, GraphicsContext& g);
    /// Draws what `drawDisplay` recorded into `target` one drawing step at a time, asking
    /// `cancelled` before each step and drawing nothing more once it answers true. Answers whether
    /// every step was drawn.
    static bool replay(const DisplayList& drawing, GraphicsContext& target, const std::function<bool()>& cancelled);
    /// Writes a display's picture as a PNG image; on failure `error` (when given) says why.
    static bool renderDisplay(World& world, DisplayID display, const std::filesystem::path& path, double scale = 1,
                              std::string* error = nullptr);
    /// Writes every display as "display-<id>.png" into a folder (made when missing); false when
    /// any picture could not be written, with the first reason in `error` when given.
    static bool renderAll(World& world, const std::filesystem::path& folder, std::string* error = nullptr);
    /// Writes every display into the folder each time the screen settles (nothing has changed for
    /// `settle` seconds since the last change), until the returned token is released. The screen
    /// is drawn on the main queue into lists of drawing commands and turned into images on a queue
    /// of its own; a newer settle, and releasing the token, cancel a render under way between two
    /// drawing steps (nothing half drawn is written). The first failure to write is logged once,
    /// with its reason.
    static std::shared_ptr<void> writeOnSettle(World& world, std::filesystem::path folder, double settle = 0.5);
    /// The same into the folder that `SLIVERINE_SCREEN_DIR` names; null when it names none.
    /// The program's application object starts this in the world it runs in.
    static std::shared_ptr<void> writeOnSettleFromEnvironment(World& world);
};

}  // namespace platform::sim
