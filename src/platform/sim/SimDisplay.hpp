#pragma once
// A display of the simulated desktop and its Spaces, as a scene or a test describes it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/Geometry.hpp"

namespace platform::sim {

using DisplayID = std::uint32_t;
using SpaceID = std::int64_t;

/// One Space of a display. A full-screen Space holds one window in full screen.
struct SpaceSpec {
    SpaceID id = 0;
    bool fullScreen = false;
    friend bool operator==(const SpaceSpec&, const SpaceSpec&) = default;
};

/// How a screen's device description carries its display number.
enum class ScreenNumberForm {
    number,   ///< "NSScreenNumber" is the display id as a number (the normal case)
    missing,  ///< the entry is absent
    text,     ///< the entry is a text, not a number
};

struct DisplaySpec {
    /// The display id; a fresh one when absent.
    std::optional<DisplayID> id;
    /// The display's UUID in canonical upper-case form; a fresh one when absent.
    std::optional<std::string> uuid;
    /// False for a display the window server gives no UUID for.
    bool hasUUID = true;
    std::string name = "Display";
    /// Global top-left-origin coordinates; the primary display's origin is (0, 0).
    Rect frame;
    /// The usable area (without menu bar and dock); the frame less a 25-point menu bar when absent.
    std::optional<Rect> visibleFrame;
    /// Its Spaces in order; one fresh ordinary Space when empty.
    std::vector<SpaceSpec> spaces;
    /// The Space it shows; the first one when absent.
    std::optional<SpaceID> currentSpace;
    /// The "Display Identifier" of its entry in the managed-Spaces answer; the UUID when absent
    /// (some single-display systems answer "Main").
    std::optional<std::string> spacesIdentifier;
    ScreenNumberForm screenNumber = ScreenNumberForm::number;
    friend bool operator==(const DisplaySpec&, const DisplaySpec&) = default;
};

/// A display as the world holds it now.
struct DisplayState {
    DisplayID id = 0;
    std::optional<std::string> uuid;
    std::string name;
    Rect frame;
    Rect visibleFrame;
    std::vector<SpaceSpec> spaces;
    SpaceID currentSpace = 0;
    std::optional<std::string> spacesIdentifier;
    ScreenNumberForm screenNumber = ScreenNumberForm::number;
    friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

}  // namespace platform::sim
