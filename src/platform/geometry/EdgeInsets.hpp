#pragma once
// Distances inward from the four edges of a rectangle (a screen's safe area).

namespace platform {

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace platform
