// A control found in a form host: its state as a person reads it, and its operations, each
// through the control's binding and followed by a rebuild.

#include "platform/forms/FormHostImpl.hpp"

#include <cmath>
#include <cstdio>

namespace platform::forms {

namespace {
// Brings a slider value onto the step grid, which is counted from the lower bound and not from
// zero. With lower 1, step 3 and upper 9, an input of 6 gives round(5 / 3) = 2 steps and so 7. A
// non-finite input becomes the lower bound, and a step of 0 or less skips the rounding.
double snapped(const Node& n, double v) {
    if (!std::isfinite(v)) v = n.lower;
    if (n.step > 0) v = n.lower + std::round((v - n.lower) / n.step) * n.step;
    // The limits come after the rounding because rounding can overshoot: with lower 0, step 3 and
    // upper 10, an input of 11 rounds to 12 and is cut to 10. The upper bound is thus reachable
    // even when it is off the grid.
    if (v < n.lower) v = n.lower;
    if (v > n.upper) v = n.upper;
    return v;
}
}  // namespace

// Resolves the control again on each call, as the other queries do; a default answer is given when
// it cannot be found.
bool Control::exists() const { return impl_ && impl_->resolve(); }
Kind Control::kind() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    // A missing control also answers vstack, so use exists() to tell the two apart.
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
    // The boolean binding decides here, not the kind; nullopt means the control is missing or has
    // no such binding.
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
// Reads and writes in two separate lookups, and fails without writing when there is no boolean to
// read.
bool Control::toggle() {
    auto v = isOn();
    return v && setOn(!*v);
}

std::vector<std::string> Control::options() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->picker) return {};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < e->node->picker->titles.size(); ++i) {
        // Dividers are dropped, so positions in this list are not picker indices: for A, divider,
        // B the result holds B at 1 while the picker has it at 2. Use menuEntries when an index is
        // needed.
        if (!e->node->picker->dividers[i]) out.push_back(e->node->picker->titles[i]);
    }
    return out;
}
std::optional<std::string> Control::selection() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e || !e->node->picker || !e->node->picker->selectedIndex) return std::nullopt;
    auto i = e->node->picker->selectedIndex();
    // The index comes from the picker's own callback and may be absent or past the end, so it is
    // checked before the title is read.
    if (!i || *i >= e->node->picker->titles.size()) return std::nullopt;
    return e->node->picker->titles[*i];
}
bool Control::select(const std::string& optionTitle) {
    return impl_ && impl_->operate([&optionTitle](const Node& n, FormHost::Impl&, const std::string&) {
        if (!n.picker) return false;
        // The first non-divider with this title wins; a later duplicate can only be reached by
        // index through chooseMenuEntry.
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
// Plays a whole drag, so a slider at rest sees onEditingChanged(true), the new value, then
// onEditingChanged(false). The chain stops at the first step that fails.
bool Control::setValue(double v) { return beginDrag() && dragTo(v) && endDrag(); }
bool Control::beginDrag() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl& h, const std::string& p) {
        if (n.kind != Kind::slider || !n.number) return false;
        // Indexing the map adds a false entry for a path not seen before, so the callback runs
        // only when a drag starts; a second beginDrag succeeds silently.
        if (!h.dragging[p] && n.onEditingChanged) n.onEditingChanged(true);
        h.dragging[p] = true;
        return true;
    });
}
bool Control::dragTo(double v) {
    return impl_ && impl_->operate([v](const Node& n, FormHost::Impl& h, const std::string& p) {
        if (n.kind != Kind::slider || !n.number) return false;
        // A drag without a preceding beginDrag opens itself, so the editing callback still comes
        // before the first value.
        if (!h.dragging[p]) {
            if (n.onEditingChanged) n.onEditingChanged(true);
            h.dragging[p] = true;
        }
        n.number->set(snapped(n, v));
        return true;
    });
}
// Goes to the host directly instead of through operate, and therefore calls update itself. The
// result tells whether a drag was open; without one the callback is skipped but the update still
// runs.
bool Control::endDrag() {
    if (!impl_) return false;
    auto h = impl_->host.lock();
    if (!h) return false;
    const ShownElement* e = h->find(impl_->name, impl_->occurrence, impl_->path);
    if (!e || e->node->kind != Kind::slider) return false;
    const std::string p = e->path;
    const bool was = h->dragging[p];
    // The entry is removed before the callback runs, so code called from there already finds the
    // drag ended.
    h->dragging.erase(p);
    if (was && e->node->onEditingChanged) {
        // Calling a copy keeps the function alive even if the callback causes the node that holds
        // it to be replaced.
        auto f = e->node->onEditingChanged;
        f(false);
    }
    h->update();
    return was;
}
namespace {
// One step of a stepper up or down, landing within its range: a value outside it (typed into a
// field beside the stepper) steps to the nearer bound. False when the value stays as it is.
bool stepStepper(const Node& n, double direction) {
    // The negated comparison refuses NaN bounds as well as reversed ones; std::clamp is undefined
    // when the lower bound exceeds the upper.
    if (n.kind != Kind::stepper || !n.number || !(n.lower <= n.upper)) return false;
    const double v = n.number->get();
    if (!std::isfinite(v)) return false;
    // A step of 0 or less counts as 1. In the range 0 to 10 with step 4, going up from 9 gives 13
    // and lands on 10; going down from 25 gives 21 and also lands on 10.
    const double next = std::clamp(v + direction * (n.step > 0 ? n.step : 1), n.lower, n.upper);
    // At a bound nothing is written, so the setter does not run for a step without effect.
    if (next == v) return false;
    n.number->set(next);
    return true;
}
}  // namespace

bool Control::increment() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl&, const std::string&) { return stepStepper(n, 1); });
}
bool Control::decrement() {
    return impl_ && impl_->operate([](const Node& n, FormHost::Impl&, const std::string&) { return stepStepper(n, -1); });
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
// Replaces the whole text rather than appending to it, and does not trigger onSubmit; that takes a
// separate submit().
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
        // Without opacity support the alpha is forced to 1, so a translucent pick is stored as
        // opaque.
        n.color->set(n.supportsOpacity ? c.clamped() : c.clamped().withAlpha(1));
        return true;
    });
}

namespace {
std::vector<std::string> itemTitles(const std::vector<Node>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) {
        // Disabled buttons stay in the list although choosing them fails; hidden items and
        // dividers are left out.
        if (!i.hidden && i.kind == Kind::button) out.push_back(i.title);
    }
    return out;
}
bool chooseIn(const std::vector<Node>& items, const std::string& title) {
    for (const auto& i : items) {
        if (i.hidden || i.kind != Kind::button || i.title != title) continue;
        // The first visible button with the title settles the outcome: if it is disabled or has no
        // action, later items of the same title are not tried.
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
// The items of a menu button's pop-up menu or of a context menu in the order `menuEntries` and
// `contextMenuEntries` give them.
std::vector<const Node*> menuNodes(const std::vector<Node>& items) {
    // The pointers lead into the given vector, so they hold only while it is neither changed nor
    // destroyed. Listing and choosing both go through this filter, which keeps their indices in
    // step.
    std::vector<const Node*> out;
    for (const auto& i : items) {
        if (!i.hidden && (i.kind == Kind::button || i.kind == Kind::divider)) out.push_back(&i);
    }
    return out;
}

std::vector<MenuEntry> itemEntries(const std::vector<Node>& items) {
    std::vector<MenuEntry> out;
    for (const Node* i : menuNodes(items)) {
        const bool divider = i->kind == Kind::divider;
        // The third field uses the same conditions as chooseItemAt, so an entry marked true is one
        // that can be chosen. The last field marks the current selection, which these items do not
        // have.
        out.push_back({divider ? std::string() : i->title, divider, !divider && !i->disabled && i->action, false});
    }
    return out;
}

// The index counts visible buttons and dividers: for Copy, a hidden item, a divider and Paste,
// index 2 is Paste. A divider's index or one past the end gives false.
bool chooseItemAt(const std::vector<Node>& items, std::size_t index) {
    const auto nodes = menuNodes(items);
    if (index >= nodes.size()) return false;
    const Node& item = *nodes[index];
    if (item.kind != Kind::button || item.disabled || !item.action) return false;
    item.action();
    return true;
}

std::string numberText(double v) {
    if (!std::isfinite(v)) return "-";
    char buf[32];
    // Four significant digits: 0.123456 becomes 0.1235 and 12346 becomes 1.235e+04. The longest
    // such text fits the buffer easily.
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
        // Dividers keep their place here, unlike in options(), so an entry's position is the
        // picker index that chooseMenuEntry expects.
        for (std::size_t i = 0; i < n.picker->titles.size(); ++i) {
            const bool divider = n.picker->dividers[i];
            out.push_back({divider ? std::string() : n.picker->titles[i], divider, !divider, sel && *sel == i});
        }
    } else if (n.kind == Kind::menuButton) {
        out = itemEntries(n.menu);
    }
    return out;
}

std::vector<MenuEntry> Control::contextMenuEntries() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    return e ? itemEntries(e->node->contextMenu) : std::vector<MenuEntry>{};
}

bool Control::chooseContextMenuEntry(std::size_t index) {
    return impl_ && impl_->operate([index](const Node& n, FormHost::Impl&, const std::string&) { return chooseItemAt(n.contextMenu, index); });
}

// Takes a position from menuEntries. The index is applied to the menu as it is now, so an entry
// list taken before a change may point at a different item.
bool Control::chooseMenuEntry(std::size_t index) {
    return impl_ && impl_->operate([index](const Node& n, FormHost::Impl&, const std::string&) {
        if (n.kind == Kind::picker && n.picker) {
            if (index >= n.picker->titles.size() || n.picker->dividers[index]) return false;
            n.picker->selectIndex(index);
            return true;
        }
        return n.kind == Kind::menuButton && chooseItemAt(n.menu, index);
    });
}

std::string Control::valueText() const {
    auto e = impl_ ? impl_->resolve() : nullptr;
    if (!e) return {};
    const Node& n = *e->node;
    switch (n.kind) {
        // A toggle without a binding reads as off, whereas isOn() gives nullopt for it.
        case Kind::toggle: return n.boolValue && n.boolValue->get() ? "on" : "off";
        case Kind::picker:
        // Tab views share the picker data, so both kinds read their title through selection(),
        // which resolves the control once more.
        case Kind::tabView: return selection().value_or("");
        case Kind::slider:
        case Kind::stepper:
            // A non-empty accessibility value takes precedence over the plain number, so the text
            // can carry wording or units the number lacks.
            if (!n.accessibilityValue.empty()) return n.accessibilityValue;
            return n.number ? numberText(n.number->get()) : std::string();
        case Kind::textField: return n.string ? n.string->get() : std::string();
        // Keeps up to nine characters of the hex text when opacity is supported and up to seven
        // otherwise.
        case Kind::colorWell: return n.color ? n.color->get().hex().substr(0, n.supportsOpacity ? 9 : 7) : std::string();
        default: return {};
    }
}

}  // namespace platform::forms
