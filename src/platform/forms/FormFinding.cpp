// Finding what a form host shows: controls by title, label or path, their places where the view
// is laid out, the shown texts, the tab view and the sheets.

#include "platform/forms/FormHostImpl.hpp"

#include "platform/graphics/RecordingContext.hpp"

namespace platform::forms {

// Answers questions about the tree from the flat list of elements that a rebuild collects, and
// runs a layout only when a rectangle is needed. Elements point at nodes of the current tree, so
// those pointers last until the next rebuild, while paths and names can be looked up again.
// Geometry queries place nodes under the host's look and match them to elements by node address.
// The last sheet is the one in front, and both the front tree and the front elements follow from
// it. Selecting a tab writes through the picker and then rebuilds.
FormHost::Impl::Hit FormHost::Impl::hitTest(const Node& tree, const Rect& area, Point point, bool (*takes)(const Node&)) const {
    RecordingContext g;
    g.setLook(look);
    Hit hit;
    for (auto& placed : placements(g, tree, area)) {
        if (!(takes ? takes(*placed.node) : isControlKind(placed.node->kind)) || !placed.rect.contains(point)) continue;
        // Only the host's own tree counts (not content built while drawing).
        for (const auto& e : elements) {
            if (e.node == placed.node) hit = Hit{&e, std::move(placed)};
        }
    }
    return hit;
}

std::pair<const Node*, Rect> FormHost::Impl::frontTree(const Rect& bounds) const {
    if (sheets.empty()) return {&root, bounds};
    return {&sheets.back().content, sheetFrame(sheets.back().content, bounds)};
}

std::optional<PlacedNode> FormHost::Impl::placementOf(const std::string& path, const Rect& bounds) const {
    // With a path given, `find` ignores the name and the occurrence.
    const ShownElement* e = find("", 0, path);
    if (!e) return std::nullopt;
    RecordingContext g;
    g.setLook(look);
    auto search = [&](const Node& tree, const Rect& area) -> std::optional<PlacedNode> {
        for (auto& placed : placements(g, tree, area)) {
            if (placed.node == e->node) return std::move(placed);
        }
        return std::nullopt;
    };
    // An element does not record which tree holds it, so the view is searched first and then each
    // sheet within its own frame.
    if (auto p = search(root, bounds)) return p;
    for (const auto& s : sheets) {
        if (auto p = search(s.content, sheetFrame(s.content, bounds))) return p;
    }
    return std::nullopt;
}

const ShownElement* FormHost::Impl::focusedElement() const {
    if (!keyFocus) return nullptr;
    // Only front elements are searched, so a focus path covered by a sheet yields null, and
    // `update` then drops that focus.
    for (const ShownElement* e : frontElements()) {
        if (e->path == *keyFocus) return e->enabled ? e : nullptr;
    }
    return nullptr;
}

const ShownElement* FormHost::Impl::editedField() const {
    if (!editing) return nullptr;
    for (const ShownElement* e : frontElements()) {
        if (e->path == *editing) return isEditable(*e) ? e : nullptr;
    }
    return nullptr;
}

// The result points into `elements` and must not be kept across a rebuild. With two matches for
// "Delete" and occurrence 1, the first raises `seen` from 0 to 1 and the second is returned.
const ShownElement* FormHost::Impl::find(const std::string& name, int occurrence, const std::optional<std::string>& path) const {
    int seen = 0;
    for (const auto& e : elements) {
        if (path) {
            if (e.path == *path) return &e;
            continue;
        }
        // A plain text is no candidate for its title alone; it needs an accessibility label or a
        // context menu to be found by name.
        const bool candidate = isControlKind(e.node->kind) || !e.node->accessibilityLabel.empty() || !e.node->contextMenu.empty();
        if (!candidate) continue;
        if (e.node->title == name || effectiveLabel(e) == name) {
            if (seen == occurrence) return &e;
            ++seen;
        }
    }
    return nullptr;
}

const AlertSpec* FormHost::Impl::presentedAlert() const {
    // Walked backwards because sheets are collected after the view: when both present an alert,
    // the one from the sheet wins.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        for (const auto& a : it->node->alerts) {
            if (a.isPresented && a.isPresented()) return &a;
        }
    }
    return nullptr;
}

std::vector<const ShownElement*> FormHost::Impl::frontElements() const {
    std::vector<const ShownElement*> out;
    // A nested sheet's key extends the path of the node presenting it, so the parent's own
    // elements lack the longer prefix and are left out.
    const std::string prefix = sheets.empty() ? std::string() : sheets.back().key;
    for (const auto& e : elements) {
        if (prefix.empty()) {
            if (e.path.find("/sheet") == std::string::npos) out.push_back(&e);
        } else if (e.path.rfind(prefix, 0) == 0) {
            out.push_back(&e);
        }
    }
    return out;
}

std::optional<Control> FormHost::control(const std::string& name, int occurrence) const {
    if (!impl_->find(name, occurrence, std::nullopt)) return std::nullopt;
    Control c;
    c.impl_ = std::make_shared<Control::Impl>();
    // The control keeps what is needed to search again, not the element just found, which the next
    // rebuild discards.
    c.impl_->host = impl_;
    c.impl_->name = name;
    c.impl_->occurrence = occurrence;
    return c;
}

Control FormHost::controlWithPath(const std::string& path) const {
    Control c;
    c.impl_ = std::make_shared<Control::Impl>();
    c.impl_->host = impl_;
    c.impl_->path = path;
    return c;
}

std::optional<Rect> FormHost::frameOf(const Control& control, const Rect& bounds) const {
    // A control of another host is refused, since its path could also exist here and give the
    // frame of an unrelated control.
    const ShownElement* e = control.impl_ && control.impl_->host.lock() == impl_ ? control.impl_->resolve() : nullptr;
    if (!e) return std::nullopt;
    auto placed = impl_->placementOf(e->path, bounds);
    if (!placed) return std::nullopt;
    return placed->rect;
}

std::vector<Control> FormHost::frontControls() const {
    std::vector<Control> out;
    for (const ShownElement* e : impl_->frontElements()) {
        if (isControlKind(e->node->kind)) out.push_back(controlWithPath(e->path));
    }
    return out;
}

std::vector<Control> FormHost::controls(std::optional<Kind> kind) const {
    std::vector<Control> out;
    for (const auto& e : impl_->elements) {
        if (!isControlKind(e.node->kind)) continue;
        if (kind && e.node->kind != *kind) continue;
        out.push_back(controlWithPath(e.path));
    }
    return out;
}

std::vector<std::string> FormHost::texts() const {
    std::vector<std::string> out;
    for (const auto& e : impl_->elements) {
        if (e.node->kind == Kind::text || e.node->kind == Kind::label) out.push_back(e.node->title);
        else if (e.node->kind == Kind::labeledRow && !e.node->title.empty()) out.push_back(e.node->title);
    }
    return out;
}

bool FormHost::hasText(const std::string& t) const {
    for (const auto& s : texts()) {
        if (s == t) return true;
    }
    return false;
}

namespace {
// Parents are collected before their children, so an outer tab view is found before one nested in
// its page.
const Node* firstTabView(const std::vector<ShownElement>& elements) {
    for (const auto& e : elements) {
        if (e.node->kind == Kind::tabView) return e.node;
    }
    return nullptr;
}
}  // namespace

std::vector<std::string> FormHost::tabs() const {
    const Node* t = firstTabView(impl_->elements);
    return t && t->picker ? t->picker->titles : std::vector<std::string>{};
}

std::optional<std::string> FormHost::selectedTab() const {
    const Node* t = firstTabView(impl_->elements);
    if (!t || !t->picker) return std::nullopt;
    auto i = t->picker->selectedIndex();
    // A selection beyond the titles counts as no selection.
    if (!i || *i >= t->picker->titles.size()) return std::nullopt;
    return t->picker->titles[*i];
}

bool FormHost::selectTab(const std::string& title) {
    const Node* t = firstTabView(impl_->elements);
    if (!t || !t->picker) return false;
    for (std::size_t i = 0; i < t->picker->titles.size(); ++i) {
        if (t->picker->titles[i] == title) {
            // Called through a copy, because selecting may lead to a rebuild that replaces the
            // node the function came from. After `update` the node pointer `t` is stale, hence the
            // immediate return.
            auto select = t->picker->selectIndex;
            select(i);
            impl_->update();
            return true;
        }
    }
    return false;
}

FixedBands FormHost::fixedBands(const Rect& bounds) const {
    // Asked for at every point a scrolled view converts: worked out once per rebuild and bounds.
    auto& memo = impl_->fixedBandsMemo;
    if (memo.rebuild == impl_->rebuilds && memo.bounds == bounds) return memo.bands;
    RecordingContext g;
    g.setLook(impl_->look);
    memo = {impl_->rebuilds, bounds, forms::fixedBands(g, impl_->root, bounds)};
    return memo.bands;
}

std::optional<Rect> FormHost::alertFrame(const Rect& bounds) const {
    const auto* alert = impl_->alertSheet();
    if (!alert) return std::nullopt;
    return sheetFrame(alert->content, bounds);
}

std::vector<std::string> FormHost::sheets() const {
    std::vector<std::string> out;
    for (const auto& s : impl_->sheets) {
        // A key ends in a colon and the sheet's identity: "/0form/sheet1:edit" gives "edit", and
        // the alert's key gives "alert".
        const auto colon = s.key.rfind(':');
        out.push_back(colon == std::string::npos ? s.key : s.key.substr(colon + 1));
    }
    return out;
}

}  // namespace platform::forms
