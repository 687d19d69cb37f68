// The keyboard in a form host outside text editing: alerts and their buttons, Return and Escape,
// Tab between controls and Space on the control that has the keyboard.

#include "platform/forms/FormHostImpl.hpp"

namespace platform::forms {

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
    for (const ShownElement* e : impl_->frontElements()) {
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
    for (const ShownElement* e : impl_->frontElements()) {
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

std::optional<Control> FormHost::focusedControl() const {
    if (const ShownElement* field = impl_->editedField()) return controlWithPath(field->path);
    if (const ShownElement* e = impl_->focusedElement()) return controlWithPath(e->path);
    return std::nullopt;
}

bool FormHost::focusNextControl(bool backwards) {
    std::vector<const ShownElement*> candidates;
    for (const ShownElement* e : impl_->frontElements()) {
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
    const ShownElement* target = candidates[next];
    impl_->editing.reset();
    impl_->keyFocus.reset();
    if (Impl::isEditable(*target)) impl_->beginEditing(target->path, TextSelection{0, SIZE_MAX});
    else impl_->keyFocus = target->path;
    return true;
}

bool FormHost::pressSpace(const Rect& bounds) {
    const ShownElement* e = impl_->focusedElement();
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

}  // namespace platform::forms
