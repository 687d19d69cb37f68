#pragma once
// What a FormHost keeps between rebuilds, shared by the files that implement it: the elements of
// the shown tree, the life-cycle hooks and their timers and streams, the sheets, and which control
// has the keyboard or the pointer. Only the forms engine includes this header.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/FormHost.hpp"
#include "platform/forms/FormLayout.hpp"
#include "platform/runtime/Runtime.hpp"

namespace platform::forms {

/// One node of the shown tree (its sheets' trees included) with its path, whether it is enabled
/// (its own flag and its ancestors') and the label of the row that holds it.
struct ShownElement {
    const Node* node = nullptr;
    std::string path;
    bool enabled = true;
    std::string rowLabel;
};

inline bool isControlKind(Kind k) {
    switch (k) {
        case Kind::button:
        case Kind::toggle:
        case Kind::picker:
        case Kind::slider:
        case Kind::stepper:
        case Kind::textField:
        case Kind::colorWell:
        case Kind::menuButton:
        case Kind::tabView: return true;
        default: return false;
    }
}

inline std::string effectiveLabel(const ShownElement& e) {
    if (!e.node->accessibilityLabel.empty()) return e.node->accessibilityLabel;
    if (!e.node->title.empty()) return e.node->title;
    return e.rowLabel;
}

// Where a sheet is drawn over a view laid out in `bounds`: centred near the top.
inline Rect sheetFrame(const Node& content, const Rect& bounds) {
    const Size size = layoutSize(content, std::min(bounds.width(), 480.0));
    return Rect(bounds.midX() - size.width / 2, bounds.minY() + 28, size.width, size.height);
}

struct FormHost::Impl : std::enable_shared_from_this<FormHost::Impl> {
    struct SheetInstance {
        std::string key;
        Node content;
        std::function<void()> onDismiss;
        /// A presented alert, shown as the frontmost sheet.
        bool alert = false;
    };

    std::function<Node()> body;
    SystemLook look;
    bool visible = false;
    Node root;
    std::deque<SheetInstance> sheets;
    std::vector<ShownElement> elements;
    std::map<std::string, Hooks> hooks;
    std::map<std::string, std::string> changeKeys;
    std::map<std::string, TimerRef> timers;
    std::map<std::string, std::shared_ptr<void>> subscriptions;
    std::map<std::string, bool> dragging;
    bool updating = false;
    bool again = false;
    bool pending = false;
    std::function<void()> onUpdate;
    /// The text field that has the keyboard, by its path, and its selection.
    std::optional<std::string> editing;
    TextSelection selection;
    /// Another control that has the keyboard (reached by Tab), by its path; on a tab view, the
    /// tab under its ring.
    std::optional<std::string> keyFocus;
    std::size_t tabFocus = 0;
    /// The slider whose knob the pointer holds, by its path, and where on the knob it took it
    /// (the pointer's distance from the knob's centre).
    std::optional<std::string> tracking;
    double grab = 0;
    std::function<void(const PopUpRequest&)> popUpHandler;
    /// Counts the rebuilds of the tree; the fixed bands last worked out, for the rebuild and the
    /// bounds they were worked out at.
    std::uint64_t rebuilds = 0;
    struct {
        std::uint64_t rebuild = 0;
        Rect bounds;
        FixedBands bands;
    } fixedBandsMemo;

    ~Impl();

    // ---- the tree and its life cycle (FormHost.cpp)
    void collect(const Node& n, const std::string& path, bool enabled, const std::string& rowLabel, std::map<std::string, Hooks>& found);
    void rebuild(std::map<std::string, Hooks>& found);
    // Shows the presented alert, if any, as the frontmost sheet.
    void presentAlert(std::map<std::string, Hooks>& found);
    void startStreams(const std::string& path, const Hooks& h);
    void stopStreams(const std::string& path);
    void fire(const std::string& path, std::size_t i, bool timer);
    void update();

    // ---- finding what is shown and where (FormFinding.cpp)
    static bool isEditable(const ShownElement& e) { return e.node->kind == Kind::textField && e.enabled && e.node->string; }

    struct Hit {
        const ShownElement* element = nullptr;
        PlacedNode placed;
    };
    // The innermost shown node of `tree`, laid out in `area`, drawn at a point that `takes`
    // (by default a control).
    Hit hitTest(const Node& tree, const Rect& area, Point point, bool (*takes)(const Node&) = nullptr) const;

    // The tree that takes clicks and where it is laid out: the frontmost sheet, else the view.
    std::pair<const Node*, Rect> frontTree(const Rect& bounds) const;

    // Where the element at `path` is drawn, searched in the view and its sheets.
    std::optional<PlacedNode> placementOf(const std::string& path, const Rect& bounds) const;

    // The control other than a text field that has the keyboard, while it is shown, enabled
    // and not covered by a sheet.
    const ShownElement* focusedElement() const;

    // The field that has the keyboard, while it is shown, enabled and not covered by a sheet.
    const ShownElement* editedField() const;

    // ---- the edited text (FormTextEditing.cpp)
    // The selection within `text`, on character boundaries.
    TextSelection clamped(const std::string& text) const;

    // Gives the field at `path` the keyboard with the given selection.
    void beginEditing(const std::string& path, TextSelection sel);

    // Stores a new text through the edited field's binding, the caret at `caret`, and rebuilds.
    void store(const ShownElement& field, std::string text, std::size_t caret);

    const ShownElement* find(const std::string& name, int occurrence, const std::optional<std::string>& path) const;

    const AlertSpec* presentedAlert() const;
    // The alert shown as the frontmost sheet, if any.
    const SheetInstance* alertSheet() const { return !sheets.empty() && sheets.back().alert ? &sheets.back() : nullptr; }

    // The elements of the frontmost sheet, or of the view when no sheet shows.
    std::vector<const ShownElement*> frontElements() const;
};

struct Control::Impl {
    std::weak_ptr<FormHost::Impl> host;
    std::string name;
    int occurrence = 0;
    std::optional<std::string> path;

    const ShownElement* resolve() const {
        auto h = host.lock();
        if (!h) return nullptr;
        return h->find(name, occurrence, path);
    }
    // Runs an operation on an enabled control and rebuilds the view after it.
    template <class F>
    bool operate(F&& f) const {
        auto h = host.lock();
        if (!h) return false;
        const ShownElement* e = h->find(name, occurrence, path);
        if (!e || !e->enabled) return false;
        const Node node = *e->node;  // the tree is rebuilt by the operation
        const std::string p = e->path;
        const bool done = f(node, *h, p);
        h->update();
        return done;
    }
};

}  // namespace platform::forms
