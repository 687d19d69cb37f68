#pragma once
// The desktop's colour panel: one per program, a small titled panel of colour swatches and a hex
// field. A colour well opens it with its colour; clicking a swatch, or typing a colour as
// "#rrggbb" in the field and pressing Return, hands the colour to the well that opened it last.
// Escape or its close button puts it away.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Color.hpp"

namespace platform {

class Window;

class ColorPanel {
public:
    /// The panel of the current world, made on first use.
    static ColorPanel& shared();
    ~ColorPanel();

    /// Shows the panel in front with `current` as its colour; what is chosen from now on goes to
    /// `onChoose`.
    void show(const Color& current, std::function<void(const Color&)> onChoose);
    void close();
    bool isVisible() const;
    /// The colour shown: the last one chosen, or the one the panel was opened with.
    Color color() const;
    std::shared_ptr<Window> window() const;

    /// The swatches, by name, in the order they are shown.
    static const std::vector<std::pair<std::string, Color>>& swatches();

    struct State;

private:
    ColorPanel();
    std::shared_ptr<State> state_;
};

}  // namespace platform
