#pragma once
// The declarative view tree of the settings window, the tutorial and the checklist. A view is a
// function that builds a Node tree from the current state; controls read and write that state
// through bindings. A FormHost rebuilds the tree, runs the life-cycle hooks, lets tests find and
// operate controls, and lays the tree out for drawing.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Binding.hpp"
#include "platform/forms/Ink.hpp"
#include "platform/graphics/Font.hpp"
#include "platform/graphics/GraphicsContext.hpp"
#include "platform/graphics/Image.hpp"

namespace platform::forms {

enum class Kind {
    window,       ///< a titled window around its content
    tabView,      ///< tabs, one child per tab, only the selected one shown
    form,         ///< a grouped form of sections
    section,      ///< rows with an optional header and footer
    text,         ///< a text
    label,        ///< a symbol and a text
    labeledRow,   ///< a label on the leading side and one control on the trailing side
    button,
    toggle,
    picker,
    slider,
    stepper,
    textField,
    colorWell,
    menuButton,   ///< a button that opens a menu of buttons
    image,
    canvas,       ///< a view drawn by code
    grid,         ///< adaptive columns
    vstack,
    hstack,
    zstack,
    spacer,
    divider,
};

enum class Alignment { leading, center, trailing, top, bottom };
enum class ButtonRole { normal, cancel, destructive };
enum class ButtonStyle { bordered, borderless, link, plain };
enum class ControlSize { regular, small };
enum class PickerStyle { menu, segmented, inlineList };
enum class KeyboardShortcut { none, defaultAction, cancelAction };

/// One choice of a picker, or a divider between choices.
template <class T>
struct Choice {
    std::string title;
    T value{};
    bool divider = false;
    std::string symbol;

    Choice() = default;
    Choice(std::string t, T v, std::string sym = {}) : title(std::move(t)), value(std::move(v)), symbol(std::move(sym)) {}
    static Choice separator() { Choice c; c.divider = true; return c; }
};

struct EdgeInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static EdgeInsets all(double v) { return {v, v, v, v}; }
    static EdgeInsets horizontal(double v) { return {0, v, 0, v}; }
    static EdgeInsets vertical(double v) { return {v, 0, v, 0}; }
    static EdgeInsets symmetric(double h, double v) { return {v, h, v, h}; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

struct FrameSpec {
    std::optional<double> width, height;
    std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
    /// Width over height: the view's height follows its width.
    std::optional<double> aspectRatio;
    Alignment alignment = Alignment::center;
};

/// Draws a view (or a layer behind or over it) into its rectangle.
using Drawer = std::function<void(GraphicsContext&, const Rect&)>;
/// Subscribes to a stream of events; the returned token unsubscribes when released.
using Subscribe = std::function<std::shared_ptr<void>(std::function<void()>)>;

struct Node;

struct AlertButton {
    std::string title;
    ButtonRole role = ButtonRole::normal;
    std::function<void()> action;
};

struct AlertSpec {
    std::function<bool()> isPresented;
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons;
    /// Runs after any button: the owner clears what presented the alert.
    std::function<void()> onDismiss;
};

struct SheetSpec {
    /// The identity of the presented sheet, none while no sheet shows; a new identity replaces
    /// the sheet.
    std::function<std::optional<std::string>()> presented;
    std::function<Node()> content;
    std::function<void()> onDismiss;
};

struct PickerData {
    std::vector<std::string> titles;
    std::vector<bool> dividers;
    std::vector<std::string> symbols;
    std::function<std::optional<std::size_t>()> selectedIndex;
    std::function<void(std::size_t)> selectIndex;
    PickerStyle style = PickerStyle::menu;
};

struct Hooks {
    std::vector<std::function<void()>> onAppear;
    std::vector<std::function<void()>> onDisappear;
    struct Change {
        std::function<std::string()> key;
        std::function<void()> action;
    };
    std::vector<Change> onChange;
    struct Timer {
        double interval = 1;
        std::function<void()> action;
    };
    std::vector<Timer> onTimer;
    struct Receive {
        Subscribe subscribe;
        std::function<void()> action;
    };
    std::vector<Receive> onReceive;
};

struct Node {
    Kind kind = Kind::vstack;
    /// Explicit identity among its siblings (rows of a list keyed by their value).
    std::string id;

    /// The text of a text or label, the title of a control, tab or window.
    std::string title;
    /// A whole attributed text (for texts made of runs); when set it is drawn instead of `title`.
    std::optional<AttributedString> attributed;
    std::string symbol;
    std::optional<Image> image;

    std::vector<Node> children;
    std::vector<Node> header;
    std::vector<Node> footer;

    // layout
    double spacing = 8;
    Alignment alignment = Alignment::center;
    double minLength = 0;  ///< spacers
    EdgeInsets padding;
    FrameSpec frame;
    /// Moves the view when it is drawn, without changing the layout.
    Point offset{};
    /// Order among the children of a stack: higher values are drawn later (on top).
    double zIndex = 0;
    double gridMinimum = 72;
    double gridRowSpacing = 8;

    // text
    std::optional<Font> font;
    std::optional<Ink> ink;
    int lineLimit = 0;
    Alignment textAlignment = Alignment::leading;
    bool selectable = false;
    double minimumScale = 1;

    // look and behaviour
    bool disabled = false;
    bool hidden = false;
    double opacity = 1;
    /// Clips the view's background and content to a rounded rectangle of this corner radius.
    std::optional<double> clipRadius;
    Drawer background;
    Drawer overlay;
    Drawer draw;  ///< canvas content
    /// A geometry reader's content, built from the size the container is laid out at; the
    /// container fills the width it is offered.
    std::function<Node(Size)> sizedContent;
    Size idealSize{};
    ButtonRole role = ButtonRole::normal;
    ButtonStyle buttonStyle = ButtonStyle::bordered;
    ControlSize controlSize = ControlSize::regular;
    KeyboardShortcut shortcut = KeyboardShortcut::none;
    bool labelHidden = false;
    /// Stays in view at the bottom of a form that scrolls, with everything below it (a row of
    /// buttons under a long content).
    bool pinnedBottom = false;

    // accessibility
    std::string help;
    std::string accessibilityLabel;
    std::string accessibilityValue;
    bool accessibilitySelected = false;
    bool accessibilityHidden = false;

    // behaviour and state
    std::function<void()> action;
    std::function<void()> onSubmit;
    std::function<void(bool)> onEditingChanged;
    std::optional<Binding<bool>> boolValue;
    std::optional<Binding<double>> number;
    std::optional<Binding<std::string>> string;
    std::optional<Binding<Color>> color;
    std::optional<PickerData> picker;
    double lower = 0, upper = 1, step = 0;
    std::string placeholder;
    bool supportsOpacity = false;
    std::vector<Node> menu;         ///< menu button items and context-menu items
    std::vector<Node> contextMenu;  ///< context menu of any view
    std::vector<SheetSpec> sheets;
    std::vector<AlertSpec> alerts;
    Hooks hooks;

    // ---- modifiers (chainable on temporaries) -----------------------------------------------
    Node&& withID(std::string v) && { id = std::move(v); return std::move(*this); }
    Node&& disabledIf(bool v) && { disabled = disabled || v; return std::move(*this); }
    Node&& hiddenIf(bool v) && { hidden = hidden || v; return std::move(*this); }
    Node&& withFont(Font f) && { font = f; return std::move(*this); }
    Node&& withStyle(TextStyle s) && { font = Font::of(s); return std::move(*this); }
    Node&& weight(FontWeight w) && { font = font.value_or(Font::system()).withWeight(w); return std::move(*this); }
    Node&& monospacedDigits() && { font = font.value_or(Font::system()).withMonospacedDigits(); return std::move(*this); }
    Node&& withInk(Ink i) && { ink = i; return std::move(*this); }
    Node&& lines(int n) && { lineLimit = n; return std::move(*this); }
    Node&& aligned(Alignment a) && { textAlignment = a; return std::move(*this); }
    Node&& padded(EdgeInsets e) && { padding = e; return std::move(*this); }
    Node&& padded(double v) && { padding = EdgeInsets::all(v); return std::move(*this); }
    Node&& sized(std::optional<double> w, std::optional<double> h) && { frame.width = w; frame.height = h; return std::move(*this); }
    Node&& minWidth(double w) && { frame.minWidth = w; return std::move(*this); }
    Node&& maxWidth(double w) && { frame.maxWidth = w; return std::move(*this); }
    Node&& fillWidth(Alignment a = Alignment::leading) && {
        frame.maxWidth = std::numeric_limits<double>::infinity();
        frame.alignment = a;
        return std::move(*this);
    }
    Node&& withOpacity(double o) && { opacity = o; return std::move(*this); }
    Node&& aspectFit(double widthOverHeight) && { frame.aspectRatio = widthOverHeight; return std::move(*this); }
    Node&& offsetBy(double x, double y) && { offset = Point{x, y}; return std::move(*this); }
    Node&& layer(double z) && { zIndex = z; return std::move(*this); }
    /// A one-line text that does not fit shrinks down to this share of its size before it truncates.
    Node&& shrinksTo(double scale) && { minimumScale = scale; return std::move(*this); }
    Node&& clipped(double cornerRadius) && { clipRadius = cornerRadius; return std::move(*this); }
    Node&& behind(Drawer d) && { background = std::move(d); return std::move(*this); }
    Node&& over(Drawer d) && { overlay = std::move(d); return std::move(*this); }
    Node&& withRole(ButtonRole r) && { role = r; return std::move(*this); }
    Node&& styled(ButtonStyle s) && { buttonStyle = s; return std::move(*this); }
    Node&& small() && { controlSize = ControlSize::small; return std::move(*this); }
    Node&& shortcutKey(KeyboardShortcut k) && { shortcut = k; return std::move(*this); }
    Node&& withHelp(std::string t) && { help = std::move(t); return std::move(*this); }
    Node&& labelled(std::string t) && { accessibilityLabel = std::move(t); return std::move(*this); }
    Node&& valued(std::string t) && { accessibilityValue = std::move(t); return std::move(*this); }
    Node&& selectedIf(bool v) && { accessibilitySelected = v; return std::move(*this); }
    Node&& hiddenFromAccessibility() && { accessibilityHidden = true; return std::move(*this); }
    Node&& withLabelHidden() && { labelHidden = true; return std::move(*this); }
    Node&& pinnedToBottom() && { pinnedBottom = true; return std::move(*this); }
    Node&& withHeader(Node n) && { header.push_back(std::move(n)); return std::move(*this); }
    Node&& withHeader(std::string text) &&;
    Node&& withFooter(Node n) && { footer.push_back(std::move(n)); return std::move(*this); }
    Node&& withFooter(std::string text) &&;
    Node&& withContextMenu(std::vector<Node> items) && { contextMenu = std::move(items); return std::move(*this); }
    Node&& submit(std::function<void()> f) && { onSubmit = std::move(f); return std::move(*this); }
    Node&& withSheet(SheetSpec s) && { sheets.push_back(std::move(s)); return std::move(*this); }
    Node&& withAlert(AlertSpec a) && { alerts.push_back(std::move(a)); return std::move(*this); }
    Node&& onAppear(std::function<void()> f) && { hooks.onAppear.push_back(std::move(f)); return std::move(*this); }
    Node&& onDisappear(std::function<void()> f) && { hooks.onDisappear.push_back(std::move(f)); return std::move(*this); }
    /// Runs `f` after a rebuild in which the text that `key` gives differs from the last one (not
    /// when the view first appears).
    Node&& onChange(std::function<std::string()> key, std::function<void()> f) && {
        hooks.onChange.push_back({std::move(key), std::move(f)});
        return std::move(*this);
    }
    /// Runs `f` every `interval` seconds on the main queue while the view is shown.
    Node&& onTimer(double interval, std::function<void()> f) && {
        hooks.onTimer.push_back({interval, std::move(f)});
        return std::move(*this);
    }
    /// Runs `f` for every event of a stream (a notification, a publisher) while the view is shown.
    Node&& onReceive(Subscribe subscribe, std::function<void()> f) && {
        hooks.onReceive.push_back({std::move(subscribe), std::move(f)});
        return std::move(*this);
    }
};

// ---- builders -------------------------------------------------------------------------------

Node window(std::string title, Node content);
Node text(std::string content);
Node text(AttributedString content);
/// A text with a leading symbol.
Node label(std::string title, std::string symbol);
Node vstack(std::vector<Node> children, double spacing = 8, Alignment alignment = Alignment::center);
Node hstack(std::vector<Node> children, double spacing = 8, Alignment alignment = Alignment::center);
Node zstack(std::vector<Node> children, Alignment alignment = Alignment::center);
Node spacer(double minLength = 0);
Node divider();
/// An empty view (a condition that is not met).
Node none();
Node form(std::vector<Node> sections);
Node section(std::vector<Node> rows);
Node labeledRow(std::string label, Node control);
Node button(std::string title, std::function<void()> action);
/// A button that shows only a symbol; its title is its accessibility label.
Node symbolButton(std::string symbol, std::string title, std::function<void()> action);
Node toggle(std::string title, Binding<bool> value);
Node slider(Binding<double> value, double lower, double upper, double step = 0,
            std::function<void(bool)> onEditingChanged = {});
Node stepper(std::string label, Binding<double> value, double lower, double upper, double step = 1);
Node textField(std::string title, Binding<std::string> value, std::string placeholder = {});
Node colorWell(std::string label, Binding<Color> value, bool supportsOpacity = false);
Node menuButton(std::string title, std::vector<Node> items);
Node image(Image img, std::optional<Size> size = std::nullopt);
/// A symbol image; absent names draw nothing.
Node symbolImage(std::string name, std::optional<Ink> ink = std::nullopt, double pointSize = 13);
Node canvas(Size ideal, Drawer draw);
/// A container whose content is built from the size it is laid out at (its aspect ratio or the
/// content's height gives its height). The host finds and reads the content built at `nominal`.
Node geometryReader(Size nominal, std::function<Node(Size)> content);
Node grid(double minimumColumnWidth, double spacing, double rowSpacing, std::vector<Node> items);

template <class T>
Node picker(std::string title, Binding<T> value, std::vector<Choice<T>> choices, PickerStyle style = PickerStyle::menu) {
    Node n;
    n.kind = Kind::picker;
    n.title = std::move(title);
    PickerData data;
    data.style = style;
    auto values = std::make_shared<std::vector<T>>();
    for (auto& c : choices) {
        data.titles.push_back(c.title);
        data.dividers.push_back(c.divider);
        data.symbols.push_back(c.symbol);
        values->push_back(c.value);
    }
    auto dividers = data.dividers;
    data.selectedIndex = [value, values, dividers]() -> std::optional<std::size_t> {
        const T current = value.get();
        for (std::size_t i = 0; i < values->size(); ++i) {
            if (!dividers[i] && (*values)[i] == current) return i;
        }
        return std::nullopt;
    };
    data.selectIndex = [value, values, dividers](std::size_t i) {
        if (i < values->size() && !dividers[i]) value.set((*values)[i]);
    };
    n.picker = std::move(data);
    return n;
}

template <class T>
struct Tab {
    std::string title;
    std::string symbol;
    T value{};
    Node content;
};

template <class T>
Node tabView(Binding<T> selection, std::vector<Tab<T>> tabs) {
    Node n;
    n.kind = Kind::tabView;
    PickerData data;
    auto values = std::make_shared<std::vector<T>>();
    for (auto& t : tabs) {
        data.titles.push_back(t.title);
        data.dividers.push_back(false);
        data.symbols.push_back(t.symbol);
        values->push_back(t.value);
        Node child = std::move(t.content);
        n.children.push_back(std::move(child));
    }
    data.selectedIndex = [selection, values]() -> std::optional<std::size_t> {
        const T current = selection.get();
        for (std::size_t i = 0; i < values->size(); ++i) {
            if ((*values)[i] == current) return i;
        }
        return std::nullopt;
    };
    data.selectIndex = [selection, values](std::size_t i) {
        if (i < values->size()) selection.set((*values)[i]);
    };
    n.picker = std::move(data);
    return n;
}

}  // namespace platform::forms
