#pragma once
// Layout and drawing of a declarative view tree. The tree is drawn in a y-down space; text and
// controls take their sizes from the same text metrics that every drawing backend uses.

#include <cstddef>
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
};

/// Lays the tree out in `bounds` and draws it (the context's look gives the colours).
void drawTree(GraphicsContext& g, const Node& root, const Rect& bounds, const FieldEditing& editing = {});

/// The items of a tab view's tab bar, one per tab, when the tab view is placed at `placed`.
std::vector<Rect> tabBarItems(const Node& tabView, const Rect& placed);

/// Where a node of the tree is drawn.
struct PlacedNode {
    const Node* node = nullptr;
    Rect rect;
    bool enabled = true;
};
/// Every node drawn when the tree is drawn in `bounds` (through `g`), in drawing order.
std::vector<PlacedNode> placements(GraphicsContext& g, const Node& root, const Rect& bounds);

}  // namespace platform::forms
