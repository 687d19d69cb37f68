#pragma once
// Layout and drawing of a declarative view tree. The tree is drawn in a y-down space; text and
// controls take their sizes from the same text metrics that every drawing backend uses.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/Node.hpp"
#include "platform/graphics/GraphicsContext.hpp"

namespace platform::forms {

/// The size the tree takes when offered a width.
Size layoutSize(const Node& root, double width);
/// The text field that has the keyboard while a tree is drawn: it shows a focus ring and its
/// selection, or its caret (byte offsets into its text).
struct FieldEditing {
    const Node* field = nullptr;
    std::size_t start = 0;
    std::size_t end = 0;
    /// Another control that has the keyboard: it shows a focus ring (a tab view around the tab
    /// at `focusedItem`).
    const Node* focused = nullptr;
    std::size_t focusedItem = 0;
};

/// Lays the tree out in `bounds` and draws it (the context's look gives the colours).
void drawTree(GraphicsContext& g, const Node& root, const Rect& bounds, const FieldEditing& editing = {});

/// The items of a tab view's tab bar, one per tab, when the tab view is placed at `placed`.
std::vector<Rect> tabBarItems(const Node& tabView, const Rect& placed);

/// The parts of a tree laid out in `bounds` that stay in view while the rest of it scrolls, as
/// heights from either edge of `bounds`: at the top, down to the bottom of a tab view's tab bar;
/// at the bottom, from a little above a node pinned to the bottom (`Node::pinnedBottom`). 0 for
/// none.
struct FixedBands {
    double top = 0;
    double bottom = 0;
    friend bool operator==(const FixedBands&, const FixedBands&) = default;
};
FixedBands fixedBands(GraphicsContext& g, const Node& root, const Rect& bounds);

/// A one-line text cut at its end with an ellipsis so that it takes at most `width` points in
/// `font`; the text itself when it fits.
std::string fittedText(const std::string& text, const Font& font, double width);

/// Where a node of the tree is drawn.
struct PlacedNode {
    const Node* node = nullptr;
    Rect rect;
    bool enabled = true;
    /// A control's own part without its title (the switch, the stepper's arrows, the slider's
    /// track, the pop-up's bezel); empty for other nodes.
    Rect part;
    /// The options of a segmented or inline-list picker and the tabs of a tab view where they
    /// are drawn, by their index among the choices.
    std::vector<std::pair<std::size_t, Rect>> items;
};
/// Every node drawn when the tree is drawn in `bounds` (through `g`), in drawing order.
std::vector<PlacedNode> placements(GraphicsContext& g, const Node& root, const Rect& bounds);

}  // namespace platform::forms
