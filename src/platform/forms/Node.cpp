/*
 * Builds the nodes of a view tree: each builder starts from a default Node, sets its kind and
 * moves its arguments into the fields that kind uses, leaving the rest at their defaults. The
 * result is returned by value, so the modifiers of Node can be chained on it and it can be passed
 * straight into a container's children. Bindings and actions are only stored here, neither read
 * nor run, and ranges and sizes are taken unchecked. The exception is geometryReader, which calls
 * its content function while building.
 */
#include "platform/forms/Node.hpp"

namespace platform::forms {

// Appends, so a second call adds another header node. The returned reference is to this same node:
// move it into a Node before the temporary ends.
Node&& Node::withHeader(std::string t) && {
    header.push_back(text(std::move(t)));
    return std::move(*this);
}

// Gives the text a footer look of its own; the overload that takes a Node keeps the look the
// caller chose.
Node&& Node::withFooter(std::string t) && {
    footer.push_back(text(std::move(t)).withStyle(TextStyle::callout).withInk(Ink::secondary()));
    return std::move(*this);
}

Node window(std::string title, Node content) {
    Node n;
    n.kind = Kind::window;
    n.title = std::move(title);
    n.children.push_back(std::move(content));
    return n;
}

Node text(std::string content) {
    Node n;
    n.kind = Kind::text;
    n.title = std::move(content);
    return n;
}

Node text(AttributedString content) {
    Node n;
    n.kind = Kind::text;
    // The plain string is kept as the title beside the attributed text, and must be taken before
    // `content` is moved away.
    n.title = content.string();
    n.attributed = std::move(content);
    return n;
}

Node label(std::string title, std::string symbol) {
    Node n;
    n.kind = Kind::label;
    n.title = std::move(title);
    n.symbol = std::move(symbol);
    return n;
}

Node vstack(std::vector<Node> children, double spacing, Alignment alignment) {
    Node n;
    n.kind = Kind::vstack;
    n.children = std::move(children);
    n.spacing = spacing;
    n.alignment = alignment;
    return n;
}

Node hstack(std::vector<Node> children, double spacing, Alignment alignment) {
    Node n;
    n.kind = Kind::hstack;
    n.children = std::move(children);
    n.spacing = spacing;
    n.alignment = alignment;
    return n;
}

Node zstack(std::vector<Node> children, Alignment alignment) {
    Node n;
    n.kind = Kind::zstack;
    n.children = std::move(children);
    n.alignment = alignment;
    return n;
}

Node spacer(double minLength) {
    Node n;
    n.kind = Kind::spacer;
    n.minLength = minLength;
    return n;
}

Node divider() {
    Node n;
    n.kind = Kind::divider;
    return n;
}

// Lets a condition yield a node where one is required: a stack without children that is also
// hidden.
Node none() {
    Node n;
    n.kind = Kind::vstack;
    n.hidden = true;
    return n;
}

Node form(std::vector<Node> sections) {
    Node n;
    n.kind = Kind::form;
    n.children = std::move(sections);
    // Replaces the default spacing of 8 between children.
    n.spacing = 20;
    return n;
}

Node section(std::vector<Node> rows) {
    Node n;
    n.kind = Kind::section;
    n.children = std::move(rows);
    return n;
}

Node labeledRow(std::string labelText, Node control) {
    Node n;
    n.kind = Kind::labeledRow;
    n.title = std::move(labelText);
    n.children.push_back(std::move(control));
    return n;
}

Node button(std::string title, std::function<void()> action) {
    Node n;
    n.kind = Kind::button;
    n.title = std::move(title);
    n.action = std::move(action);
    return n;
}

// Starts as an ordinary button, so the title stays in the node although its label is hidden. A
// later styled() replaces the borderless style.
Node symbolButton(std::string symbol, std::string title, std::function<void()> action) {
    Node n = button(std::move(title), std::move(action));
    n.symbol = std::move(symbol);
    n.labelHidden = true;
    n.buttonStyle = ButtonStyle::borderless;
    return n;
}

Node toggle(std::string title, Binding<bool> value) {
    Node n;
    n.kind = Kind::toggle;
    n.title = std::move(title);
    n.boolValue = std::move(value);
    return n;
}

// Shares `number`, `lower`, `upper` and `step` with the stepper, but sets no title. If `upper` is
// not above `lower`, the pointer code places the knob at the start of the track.
Node slider(Binding<double> value, double lower, double upper, double step, std::function<void(bool)> onEditingChanged) {
    Node n;
    n.kind = Kind::slider;
    n.number = std::move(value);
    n.lower = lower;
    n.upper = upper;
    n.step = step;
    n.onEditingChanged = std::move(onEditingChanged);
    return n;
}

Node stepper(std::string labelText, Binding<double> value, double lower, double upper, double step) {
    Node n;
    n.kind = Kind::stepper;
    n.title = std::move(labelText);
    n.number = std::move(value);
    n.lower = lower;
    n.upper = upper;
    n.step = step;
    return n;
}

Node textField(std::string title, Binding<std::string> value, std::string placeholder) {
    Node n;
    n.kind = Kind::textField;
    n.title = std::move(title);
    n.string = std::move(value);
    n.placeholder = std::move(placeholder);
    return n;
}

Node colorWell(std::string labelText, Binding<Color> value, bool supportsOpacity) {
    Node n;
    n.kind = Kind::colorWell;
    n.title = std::move(labelText);
    n.color = std::move(value);
    n.supportsOpacity = supportsOpacity;
    return n;
}

Node menuButton(std::string title, std::vector<Node> items) {
    Node n;
    n.kind = Kind::menuButton;
    n.title = std::move(title);
    // The items go into `menu`, not `children`, which stays empty.
    n.menu = std::move(items);
    return n;
}

Node image(Image img, std::optional<Size> size) {
    Node n;
    n.kind = Kind::image;
    // The size is read before the image is moved from on the next line.
    n.idealSize = size.value_or(img.size());
    n.image = std::move(img);
    return n;
}

Node symbolImage(std::string name, std::optional<Ink> ink, double pointSize) {
    Node n;
    n.kind = Kind::image;
    n.symbol = name;
    n.image = Image::symbol(name);
    n.ink = ink;
    // A square a fifth larger than the point size: 13 points give 15.6 by 15.6.
    n.idealSize = Size{pointSize * 1.2, pointSize * 1.2};
    return n;
}

Node canvas(Size ideal, Drawer draw) {
    Node n;
    n.kind = Kind::canvas;
    n.idealSize = ideal;
    n.draw = std::move(draw);
    return n;
}

Node geometryReader(Size nominal, std::function<Node(Size)> content) {
    Node n;
    n.kind = Kind::zstack;
    n.alignment = Alignment::leading;
    n.idealSize = nominal;
    // Called once now so that the tree has a child before any layout, and before the move below
    // empties `content`. The function must not be empty, and must bear being called again for
    // other sizes.
    n.children.push_back(content(nominal));
    n.sizedContent = std::move(content);
    return n;
}

Node grid(double minimumColumnWidth, double spacing, double rowSpacing, std::vector<Node> items) {
    Node n;
    n.kind = Kind::grid;
    n.gridMinimum = minimumColumnWidth;
    // `spacing` and the row spacing are separate fields, so the gap between rows can differ from
    // the other one.
    n.spacing = spacing;
    n.gridRowSpacing = rowSpacing;
    n.children = std::move(items);
    return n;
}

}  // namespace platform::forms
