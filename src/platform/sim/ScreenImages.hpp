#pragma once
// Pictures of the simulated screens: each display with its desktop, the menu bar with the
// program's status items, other applications' windows as titled frames where they are
// (minimized windows and those of hidden applications are not on screen), and the program's own
// windows and panels drawn by themselves, all in the window server's order.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/graphics/GraphicsContext.hpp"
#include "platform/sim/SimDisplay.hpp"

namespace platform::sim {

class World;

class ScreenImages {
public:
    /// Draws a display into a context whose user space is the display's points (y down); false
    /// for an unknown display.
    static bool drawDisplay(World& world, DisplayID display, GraphicsContext& g);
    /// Writes a display's picture as a PNG image.
    static bool renderDisplay(World& world, DisplayID display, const std::filesystem::path& path, double scale = 1);
    /// Writes every display as "display-<id>.png" into a folder (made when missing); false when
    /// any picture could not be written.
    static bool renderAll(World& world, const std::filesystem::path& folder);
    /// Writes every display into the folder each time the screen settles (nothing has changed for
    /// `settle` seconds since the last change), until the returned token is released.
    static std::shared_ptr<void> writeOnSettle(World& world, std::filesystem::path folder, double settle = 0.5);
    /// The same into the folder that `SLIVERINE_SCREEN_DIR` names; null when it names none.
    /// The program's application object starts this in the world it runs in.
    static std::shared_ptr<void> writeOnSettleFromEnvironment(World& world);
};

}  // namespace platform::sim
