#include "platform/forms/FormHost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/forms/FormLayout.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/graphics/BitmapContext.hpp"
#include "platform/graphics/RecordingContext.hpp"
#include "platform/runtime/Engine.hpp"
#include "platform/runtime/Runtime.hpp"

namespace platform::forms {

namespace {
struct Element {
    const Node* node = nullptr;
    std::string path;
    bool enabled = true;
    std::string rowLabel;
};

bool isControlKind(Kind k) {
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

std::string effectiveLabel(const Element& e) {
    if (!e.node->accessibilityLabel.empty()) return e.node->accessibilityLabel;
    if (!e.node->title.empty()) return e.node->title;
    return e.rowLabel;
}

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

// Where a sheet is drawn over a view laid out in `bounds`: centred near the top.
Rect sheetFrame(const Node& content, const Rect& bounds) {
    const Size size = layoutSize(content, std::min(bounds.width(), 480.0));
    return Rect(bounds.midX() - size.width / 2, bounds.minY() + 28, size.width, size.height);
}

bool hasHooks(const Hooks& h) {
    return !h.onAppear.empty() || !h.onDisappear.empty() || !h.onChange.empty() || !h.onTimer.empty() || !h.onReceive.empty();
}
}  // namespace

struct FormHost::Impl : std::enable_shared_from_this<FormHost::Impl> {
    struct SheetInstance {
        std::string key;
        Node content;
        std::function<void()> onDismiss;
    };

    std::function<Node()> body;
    SystemLook look;
    bool visible = false;
    Node root;
    std::deque<SheetInstance> sheets;
    std::vector<Element> elements;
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
    /// Another control that has the keyboard (reached by Tab), by its path.
    std::optional<std::string> keyFocus;
    /// The slider whose knob the pointer holds, by its path, and where on the knob it took it
    /// (the pointer's distance from the knob's centre).
    std::optional<std::string> tracking;
    double grab = 0;
    std::function<void(const PopUpRequest&)> popUpHandler;

    ~Impl() {
        for (auto& [k, t] : timers) {
            if (t) t->invalidate();
        }
    }

    void collect(const Node& n, const std::string& path, bool enabled, const std::string& rowLabel,
                 std::map<std::string, Hooks>& found) {
        if (n.hidden) return;
        const bool en = enabled && !n.disabled;
        elements.push_back({&n, path, en, rowLabel});
        if (hasHooks(n.hooks)) found[path] = n.hooks;
        for (std::size_t i = 0; i < n.sheets.size(); ++i) {
            const auto& spec = n.sheets[i];
            auto id = spec.presented ? spec.presented() : std::nullopt;
            if (!id) continue;
            SheetInstance s;
            s.key = path + "/sheet" + std::to_string(i) + ":" + *id;
            s.content = spec.content ? spec.content() : Node{};
            s.onDismiss = spec.onDismiss;
            sheets.push_back(std::move(s));
        }
        auto childPath = [&](const Node& c, std::size_t i, const char* prefix) {
            return path + "/" + prefix + (c.id.empty() ? std::to_string(i) + kindName(c.kind) : "#" + c.id);
        };
        switch (n.kind) {
            case Kind::tabView: {
                auto idx = n.picker && n.picker->selectedIndex ? n.picker->selectedIndex() : std::nullopt;
                if (idx && *idx < n.children.size()) collect(n.children[*idx], childPath(n.children[*idx], *idx, "tab"), en, "", found);
                break;
            }
            case Kind::labeledRow:
                for (std::size_t i = 0; i < n.children.size(); ++i) collect(n.children[i], childPath(n.children[i], i, ""), en, n.title, found);
                break;
            default:
                for (std::size_t i = 0; i < n.header.size(); ++i) collect(n.header[i], childPath(n.header[i], i, "h"), en, "", found);
                for (std::size_t i = 0; i < n.children.size(); ++i) collect(n.children[i], childPath(n.children[i], i, ""), en, "", found);
                for (std::size_t i = 0; i < n.footer.size(); ++i) collect(n.footer[i], childPath(n.footer[i], i, "f"), en, "", found);
                break;
        }
    }

    void rebuild(std::map<std::string, Hooks>& found) {
        elements.clear();
        sheets.clear();
        root = body ? body() : Node{};
        collect(root, "", true, "", found);
        // Sheets found while walking may present further sheets; the deque keeps references valid.
        for (std::size_t i = 0; i < sheets.size(); ++i) collect(sheets[i].content, sheets[i].key, true, "", found);
    }

    void startStreams(const std::string& path, const Hooks& h) {
        auto weak = weak_from_this();
        for (std::size_t i = 0; i < h.onTimer.size(); ++i) {
            const std::string key = path + "#t" + std::to_string(i);
            if (timers.count(key) || !currentEngine()) continue;
            double interval = h.onTimer[i].interval;
            if (!std::isfinite(interval) || interval < 0.001) interval = 0.001;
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

    void stopStreams(const std::string& path) {
        for (auto it = timers.lower_bound(path + "#"); it != timers.end() && it->first.rfind(path + "#", 0) == 0;) {
            if (it->second) it->second->invalidate();
            it = timers.erase(it);
        }
        for (auto it = subscriptions.lower_bound(path + "#"); it != subscriptions.end() && it->first.rfind(path + "#", 0) == 0;) {
            it = subscriptions.erase(it);
        }
        for (auto it = changeKeys.lower_bound(path + "#"); it != changeKeys.end() && it->first.rfind(path + "#", 0) == 0;) {
            it = changeKeys.erase(it);
        }
    }

    void fire(const std::string& path, std::size_t i, bool timer) {
        auto it = hooks.find(path);
        if (it == hooks.end()) return;
        std::function<void()> action;
        if (timer && i < it->second.onTimer.size()) action = it->second.onTimer[i].action;
        if (!timer && i < it->second.onReceive.size()) action = it->second.onReceive[i].action;
        if (action) action();
        update();
    }

    void update() {
        if (updating) {
            again = true;
            return;
        }
        updating = true;
        for (int round = 0; round < 12; ++round) {
            again = false;
            std::map<std::string, Hooks> found;
            rebuild(found);
            if (!visible) found.clear();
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
                    if (old != changeKeys.end() && old->second != value && h.onChange[i].action) actions.push_back(h.onChange[i].action);
                    changeKeys[key] = value;
                }
            }
            hooks = std::move(found);
            for (const auto& [path, h] : hooks) startStreams(path, h);
            for (auto& a : actions) {
                if (a) a();
            }
            if (actions.empty() && !again) break;
        }
        updating = false;
        if (editing && !editedField()) editing.reset();
        if (keyFocus && !focusedElement()) keyFocus.reset();
        if (onUpdate) onUpdate();
    }

    static bool isEditable(const Element& e) { return e.node->kind == Kind::textField && e.enabled && e.node->string; }

    struct Hit {
        const Element* element = nullptr;
        PlacedNode placed;
    };
    // The innermost shown control of `tree`, laid out in `area`, drawn at a point.
    Hit hitTest(const Node& tree, const Rect& area, Point point) const {
        RecordingContext g;
        g.setLook(look);
        Hit hit;
        for (auto& placed : placements(g, tree, area)) {
            if (!isControlKind(placed.node->kind) || !placed.rect.contains(point)) continue;
            // Only the host's own tree counts (not content built while drawing).
            for (const auto& e : elements) {
                if (e.node == placed.node) hit = Hit{&e, std::move(placed)};
            }
        }
        return hit;
    }

    // The tree that takes clicks and where it is laid out: the frontmost sheet, else the view.
    std::pair<const Node*, Rect> frontTree(const Rect& bounds) const {
        if (sheets.empty()) return {&root, bounds};
        return {&sheets.back().content, sheetFrame(sheets.back().content, bounds)};
    }

    // Where the element at `path` is drawn, searched in the view and its sheets.
    std::optional<PlacedNode> placementOf(const std::string& path, const Rect& bounds) const {
        const Element* e = find("", 0, path);
        if (!e) return std::nullopt;
        RecordingContext g;
        g.setLook(look);
        auto search = [&](const Node& tree, const Rect& area) -> std::optional<PlacedNode> {
            for (auto& placed : placements(g, tree, area)) {
                if (placed.node == e->node) return std::move(placed);
            }
            return std::nullopt;
        };
        if (auto p = search(root, bounds)) return p;
        for (const auto& s : sheets) {
            if (auto p = search(s.content, sheetFrame(s.content, bounds))) return p;
        }
        return std::nullopt;
    }

    // The control other than a text field that has the keyboard, while it is shown, enabled
    // and not covered by a sheet.
    const Element* focusedElement() const {
        if (!keyFocus) return nullptr;
        for (const Element* e : frontElements()) {
            if (e->path == *keyFocus) return e->enabled ? e : nullptr;
        }
        return nullptr;
    }

    // The field that has the keyboard, while it is shown, enabled and not covered by a sheet.
    const Element* editedField() const {
        if (!editing) return nullptr;
        for (const Element* e : frontElements()) {
            if (e->path == *editing) return isEditable(*e) ? e : nullptr;
        }
        return nullptr;
    }

    // The selection within `text`, on character boundaries.
    TextSelection clamped(const std::string& text) const {
        auto boundary = [&text](std::size_t i) {
            i = std::min(i, text.size());
            while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
            return i;
        };
        return TextSelection{boundary(std::min(selection.start, selection.end)), boundary(std::max(selection.start, selection.end))};
    }

    // Gives the field at `path` the keyboard with the given selection.
    void beginEditing(const std::string& path, TextSelection sel) {
        editing = path;
        selection = sel;
    }

    // Stores a new text through the edited field's binding, the caret at `caret`, and rebuilds.
    void store(const Element& field, std::string text, std::size_t caret) {
        const auto binding = *field.node->string;  // the tree is rebuilt by the change
        selection = TextSelection{caret, caret};
        binding.set(std::move(text));
        update();
    }

    const Element* find(const std::string& name, int occurrence, const std::optional<std::string>& path) const {
        int seen = 0;
        for (const auto& e : elements) {
            if (path) {
                if (e.path == *path) return &e;
                continue;
            }
            const bool candidate = isControlKind(e.node->kind) || !e.node->accessibilityLabel.empty() || !e.node->contextMenu.empty();
            if (!candidate) continue;
            if (e.node->title == name || effectiveLabel(e) == name) {
                if (seen == occurrence) return &e;
                ++seen;
            }
        }
        return nullptr;
    }

    const AlertSpec* presentedAlert() const {
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            for (const auto& a : it->node->alerts) {
                if (a.isPresented && a.isPresented()) return &a;
            }
        }
        return nullptr;
    }

    // The elements of the frontmost sheet, or of the view when no sheet shows.
    std::vector<const Element*> frontElements() const {
        std::vector<const Element*> out;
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
};

// ---- Control -------------------------------------------------------------------------------

struct Control::Impl {
    std::weak_ptr<FormHost::Impl> host;
    std::string name;
    int occurrence = 0;
    std::optional<std::string> path;

    const Element* resolve() const {
        auto h = host.lock();
        if (!h) return nullptr;
        return h->find(name, occurrence, path);
    }
    // Runs an operation on an enabled control and rebuilds the view after it.
    template <class F>
    bool operate(F&& f) const {
        auto h = host.lock();
        if (!h) return false;
        const Element* e = h->find(name, occurrence, path);
        if (!e || !e->enabled) return false;
        const Node node = *e->node;  // the tree is rebuilt by the operation
        const std::string p = e->path;
        const bool done = f(node, *h, p);
        h->update();
        return done;
    }
};

namespace {
double snapped(const Node& n, double v) {
    if (!std::isfinite(v)) v = n.lower;
    if (n.step > 0) v = n.lower + std::round((v - n.lower) / n.step) * n.step;
    if (v < n.lower) v = n.lower;
    if (v > n.upper) v = n.upper;
    return v;
}
}  // namespace

bool Control::exists() const { return impl_ && impl_->resolve(); }
Kind Control::kind() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->kind : Kind::vstack;
}
std::string Control::title() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->title : std::string();
}
std::string Control::accessibilityLabel() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? effectiveLabel(*e) : std::string();
}
std::string Control::accessibilityValue() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->accessibilityValue : std::string();
}
bool Control::isSelected() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e && e->node->accessibilitySelected;
}
bool Control::isEnabled() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e && e->enabled;
}
std::string Control::help() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->help : std::string();
}
std::string Control::symbol() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->symbol : std::string();
}

bool Control::press() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl&, const std::string&) {
        if (n.kind != Kind::button || !n.action) return false;
        n.action();
        return true;
    });
}

std::optional<bool> Control::isOn() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->boolValue) return std::nullopt;
    return e->node->boolValue->get();
}
bool Control::setOn(bool on) {
    return impl_ && impl_->operate([on](const Node& n, FormHost::Impl&, const std::string&) {
        if (!n.boolValue) return false;
        n.boolValue->set(on);
        return true;
    });
}
bool Control::toggle() {
    auto v = isOn();
    return v && setOn(!*v);
}

std::vector<std::string> Control::options() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->picker) return {};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < e->node->picker->titles.size(); ++i) {
        if (!e->node->picker->dividers[i]) out.push_back(e->node->picker->titles[i]);
    }
    return out;
}
std::optional<std::string> Control::selection() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->picker || !e->node->picker->selectedIndex) return std::nullopt;
    auto i = e->node->picker->selectedIndex();
    if (!i || *i >= e->node->picker->titles.size()) return std::nullopt;
    return e->node->picker->titles[*i];
}
bool Control::select(const std::string& optionTitle) {
    return impl_ && impl_->operate([&optionTitle](const Node& n, FormHost::Impl&, const std::string&) {
        if (!n.picker) return false;
        for (std::size_t i = 0; i < n.picker->titles.size(); ++i) {
            if (!n.picker->dividers[i] && n.picker->titles[i] == optionTitle) {
                n.picker->selectIndex(i);
                return true;
            }
        }
        return false;
    });
}
PickerStyle Control::pickerStyle() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e && e->node->picker ? e->node->picker->style : PickerStyle::menu;
}

std::optional<double> Control::value() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->number) return std::nullopt;
    return e->node->number->get();
}
double Control::lowerBound() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->lower : 0;
}
double Control::upperBound() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->upper : 0;
}
double Control::step() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->step : 0;
}
bool Control::setValue(double v) { return beginDrag() && dragTo(v) && endDrag(); }
bool Control::beginDrag() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl& h, const std::string& p) {
        if (n.kind != Kind::slider || !n.number) return false;
        if (!h.dragging[p] && n.onEditingChanged) n.onEditingChanged(true);
        h.dragging[p] = true;
        return true;
    });
}
bool Control::dragTo(double v) {
    return impl_ && impl_->operate([v](const Node& n, FormHost::Impl& h, const std::string& p) {
        if (n.kind != Kind::slider || !n.number) return false;
        if (!h.dragging[p]) {
            if (n.onEditingChanged) n.onEditingChanged(true);
            h.dragging[p] = true;
        }
        n.number->set(snapped(n, v));
        return true;
    });
}
bool Control::endDrag() {
    if (!impl_) return false;
    auto h = impl_->host.lock();
    if (!h) return false;
    const Element* e = h->find(impl_->name, impl_->occurrence, impl_->path);
    if (!e || e->node->kind != Kind::slider) return false;
    const std::string p = e->path;
    const bool was = h->dragging[p];
    h->dragging.erase(p);
    if (was && e->node->onEditingChanged) {
        auto f = e->node->onEditingChanged;
        f(false);
    }
    h->update();
    return was;
}
bool Control::increment() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl&, const std::string&) {
        if (n.kind != Kind::stepper || !n.number) return false;
        const double v = n.number->get();
        if (!(v < n.upper)) return false;
        double next = v + (n.step > 0 ? n.step : 1);
        if (next > n.upper) next = n.upper;
        n.number->set(next);
        return true;
    });
}
bool Control::decrement() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl&, const std::string&) {
        if (n.kind != Kind::stepper || !n.number) return false;
        const double v = n.number->get();
        if (!(v > n.lower)) return false;
        double next = v - (n.step > 0 ? n.step : 1);
        if (next < n.lower) next = n.lower;
        n.number->set(next);
        return true;
    });
}

std::optional<std::string> Control::text() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->string) return std::nullopt;
    return e->node->string->get();
}
std::string Control::placeholder() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? e->node->placeholder : std::string();
}
bool Control::type(const std::string& t) {
    return impl_ && impl_->operate([&t](const Node& n, FormHost::Impl&, const std::string&) {
        if (!n.string) return false;
        n.string->set(t);
        return true;
    });
}
bool Control::submit() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl&, const std::string&) {
        if (n.kind != Kind::textField || !n.onSubmit) return false;
        n.onSubmit();
        return true;
    });
}

std::optional<Color> Control::color() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->color) return std::nullopt;
    return e->node->color->get();
}
bool Control::pickColor(const Color& c) {
    return impl_ && impl_->operate([c](const Node& n, FormHost::Impl&, const std::string&) {
        if (!n.color) return false;
        n.color->set(n.supportsOpacity ? c.clamped() : c.clamped().withAlpha(1));
        return true;
    });
}

namespace {
std::vector<std::string> itemTitles(const std::vector<Node>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) {
        if (!i.hidden && i.kind == Kind::button) out.push_back(i.title);
    }
    return out;
}
bool chooseIn(const std::vector<Node>& items, const std::string& title) {
    for (const auto& i : items) {
        if (i.hidden || i.kind != Kind::button || i.title != title) continue;
        if (i.disabled || !i.action) return false;
        i.action();
        return true;
    }
    return false;
}
}  // namespace

std::vector<std::string> Control::menuItems() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? itemTitles(e->node->menu) : std::vector<std::string>{};
}
bool Control::chooseMenuItem(const std::string& title) {
    return impl_ && impl_->operate([&title](const Node& n, FormHost::Impl&, const std::string&) { return chooseIn(n.menu, title); });
}
std::vector<std::string> Control::contextMenuItems() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? itemTitles(e->node->contextMenu) : std::vector<std::string>{};
}
bool Control::chooseContextMenuItem(const std::string& title) {
    return impl_ && impl_->operate([&title](const Node& n, FormHost::Impl&, const std::string&) { return chooseIn(n.contextMenu, title); });
}

namespace {
// The items of a menu button's pop-up menu in the order `menuEntries` gives them.
std::vector<const Node*> menuNodes(const Node& n) {
    std::vector<const Node*> out;
    for (const auto& i : n.menu) {
        if (!i.hidden && (i.kind == Kind::button || i.kind == Kind::divider)) out.push_back(&i);
    }
    return out;
}

std::string numberText(double v) {
    if (!std::isfinite(v)) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}
}  // namespace

std::vector<MenuEntry> Control::menuEntries() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e) return {};
    std::vector<MenuEntry> out;
    const Node& n = *e->node;
    if (n.kind == Kind::picker && n.picker) {
        const auto sel = n.picker->selectedIndex ? n.picker->selectedIndex() : std::nullopt;
        for (std::size_t i = 0; i < n.picker->titles.size(); ++i) {
            const bool divider = n.picker->dividers[i];
            out.push_back({divider ? std::string() : n.picker->titles[i], divider, !divider, sel && *sel == i});
        }
    } else if (n.kind == Kind::menuButton) {
        for (const Node* i : menuNodes(n)) {
            const bool divider = i->kind == Kind::divider;
            out.push_back({divider ? std::string() : i->title, divider, !divider && !i->disabled && i->action, false});
        }
    }
    return out;
}

bool Control::chooseMenuEntry(std::size_t index) {
    return impl_ && impl_->operate([index](const Node& n, FormHost::Impl&, const std::string&) {
        if (n.kind == Kind::picker && n.picker) {
            if (index >= n.picker->titles.size() || n.picker->dividers[index]) return false;
            n.picker->selectIndex(index);
            return true;
        }
        if (n.kind != Kind::menuButton) return false;
        const auto items = menuNodes(n);
        if (index >= items.size()) return false;
        const Node& item = *items[index];
        if (item.kind != Kind::button || item.disabled || !item.action) return false;
        item.action();
        return true;
    });
}

std::string Control::valueText() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e) return {};
    const Node& n = *e->node;
    switch (n.kind) {
        case Kind::toggle: return n.boolValue && n.boolValue->get() ? "on" : "off";
        case Kind::picker:
        case Kind::tabView: return selection().value_or("");
        case Kind::slider:
        case Kind::stepper:
            if (!n.accessibilityValue.empty()) return n.accessibilityValue;
            return n.number ? numberText(n.number->get()) : std::string();
        case Kind::textField: return n.string ? n.string->get() : std::string();
        case Kind::colorWell: return n.color ? n.color->get().hex().substr(0, n.supportsOpacity ? 9 : 7) : std::string();
        default: return {};
    }
}

// ---- FormHost ------------------------------------------------------------------------------

FormHost::FormHost(std::function<Node()> body, SystemLook look) : impl_(std::make_shared<Impl>()) {
    impl_->body = std::move(body);
    impl_->look = std::move(look);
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
    if (!currentEngine()) {
        impl_->update();
        return;
    }
    if (impl_->pending) return;
    impl_->pending = true;
    std::weak_ptr<Impl> weak = impl_;
    mainQueue()->async([weak] {
        if (auto self = weak.lock()) {
            self->pending = false;
            self->update();
        }
    });
}

void FormHost::setOnUpdate(std::function<void()> f) { impl_->onUpdate = std::move(f); }
const Node& FormHost::root() const { return impl_->root; }

std::optional<Control> FormHost::control(const std::string& name, int occurrence) const {
    if (!impl_->find(name, occurrence, std::nullopt)) return std::nullopt;
    Control c;
    c.impl_ = std::make_shared<Control::Impl>();
    c.impl_->host = impl_;
    c.impl_->name = name;
    c.impl_->occurrence = occurrence;
    return c;
}

std::optional<Control> FormHost::controlAt(Point point, const Rect& bounds) const {
    const auto hit = impl_->hitTest(impl_->root, bounds, point);
    if (!hit.element) return std::nullopt;
    return controlWithPath(hit.element->path);
}

Control FormHost::controlWithPath(const std::string& path) const {
    Control c;
    c.impl_ = std::make_shared<Control::Impl>();
    c.impl_->host = impl_;
    c.impl_->path = path;
    return c;
}

std::optional<Rect> FormHost::frameOf(const Control& control, const Rect& bounds) const {
    const Element* e = control.impl_ && control.impl_->host.lock() == impl_ ? control.impl_->resolve() : nullptr;
    if (!e) return std::nullopt;
    auto placed = impl_->placementOf(e->path, bounds);
    if (!placed) return std::nullopt;
    return placed->rect;
}

std::vector<Control> FormHost::frontControls() const {
    std::vector<Control> out;
    for (const Element* e : impl_->frontElements()) {
        if (isControlKind(e->node->kind)) out.push_back(controlWithPath(e->path));
    }
    return out;
}

namespace {
constexpr double kKnob = 18;
// The track of a slider whose part is `part`: the knob's centre travels along it.
std::pair<double, double> sliderTrack(const Rect& part) { return {part.minX() + kKnob / 2, std::max(0.0, part.width() - kKnob)}; }
double sliderFraction(const Node& n) {
    const double v = n.number ? n.number->get() : n.lower;
    const double f = n.upper > n.lower ? (v - n.lower) / (n.upper - n.lower) : 0;
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0;
}
Rect sliderKnob(const Node& n, const Rect& part) {
    const auto [x, w] = sliderTrack(part);
    return Rect(x + w * sliderFraction(n) - kKnob / 2, part.midY() - kKnob / 2, kKnob, kKnob);
}
// The slider's value with the knob's centre at `x` (before snapping to the steps).
double sliderValueAt(const Node& n, const Rect& part, double x) {
    const auto [start, w] = sliderTrack(part);
    const double f = w > 0 ? std::clamp((x - start) / w, 0.0, 1.0) : 0;
    return n.lower + f * (n.upper - n.lower);
}
}  // namespace

std::vector<ControlTarget> FormHost::targetsOf(const Control& control, const Rect& bounds) const {
    const Element* e = control.impl_ && control.impl_->host.lock() == impl_ ? control.impl_->resolve() : nullptr;
    if (!e) return {};
    const auto placed = impl_->placementOf(e->path, bounds);
    if (!placed) return {};
    const Node& n = *e->node;
    std::vector<ControlTarget> out;
    switch (n.kind) {
        case Kind::tabView:
        case Kind::picker:
            for (const auto& [i, r] : placed->items) {
                if (n.picker && i < n.picker->titles.size()) out.push_back({n.picker->titles[i], r});
            }
            if (placed->items.empty() && !placed->part.isEmpty()) out.push_back({"", placed->part});
            break;
        case Kind::stepper: {
            const Rect& p = placed->part;
            out.push_back({"+", Rect(p.minX(), p.midY() - 11, p.width(), 11)});
            out.push_back({"-", Rect(p.minX(), p.midY(), p.width(), 11)});
            break;
        }
        case Kind::slider: out.push_back({"knob", sliderKnob(n, placed->part)}); break;
        default: out.push_back({"", placed->part.isEmpty() ? placed->rect : placed->part}); break;
    }
    return out;
}

void FormHost::setPopUpHandler(std::function<void(const PopUpRequest&)> handler) { impl_->popUpHandler = std::move(handler); }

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
const Node* firstTabView(const std::vector<Element>& elements) {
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
    if (!i || *i >= t->picker->titles.size()) return std::nullopt;
    return t->picker->titles[*i];
}

bool FormHost::selectTab(const std::string& title) {
    const Node* t = firstTabView(impl_->elements);
    if (!t || !t->picker) return false;
    for (std::size_t i = 0; i < t->picker->titles.size(); ++i) {
        if (t->picker->titles[i] == title) {
            auto select = t->picker->selectIndex;
            select(i);
            impl_->update();
            return true;
        }
    }
    return false;
}

std::vector<std::string> FormHost::sheets() const {
    std::vector<std::string> out;
    for (const auto& s : impl_->sheets) {
        const auto colon = s.key.rfind(':');
        out.push_back(colon == std::string::npos ? s.key : s.key.substr(colon + 1));
    }
    return out;
}

std::optional<AlertView> FormHost::alert() const {
    const AlertSpec* a = impl_->presentedAlert();
    if (!a) return std::nullopt;
    AlertView v{a->title, a->message, {}};
    for (const auto& b : a->buttons) v.buttons.push_back(b.title);
    return v;
}

bool FormHost::pressAlertButton(const std::string& title) {
    const AlertSpec* a = impl_->presentedAlert();
    if (!a) return false;
    const AlertSpec copy = *a;
    for (const auto& b : copy.buttons) {
        if (b.title != title) continue;
        if (b.action) b.action();
        if (copy.onDismiss) copy.onDismiss();
        impl_->update();
        return true;
    }
    return false;
}

bool FormHost::pressReturn() {
    if (const AlertSpec* a = impl_->presentedAlert()) {
        for (const auto& b : a->buttons) {
            if (b.role != ButtonRole::cancel) return pressAlertButton(b.title);
        }
        return a->buttons.empty() ? false : pressAlertButton(a->buttons.front().title);
    }
    for (const Element* e : impl_->frontElements()) {
        if (e->node->kind == Kind::button && e->node->shortcut == KeyboardShortcut::defaultAction) {
            if (!e->enabled || !e->node->action) return false;
            auto f = e->node->action;
            f();
            impl_->update();
            return true;
        }
    }
    return false;
}

bool FormHost::pressEscape() {
    if (const AlertSpec* a = impl_->presentedAlert()) {
        for (const auto& b : a->buttons) {
            if (b.role == ButtonRole::cancel) return pressAlertButton(b.title);
        }
        return false;
    }
    for (const Element* e : impl_->frontElements()) {
        if (e->node->kind == Kind::button &&
            (e->node->shortcut == KeyboardShortcut::cancelAction || e->node->role == ButtonRole::cancel)) {
            if (!e->enabled || !e->node->action) return false;
            auto f = e->node->action;
            f();
            impl_->update();
            return true;
        }
    }
    if (!impl_->sheets.empty()) {
        auto dismiss = impl_->sheets.back().onDismiss;
        if (dismiss) {
            dismiss();
            impl_->update();
            return true;
        }
    }
    return false;
}

// ---- the keyboard in text fields -------------------------------------------------------------

bool FormHost::click(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    h.tracking.reset();
    // While a sheet shows, it alone takes clicks.
    const auto front = h.frontTree(bounds);
    if (!h.sheets.empty() && !front.second.contains(point)) return false;
    const Impl::Hit found = h.hitTest(*front.first, front.second, point);
    const Element* hit = found.element;
    const PlacedNode& placed = found.placed;
    h.keyFocus.reset();
    if (hit && Impl::isEditable(*hit)) {
        h.beginEditing(hit->path, TextSelection{SIZE_MAX, SIZE_MAX});  // the caret at the end
        return true;
    }
    h.editing.reset();
    if (!hit || !hit->enabled) return false;
    const Node& n = *hit->node;
    Control control = controlWithPath(hit->path);
    const Rect part = placed.part.isEmpty() ? placed.rect : placed.part;
    // The option of a tab bar, a segmented or an inline-list picker under the point.
    auto option = [&]() -> std::optional<std::size_t> {
        for (const auto& [i, r] : placed.items) {
            if (r.contains(point)) return i;
        }
        return std::nullopt;
    };
    auto popUp = [&] {
        if (!part.contains(point) || !h.popUpHandler) return false;
        const auto handler = h.popUpHandler;
        handler(PopUpRequest{control, part});
        return true;
    };
    switch (n.kind) {
        case Kind::tabView: {
            const auto items = tabBarItems(n, placed.rect);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!items[i].contains(point) || !n.picker) continue;
                const auto select = n.picker->selectIndex;
                select(i);
                h.update();
                return true;
            }
            return false;
        }
        case Kind::button: return control.press();
        case Kind::toggle: return part.contains(point) && control.toggle();
        case Kind::stepper:
            if (!part.contains(point)) return false;
            return point.y < part.midY() ? control.increment() : control.decrement();
        case Kind::picker: {
            if (!n.picker) return false;
            if (n.picker->style == PickerStyle::menu) return popUp();
            const auto i = option();
            return i && control.chooseMenuEntry(*i);
        }
        case Kind::slider: {
            if (!part.contains(point) || !n.number) return false;
            const Rect knob = sliderKnob(n, part);
            // A press on the knob takes it where it is held; one on the track moves it there.
            const bool onKnob = knob.contains(point);
            const double grab = onKnob ? point.x - knob.midX() : 0;
            const double value = sliderValueAt(n, part, point.x);
            const std::string path = hit->path;  // the drag rebuilds the tree
            if (!control.beginDrag()) return false;
            h.tracking = path;
            h.grab = grab;
            if (!onKnob) control.dragTo(value);
            return true;
        }
        case Kind::colorWell:
        case Kind::menuButton: return popUp();
        default: return false;
    }
}

bool FormHost::drag(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    if (!h.tracking) return false;
    const auto placed = h.placementOf(*h.tracking, bounds);
    const Element* e = h.find("", 0, h.tracking);
    if (!placed || !e || !e->enabled) {
        // The slider went away or was disabled under the pointer: its drag ends.
        Control control = controlWithPath(*h.tracking);
        h.tracking.reset();
        control.endDrag();
        return false;
    }
    return controlWithPath(e->path).dragTo(sliderValueAt(*e->node, placed->part, point.x - h.grab));
}

bool FormHost::release(Point point, const Rect& bounds) {
    Impl& h = *impl_;
    if (!h.tracking) return false;
    drag(point, bounds);
    if (!h.tracking) return false;
    Control control = controlWithPath(*h.tracking);
    h.tracking.reset();
    control.endDrag();
    return true;
}

std::optional<Control> FormHost::focusedField() const {
    const Element* field = impl_->editedField();
    if (!field) return std::nullopt;
    return controlWithPath(field->path);
}

bool FormHost::focus(const Control& field) {
    if (!field.impl_ || field.impl_->host.lock() != impl_) return false;
    const Element* e = field.impl_->resolve();
    if (!e) return false;
    const std::string path = e->path;
    const auto previous = impl_->editing;
    impl_->editing = path;
    if (!impl_->editedField()) {
        impl_->editing = previous;
        return false;
    }
    impl_->selection = TextSelection{0, SIZE_MAX};
    return true;
}

void FormHost::endEditing() {
    impl_->editing.reset();
    impl_->keyFocus.reset();
}

std::optional<TextSelection> FormHost::selection() const {
    const Element* field = impl_->editedField();
    if (!field) return std::nullopt;
    return impl_->clamped(field->node->string->get());
}

std::string FormHost::selectedText() const {
    const Element* field = impl_->editedField();
    if (!field) return {};
    const std::string text = field->node->string->get();
    const auto sel = impl_->clamped(text);
    return text.substr(sel.start, sel.end - sel.start);
}

bool FormHost::insertText(std::string_view typed) {
    const Element* field = impl_->editedField();
    if (!field) return false;
    const auto line = singleLineText(typed);
    if (!line) return false;
    std::string text = field->node->string->get();
    const auto sel = impl_->clamped(text);
    if (text.size() - (sel.end - sel.start) + line->size() > kLongestFieldText) return false;
    text.replace(sel.start, sel.end - sel.start, *line);
    impl_->store(*field, std::move(text), sel.start + line->size());
    return true;
}

namespace {
// The start of the character before byte `i`.
std::size_t previousCharacter(const std::string& text, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}
// The end of the character at byte `i`.
std::size_t nextCharacter(const std::string& text, std::size_t i) {
    if (i >= text.size()) return text.size();
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    return i;
}
}  // namespace

bool FormHost::deleteBackward() {
    const Element* field = impl_->editedField();
    if (!field) return false;
    std::string text = field->node->string->get();
    auto sel = impl_->clamped(text);
    if (sel.isCaret()) sel.start = previousCharacter(text, sel.start);
    if (sel.isCaret()) return false;
    text.erase(sel.start, sel.end - sel.start);
    impl_->store(*field, std::move(text), sel.start);
    return true;
}

bool FormHost::moveCaret(int direction) {
    const Element* field = impl_->editedField();
    if (!field) return false;
    const std::string text = field->node->string->get();
    const auto sel = impl_->clamped(text);
    std::size_t caret = direction < 0 ? sel.start : sel.end;
    if (sel.isCaret()) caret = direction < 0 ? previousCharacter(text, caret) : nextCharacter(text, caret);
    impl_->selection = TextSelection{caret, caret};
    return true;
}

bool FormHost::selectAll() {
    if (!impl_->editedField()) return false;
    impl_->selection = TextSelection{0, SIZE_MAX};
    return true;
}

bool FormHost::focusNextField(bool backwards) {
    std::vector<const Element*> fields;
    for (const Element* e : impl_->frontElements()) {
        if (Impl::isEditable(*e)) fields.push_back(e);
    }
    if (fields.empty()) return false;
    std::size_t next = backwards ? fields.size() - 1 : 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (impl_->editing && fields[i]->path == *impl_->editing) {
            next = backwards ? (i + fields.size() - 1) % fields.size() : (i + 1) % fields.size();
        }
    }
    impl_->beginEditing(fields[next]->path, TextSelection{0, SIZE_MAX});
    return true;
}

std::optional<Control> FormHost::focusedControl() const {
    if (const Element* field = impl_->editedField()) return controlWithPath(field->path);
    if (const Element* e = impl_->focusedElement()) return controlWithPath(e->path);
    return std::nullopt;
}

bool FormHost::focusNextControl(bool backwards) {
    std::vector<const Element*> candidates;
    for (const Element* e : impl_->frontElements()) {
        if (isControlKind(e->node->kind) && e->node->kind != Kind::tabView && e->enabled) candidates.push_back(e);
    }
    if (candidates.empty()) return false;
    const auto current = impl_->editing ? impl_->editing : impl_->keyFocus;
    std::size_t next = backwards ? candidates.size() - 1 : 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (current && candidates[i]->path == *current) {
            next = backwards ? (i + candidates.size() - 1) % candidates.size() : (i + 1) % candidates.size();
        }
    }
    const Element* target = candidates[next];
    impl_->editing.reset();
    impl_->keyFocus.reset();
    if (Impl::isEditable(*target)) impl_->beginEditing(target->path, TextSelection{0, SIZE_MAX});
    else impl_->keyFocus = target->path;
    return true;
}

bool FormHost::pressSpace(const Rect& bounds) {
    const Element* e = impl_->focusedElement();
    if (!e) return false;
    Control control = controlWithPath(e->path);
    switch (e->node->kind) {
        case Kind::toggle: return control.toggle();
        case Kind::button: return control.press();
        case Kind::picker:
            if (!e->node->picker || e->node->picker->style != PickerStyle::menu) return false;
            [[fallthrough]];
        case Kind::colorWell:
        case Kind::menuButton: {
            const auto placed = impl_->placementOf(e->path, bounds);
            if (!placed || !impl_->popUpHandler) return false;
            const auto handler = impl_->popUpHandler;
            handler(PopUpRequest{control, placed->part.isEmpty() ? placed->rect : placed->part});
            return true;
        }
        default: return false;
    }
}

bool FormHost::submitField() {
    const Element* field = impl_->editedField();
    if (!field || !field->node->onSubmit) return false;
    const auto submit = field->node->onSubmit;
    submit();
    impl_->update();
    return true;
}

const SystemLook& FormHost::look() const { return impl_->look; }
void FormHost::setLook(SystemLook look) { impl_->look = std::move(look); }

Size FormHost::fittingSize(double width) const { return layoutSize(impl_->root, width); }

void FormHost::draw(GraphicsContext& g, const Rect& bounds) const {
    g.setLook(impl_->look);
    FieldEditing editing;
    if (const Element* field = impl_->editedField()) {
        const auto sel = impl_->clamped(field->node->string->get());
        editing = FieldEditing{field->node, sel.start, sel.end};
    }
    if (const Element* focused = impl_->focusedElement()) editing.focused = focused->node;
    drawTree(g, impl_->root, bounds, editing);
    // Sheets are drawn over the view, centred at the top, as a window shows them.
    for (const auto& s : impl_->sheets) {
        const Rect r = sheetFrame(s.content, bounds);
        g.fill(Path::rect(bounds), Color::black(0.15));
        g.save();
        g.setShadow(Shadow{{0, 4}, 16, Color::black(0.3)});
        g.fill(Path::roundedRect(r, 10), g.color(SystemColor::windowBackground));
        g.restore();
        drawTree(g, s.content, r, editing);
    }
}

bool FormHost::renderPng(const std::filesystem::path& path, Size size, double scale) const {
    if (!(size.width > 0)) return false;
    if (!(size.height > 0)) size.height = std::ceil(fittingSize(size.width).height);
    BitmapContext g(size, scale, impl_->look);
    g.clearTo(impl_->look.color(SystemColor::windowBackground));
    draw(g, Rect(0, 0, g.size().width, g.size().height));
    return g.writePng(path);
}

}  // namespace platform::forms
