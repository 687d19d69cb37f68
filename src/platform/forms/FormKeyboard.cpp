// The keyboard in a form host outside text editing: alerts and their buttons, Return and Escape,
// Tab between controls (the tab bar among them), Space and the arrows on the control that has the
// keyboard, and Ctrl-Tab between tabs.

#include "platform/forms/FormHostImpl.hpp"

namespace platform::forms {

std::optional<AlertView> FormHost::alert() const {
    const AlertSpec* a = impl_->presentedAlert();
    if (!a) return std::nullopt;
    AlertView v{a->title, a->message, {}};
    for (const auto& b : a->buttons) v.buttons.push_back(b.title);
    return v;
}

// `title` is matched against the titles that `alert` hands out; where two buttons share one, the
// first is pressed.
bool FormHost::pressAlertButton(const std::string& title) {
    const AlertSpec* a = impl_->presentedAlert();
    if (!a) return false;
    // The button's action may change the state that the alert comes from, so the buttons and
    // `onDismiss` are read from a copy.
    const AlertSpec copy = *a;
    for (const auto& b : copy.buttons) {
        if (b.title != title) continue;
        if (b.action) b.action();
        // Runs after the action and also for a button without one; the single update that follows
        // then shows the effect of both.
        if (copy.onDismiss) copy.onDismiss();
        impl_->update();
        return true;
    }
    return false;
}

namespace {
// Presses a button that a key found, unless it is disabled.
bool pressFound(FormHost::Impl& h, const ShownElement& e) {
    // Both key handlers return this result directly, so a disabled button that carries the key
    // ends the search instead of passing the key on.
    if (!e.enabled || !e.node->action) return false;
    // The function is copied out of the node first, since the action may lead to a rebuild that
    // replaces the tree `e` points into.
    auto f = e.node->action;
    f();
    h.update();
    return true;
}
}  // namespace

// A presented alert is the frontmost sheet: its default button carries the default action's
// shortcut and its cancel button the cancel role (see `alertContent`).
bool FormHost::pressReturn() {
    for (const ShownElement* e : impl_->frontElements()) {
        if (e->node->kind == Kind::button && e->node->shortcut == KeyboardShortcut::defaultAction) {
            return pressFound(*impl_, *e);
        }
    }
    return false;
}

bool FormHost::pressEscape() {
    for (const ShownElement* e : impl_->frontElements()) {
        // Either mark is enough, and the first such button in element order decides. If it is
        // disabled, the sheet's own `onDismiss` below is not tried.
        if (e->node->kind == Kind::button &&
            (e->node->shortcut == KeyboardShortcut::cancelAction || e->node->role == ButtonRole::cancel)) {
            return pressFound(*impl_, *e);
        }
    }
    // Reached when no cancel button was found. The sheet is not removed here: `onDismiss` changes
    // the state and the update rebuilds from it. Without an `onDismiss` the key counts as
    // unhandled.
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

std::optional<Control> FormHost::focusedControl() const {
    if (const ShownElement* field = impl_->editedField()) return controlWithPath(field->path);
    if (const ShownElement* e = impl_->focusedElement()) return controlWithPath(e->path);
    return std::nullopt;
}

bool FormHost::focusNextControl(bool backwards) {
    std::vector<const ShownElement*> candidates;
    for (const ShownElement* e : impl_->frontElements()) {
        if (isControlKind(e->node->kind) && e->enabled) candidates.push_back(e);
    }
    if (candidates.empty()) return false;
    const auto current = impl_->editing ? impl_->editing : impl_->keyFocus;
    // The start when no control has the keyboard, or when the one that had it is no longer among
    // the candidates: the first, or the last when going backwards.
    std::size_t next = backwards ? candidates.size() - 1 : 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (current && candidates[i]->path == *current) {
            // Wraps at both ends. Of 4 candidates, backwards from 0 gives (0 + 3) % 4 = 3; adding
            // the count before subtracting keeps the unsigned index from going below zero.
            next = backwards ? (i + candidates.size() - 1) % candidates.size() : (i + 1) % candidates.size();
        }
    }
    const ShownElement* target = candidates[next];
    // Both are cleared before one is set, so that a text field and another control do not hold the
    // keyboard together.
    impl_->editing.reset();
    impl_->keyFocus.reset();
    // The end lies beyond any text, so the selection covers the field's whole text. A field that
    // is not editable takes the plain key focus instead.
    if (Impl::isEditable(*target)) impl_->beginEditing(target->path, TextSelection{0, SIZE_MAX});
    else impl_->keyFocus = target->path;
    // The tab bar takes the keyboard with its ring on the selected tab.
    const auto& picker = target->node->picker;
    const auto selected = target->node->kind == Kind::tabView && picker && picker->selectedIndex ? picker->selectedIndex() : std::nullopt;
    impl_->tabFocus = selected.value_or(0);
    return true;
}

bool FormHost::pressSpace(const Rect& bounds) {
    const ShownElement* e = impl_->focusedElement();
    if (!e) return false;
    Control control = controlWithPath(e->path);
    switch (e->node->kind) {
        case Kind::toggle: return control.toggle();
        case Kind::button: return control.press();
        case Kind::tabView: {
            // The ring's index was stored earlier and the tabs may have become fewer since, so it
            // is checked against the present titles.
            if (!e->node->picker || impl_->tabFocus >= e->node->picker->titles.size()) return false;
            const auto select = e->node->picker->selectIndex;
            select(impl_->tabFocus);
            impl_->update();
            return true;
        }
        case Kind::picker:
            // Segmented and inline pickers show their options already and are worked with the
            // arrows; a menu picker goes on to the pop-up request below.
            if (!e->node->picker || e->node->picker->style != PickerStyle::menu) return false;
            [[fallthrough]];
        case Kind::colorWell:
        case Kind::menuButton: {
            const auto placed = impl_->placementOf(e->path, bounds);
            if (!placed || !impl_->popUpHandler) return false;
            const auto handler = impl_->popUpHandler;
            // The pop-up is anchored to the control without its title; when no separate part was
            // recorded, the whole rectangle serves.
            handler(PopUpRequest{control, placed->part.isEmpty() ? placed->rect : placed->part});
            return true;
        }
        default: return false;
    }
}

namespace {
// The index of the next choice of a picker from `from` (none: before the first or after the last)
// in a direction, skipping dividers; none at the end.
std::optional<std::size_t> nextChoice(const PickerData& p, std::optional<std::size_t> from, bool forward) {
    // Signed, so that -1 and the count can stand for the places before the first and after the
    // last choice. With three entries and a divider at 1, forward from 0 gives 2, and forward from
    // 2 gives none.
    const auto count = static_cast<std::ptrdiff_t>(p.titles.size());
    std::ptrdiff_t i = from ? static_cast<std::ptrdiff_t>(*from) : (forward ? -1 : count);
    for (i += forward ? 1 : -1; i >= 0 && i < count; i += forward ? 1 : -1) {
        if (!p.dividers[static_cast<std::size_t>(i)]) return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}
}  // namespace

bool FormHost::pressArrow(Arrow arrow) {
    const ShownElement* e = impl_->focusedElement();
    if (!e) return false;
    const Node& n = *e->node;
    Control control = controlWithPath(e->path);
    // Up and right raise a value; left and up go back among options.
    const bool raise = arrow == Arrow::up || arrow == Arrow::right;
    const bool forward = arrow == Arrow::down || arrow == Arrow::right;
    switch (n.kind) {
        case Kind::tabView: {
            if (!n.picker) return false;
            // Moves the ring alone; the shown tab changes when Space selects it.
            const auto next = nextChoice(*n.picker, impl_->tabFocus, forward);
            if (!next) return false;
            impl_->tabFocus = *next;
            return true;
        }
        case Kind::slider: {
            if (!n.number) return false;
            // Without a step of its own a slider moves by a twentieth of its range: 0.5 on a range
            // from 0 to 10.
            const double step = n.step > 0 ? n.step : (n.upper - n.lower) / 20;
            const double before = n.number->get();
            // The value is compared before and after, so a key press that changes nothing reports
            // false even where `setValue` succeeds.
            return control.setValue(before + (raise ? step : -step)) && control.value() != before;
        }
        case Kind::stepper: return raise ? control.increment() : control.decrement();
        case Kind::picker: {
            if (!n.picker || n.picker->style == PickerStyle::menu) return false;
            const auto selected = n.picker->selectedIndex ? n.picker->selectedIndex() : std::nullopt;
            const auto next = nextChoice(*n.picker, selected, forward);
            return next && control.chooseMenuEntry(*next);
        }
        default: return false;
    }
}

std::optional<std::string> FormHost::focusedTab() const {
    const ShownElement* e = impl_->focusedElement();
    if (!e || e->node->kind != Kind::tabView || !e->node->picker || impl_->tabFocus >= e->node->picker->titles.size())
        return std::nullopt;
    return e->node->picker->titles[impl_->tabFocus];
}

bool FormHost::selectNextTab(bool backwards) {
    for (const ShownElement* e : impl_->frontElements()) {
        const Node& n = *e->node;
        if (n.kind != Kind::tabView || !n.picker || n.picker->titles.empty() || !e->enabled) continue;
        const std::size_t count = n.picker->titles.size();
        const auto selected = n.picker->selectedIndex ? n.picker->selectedIndex() : std::nullopt;
        // Adding count - 1 goes back by one with wrapping: of 3 tabs, backwards from 0 gives (0 +
        // 2) % 3 = 2. With no selection it starts at the first tab.
        const std::size_t next = selected ? (*selected + (backwards ? count - 1 : 1)) % count : 0;
        // When this tab view has the keyboard, its ring moves along with the selection.
        if (impl_->keyFocus == e->path) impl_->tabFocus = next;
        const auto select = n.picker->selectIndex;
        select(next);
        impl_->update();
        return true;
    }
    return false;
}

}  // namespace platform::forms
