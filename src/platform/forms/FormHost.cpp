// A form host's life cycle: rebuilding the tree from the current state, running the hooks that
// appear, disappear and change call for with their timers and streams, and drawing the tree.

#include "platform/forms/FormHostImpl.hpp"

#include <cmath>
#include <cstdio>

#include "platform/foundation/Localization.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/runtime/Engine.hpp"

namespace platform::forms {

namespace {
// Turns state into a tree and the differences between two trees into hook calls. An update calls
// the body, flattens the shown nodes into elements with paths, adds sheets and an alert, and
// compares the hooks found with those of the previous round by path. Timers, subscriptions and
// change keys are stored under the same path with a suffix, so a path that goes away takes them
// along. Hook actions may change state, so rounds repeat until one is quiet or the limit is
// reached. Streams come back through `fire`, which updates again. Drawing uses the last tree
// built.
const char* kindName(Kind k) {
    switch (k) {
        case Kind::window: return "window";
        case Kind::tabView: return "tabs";
        case Kind::form: return "form";
        case Kind::section: return "section";
        case Kind::text: return "text";
        case Kind::label: return "label";
        case Kind::labeledRow: return "row";
        case Kind::button: return "button";
        case Kind::toggle: return "toggle";
        case Kind::picker: return "picker";
        case Kind::slider: return "slider";
        case Kind::stepper: return "stepper";
        case Kind::textField: return "field";
        case Kind::colorWell: return "well";
        case Kind::menuButton: return "menu";
        case Kind::image: return "image";
        case Kind::canvas: return "canvas";
        case Kind::grid: return "grid";
        case Kind::vstack: return "v";
        case Kind::hstack: return "h";
        case Kind::zstack: return "z";
        case Kind::spacer: return "spacer";
        case Kind::divider: return "divider";
    }
    return "node";
}

// Only nodes for which this holds enter the hook map, so the others never count as appearing or
// disappearing.
bool hasHooks(const Hooks& h) {
    return !h.onAppear.empty() || !h.onDisappear.empty() || !h.onChange.empty() || !h.onTimer.empty() || !h.onReceive.empty();
}

// Where a presented alert's tree hangs among the sheets' keys.
constexpr const char* kAlertKey = "/sheet-alert:alert";
constexpr double kAlertWidth = 380;

// The tree of a presented alert: its title, its message, and its buttons from the right (the
// first one, the default, rightmost). Every button runs its action, then the alert's dismissal;
// one without buttons shows "OK".
Node alertContent(const AlertSpec& a) {
    std::vector<AlertButton> buttons = a.buttons;
    if (buttons.empty()) buttons.push_back({localized("OK"), ButtonRole::cancel, {}});
    // The default is the first button without the cancel role, or button 0 when all have it. A
    // lone "OK" of cancel role therefore gets the default shortcut, not the cancel one.
    std::size_t defaultButton = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].role != ButtonRole::cancel) {
            defaultButton = i;
            break;
        }
    }
    // The leading spacer pushes the buttons to the right edge.
    std::vector<Node> row{spacer()};
    // Counts down without wrapping below zero: Delete, Cancel is added as Cancel, then Delete,
    // which puts Delete rightmost.
    for (std::size_t i = buttons.size(); i-- > 0;) {
        const AlertButton& b = buttons[i];
        // Both functions are captured by value, because the alert's spec belongs to a tree that
        // the action may cause to be replaced.
        Node n = button(b.title, [action = b.action, dismiss = a.onDismiss] {
            if (action) action();
            if (dismiss) dismiss();
        });
        n.role = b.role;
        if (i == defaultButton) n.shortcut = KeyboardShortcut::defaultAction;
        else if (b.role == ButtonRole::cancel) n.shortcut = KeyboardShortcut::cancelAction;
        row.push_back(std::move(n));
    }
    std::vector<Node> parts{text(a.title).weight(FontWeight::bold).fillWidth()};
    if (!a.message.empty()) parts.push_back(text(a.message).withStyle(TextStyle::callout).fillWidth());
    parts.push_back(hstack(std::move(row)));
    Node content = vstack(std::move(parts), 12, Alignment::leading).padded(20);
    content.frame.width = kAlertWidth;
    return content;
}
}  // namespace

FormHost::Impl::~Impl() {
    for (auto& [k, t] : timers) {
        if (t) t->invalidate();
    }
}

void FormHost::Impl::collect(const Node& n, const std::string& path, bool enabled, const std::string& rowLabel, std::map<std::string, Hooks>& found) {
    // A hidden node drops its whole subtree: its hooks count as gone and its sheets are not
    // presented.
    if (n.hidden) return;
    const bool en = enabled && !n.disabled;
    // The address of the node is stored, so the tree must already be in its final place when it is
    // walked.
    elements.push_back({&n, path, en, rowLabel});
    // Siblings need distinct ids: if two nodes share a path, the later one's hooks replace the
    // earlier one's.
    if (hasHooks(n.hooks)) found[path] = n.hooks;
    for (std::size_t i = 0; i < n.sheets.size(); ++i) {
        const auto& spec = n.sheets[i];
        auto id = spec.presented ? spec.presented() : std::nullopt;
        if (!id) continue;
        SheetInstance s;
        // The index keeps two sheets of one node apart. A changed identity makes a new path, so
        // the old content disappears and the new content appears.
        s.key = path + "/sheet" + std::to_string(i) + ":" + *id;
        s.content = spec.content ? spec.content() : Node{};
        s.onDismiss = spec.onDismiss;
        sheets.push_back(std::move(s));
    }
    auto childPath = [&](const Node& c, std::size_t i, const char* prefix) {
        // A third child that is a button becomes "2button", or "#save" with the id "save". Without
        // an id, inserting a sibling before it shifts the path and makes it disappear and appear
        // again; an id keeps its hooks and streams running.
        return path + "/" + prefix + (c.id.empty() ? std::to_string(i) + kindName(c.kind) : "#" + c.id);
    };
    switch (n.kind) {
        case Kind::tabView: {
            auto idx = n.picker && n.picker->selectedIndex ? n.picker->selectedIndex() : std::nullopt;
            // Only the selected page is walked, so switching tabs makes the old page's views
            // disappear. An index out of range shows no page.
            if (idx && *idx < n.children.size()) collect(n.children[*idx], childPath(n.children[*idx], *idx, "tab"), en, "", found);
            break;
        }
        case Kind::labeledRow:
            // The row's title is handed to its direct children only; deeper levels receive an
            // empty label.
            for (std::size_t i = 0; i < n.children.size(); ++i) collect(n.children[i], childPath(n.children[i], i, ""), en, n.title, found);
            break;
        default:
            for (std::size_t i = 0; i < n.header.size(); ++i) collect(n.header[i], childPath(n.header[i], i, "h"), en, "", found);
            for (std::size_t i = 0; i < n.children.size(); ++i) collect(n.children[i], childPath(n.children[i], i, ""), en, "", found);
            for (std::size_t i = 0; i < n.footer.size(); ++i) collect(n.footer[i], childPath(n.footer[i], i, "f"), en, "", found);
            break;
    }
}

void FormHost::Impl::rebuild(std::map<std::string, Hooks>& found) {
    ++rebuilds;
    // Cleared before the root is replaced, because the old elements point into it.
    elements.clear();
    sheets.clear();
    root = body ? body() : Node{};
    collect(root, "", true, "", found);
    // Sheets found while walking may present further sheets; the deque keeps references valid.
    for (std::size_t i = 0; i < sheets.size(); ++i) collect(sheets[i].content, sheets[i].key, true, "", found);
    // Comes last, when the elements of every sheet are known, and puts the alert behind all other
    // entries of `sheets`, which makes it the front one.
    presentAlert(found);
}

void FormHost::Impl::presentAlert(std::map<std::string, Hooks>& found) {
    const AlertSpec* a = presentedAlert();
    if (!a) return;
    SheetInstance s;
    s.key = kAlertKey;
    s.content = alertContent(*a);
    s.alert = true;
    // Escape dismisses a one-button alert through its button.
    if (a->buttons.size() <= 1) {
        // Without buttons the action is empty and only the dismissal runs. With two or more,
        // `onDismiss` stays unset.
        s.onDismiss = [action = a->buttons.empty() ? std::function<void()>() : a->buttons.front().action, dismiss = a->onDismiss] {
            if (action) action();
            if (dismiss) dismiss();
        };
    }
    sheets.push_back(std::move(s));
    // Walked only after the move into `sheets`, so the elements point at the stored content rather
    // than the local one.
    collect(sheets.back().content, sheets.back().key, true, "", found);
}

// Runs for each hooked path on every round and skips keys already present, so a rebuild does not
// restart a timer. A changed interval therefore takes effect only once the path has gone and come
// back.
void FormHost::Impl::startStreams(const std::string& path, const Hooks& h) {
    auto weak = weak_from_this();
    for (std::size_t i = 0; i < h.onTimer.size(); ++i) {
        const std::string key = path + "#t" + std::to_string(i);
        if (timers.count(key) || !currentEngine()) continue;
        double interval = h.onTimer[i].interval;
        // Zero, negative, infinite and NaN intervals all become one millisecond.
        if (!std::isfinite(interval) || interval < 0.001) interval = 0.001;
        // The closure holds a path and an index instead of the action, so a tick runs the action
        // of the latest tree. The weak pointer keeps the timer from owning the host that owns it.
        timers[key] = RepeatingTimer::schedule(interval, mainQueue(), [weak, path, i] {
            if (auto self = weak.lock()) self->fire(path, i, true);
        });
    }
    for (std::size_t i = 0; i < h.onReceive.size(); ++i) {
        const std::string key = path + "#r" + std::to_string(i);
        if (subscriptions.count(key) || !h.onReceive[i].subscribe) continue;
        subscriptions[key] = h.onReceive[i].subscribe([weak, path, i] {
            if (auto self = weak.lock()) self->fire(path, i, false);
        });
    }
}

void FormHost::Impl::stopStreams(const std::string& path) {
    // Keys are sorted, so those of one path lie together. The "#" ends the path: "/0form#" does
    // not match "/0form/1button#t0", and children keep their streams.
    for (auto it = timers.lower_bound(path + "#"); it != timers.end() && it->first.rfind(path + "#", 0) == 0;) {
        if (it->second) it->second->invalidate();
        it = timers.erase(it);
    }
    for (auto it = subscriptions.lower_bound(path + "#"); it != subscriptions.end() && it->first.rfind(path + "#", 0) == 0;) {
        it = subscriptions.erase(it);
    }
    // With its keys forgotten, a view that returns records its value afresh without reporting a
    // change.
    for (auto it = changeKeys.lower_bound(path + "#"); it != changeKeys.end() && it->first.rfind(path + "#", 0) == 0;) {
        it = changeKeys.erase(it);
    }
}

void FormHost::Impl::fire(const std::string& path, std::size_t i, bool timer) {
    auto it = hooks.find(path);
    if (it == hooks.end()) return;
    // Copied out of the map, because the action may itself update and replace `hooks`. The index
    // is checked since the latest tree may have fewer hooks at this path.
    std::function<void()> action;
    if (timer && i < it->second.onTimer.size()) action = it->second.onTimer[i].action;
    if (!timer && i < it->second.onReceive.size()) action = it->second.onReceive[i].action;
    if (action) action();
    update();
}

void FormHost::Impl::update() {
    // A call from within a hook only asks for another round, so rebuilds never nest.
    if (updating) {
        again = true;
        return;
    }
    updating = true;
    // The limit stops hooks that change state in every round from looping forever.
    for (int round = 0; round < 12; ++round) {
        again = false;
        std::map<std::string, Hooks> found;
        rebuild(found);
        // A hidden host still has its tree and elements; with no hooks found, every running one
        // disappears and its streams stop.
        if (!visible) found.clear();
        // Actions are gathered first and run after `hooks` is replaced, so none of them runs while
        // the maps are being compared. Disappearances come before appearances and changes.
        std::vector<std::function<void()>> actions;
        for (const auto& [path, h] : hooks) {
            if (found.count(path)) continue;
            for (const auto& f : h.onDisappear) actions.push_back(f);
            stopStreams(path);
        }
        for (const auto& [path, h] : found) {
            const bool appeared = hooks.count(path) == 0;
            if (appeared) {
                for (const auto& f : h.onAppear) actions.push_back(f);
            }
            for (std::size_t i = 0; i < h.onChange.size(); ++i) {
                const std::string key = path + "#c" + std::to_string(i);
                const std::string value = h.onChange[i].key ? h.onChange[i].key() : std::string();
                auto old = changeKeys.find(key);
                // A first value is only recorded. Going from "a" to "b" queues the action once,
                // and the next round compares "b" with "b".
                if (old != changeKeys.end() && old->second != value && h.onChange[i].action) actions.push_back(h.onChange[i].action);
                changeKeys[key] = value;
            }
        }
        hooks = std::move(found);
        // Started after `hooks` is set, so a stream that delivers at once already finds its
        // action.
        for (const auto& [path, h] : hooks) startStreams(path, h);
        for (auto& a : actions) {
            if (a) a();
        }
        // A round that ran actions is followed by another, since they may have changed the state
        // the tree was built from.
        if (actions.empty() && !again) break;
    }
    // Reset before `onUpdate`, so an update made by that handler is carried out instead of merely
    // setting `again`.
    updating = false;
    if (editing && !editedField()) editing.reset();
    if (keyFocus && !focusedElement()) keyFocus.reset();
    if (onUpdate) onUpdate();
}

FormHost::FormHost(std::function<Node()> body, SystemLook look) : impl_(std::make_shared<Impl>()) {
    impl_->body = std::move(body);
    impl_->look = std::move(look);
    // The first build happens here, so the tree can be searched as soon as the host exists.
    impl_->update();
}

FormHost::~FormHost() = default;

void FormHost::setVisible(bool visible) {
    if (impl_->visible == visible) return;
    impl_->visible = visible;
    impl_->update();
}

bool FormHost::isVisible() const { return impl_->visible; }
void FormHost::update() { impl_->update(); }

void FormHost::setNeedsUpdate() {
    // Without an engine the rebuild is not queued but done at once.
    if (!currentEngine()) {
        impl_->update();
        return;
    }
    if (impl_->pending) return;
    impl_->pending = true;
    std::weak_ptr<Impl> weak = impl_;
    mainQueue()->async([weak] {
        if (auto self = weak.lock()) {
            // Cleared before updating, so a request made by a hook during this update queues a
            // further one.
            self->pending = false;
            self->update();
        }
    });
}

void FormHost::setOnUpdate(std::function<void()> f) { impl_->onUpdate = std::move(f); }
const Node& FormHost::root() const { return impl_->root; }

const SystemLook& FormHost::look() const { return impl_->look; }
void FormHost::setLook(SystemLook look) { impl_->look = std::move(look); }

// Measures the view alone; sheets do not add to the size.
Size FormHost::fittingSize(double width) const { return layoutSize(impl_->root, width); }

void FormHost::draw(GraphicsContext& g, const Rect& bounds) const {
    g.setLook(impl_->look);
    FieldEditing editing;
    if (const ShownElement* field = impl_->editedField()) {
        // The stored selection is fitted to the current text, which may have become shorter
        // through its binding.
        const auto sel = impl_->clamped(field->node->string->get());
        editing = FieldEditing{field->node, sel.start, sel.end};
    }
    if (const ShownElement* focused = impl_->focusedElement()) {
        editing.focused = focused->node;
        editing.focusedItem = impl_->tabFocus;
    }
    drawTree(g, impl_->root, bounds, editing);
    // Sheets, and an alert over them, are drawn over the view, centred at the top, as a window
    // shows them.
    for (const auto& s : impl_->sheets) {
        const Rect r = sheetFrame(s.content, bounds);
        // Each sheet dims all that is below it, so under two sheets the view is darkened twice, by
        // about 28% in all.
        g.fill(Path::rect(bounds), Color::black(0.15));
        // The saved state confines the shadow to the panel; otherwise the sheet's content would
        // cast one too.
        g.save();
        g.setShadow(Shadow{{0, 4}, 16, Color::black(0.3)});
        g.fill(Path::roundedRect(r, 10), g.color(SystemColor::windowBackground));
        g.restore();
        drawTree(g, s.content, r, editing);
    }
}

bool FormHost::renderPng(const std::filesystem::path& path, Size size, double scale) const {
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(size.width > 0)) return false;
    // Rounded up so that a fractional height keeps its last row: 120.3 becomes 121.
    if (!(size.height > 0)) size.height = std::ceil(fittingSize(size.width).height);
    BitmapContext g(size, scale, impl_->look);
    g.clearTo(impl_->look.color(SystemColor::windowBackground));
    draw(g, Rect(0, 0, g.size().width, g.size().height));
    return g.writePng(path);
}

}  // namespace platform::forms
