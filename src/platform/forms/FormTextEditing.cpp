// Editing the text field that has the keyboard: its selection, typing and pasting, deleting,
// moving the caret, Tab between fields and Return to the field's submission.

#include "platform/forms/FormHostImpl.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/foundation/Localization.hpp"

namespace platform::forms {

// Turns the stored selection into byte offsets valid for `text`: each end is capped at the length,
// then moved back to the first byte of a UTF-8 character, so that no character is cut in two. With
// a two-byte "é", SIZE_MAX gives 2 and offset 1 gives 0. The stored selection stays as it is, so
// SIZE_MAX means the end of whatever text is there when it is read.
TextSelection FormHost::Impl::clamped(const std::string& text) const {
    auto boundary = [&text](std::size_t i) {
        i = std::min(i, text.size());
        while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
        return i;
    };
    // The ends may be stored in either order; sorting them keeps `end - start` from wrapping below
    // zero in the callers.
    return TextSelection{boundary(std::min(selection.start, selection.end)), boundary(std::max(selection.start, selection.end))};
}

void FormHost::Impl::beginEditing(const std::string& path, TextSelection sel) {
    editing = path;
    selection = sel;
}

// `field` points into the tree that the write rebuilds, so callers must not use it after this
// returns.
void FormHost::Impl::store(const ShownElement& field, std::string text, std::size_t caret) {
    const auto binding = *field.node->string;  // the tree is rebuilt by the change
    selection = TextSelection{caret, caret};
    binding.set(std::move(text));
    update();
}

std::optional<Control> FormHost::focusedField() const {
    const ShownElement* field = impl_->editedField();
    if (!field) return std::nullopt;
    return controlWithPath(field->path);
}

bool FormHost::focus(const Control& field) {
    if (!field.impl_ || field.impl_->host.lock() != impl_) return false;
    const ShownElement* e = field.impl_->resolve();
    if (!e) return false;
    const std::string path = e->path;
    const auto previous = impl_->editing;
    // The path is tried out by setting it: if editedField() then finds nothing, the previous one
    // comes back and the selection is untouched.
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
    const ShownElement* field = impl_->editedField();
    if (!field) return std::nullopt;
    return impl_->clamped(field->node->string->get());
}

std::string FormHost::selectedText() const {
    const ShownElement* field = impl_->editedField();
    if (!field) return {};
    const std::string text = field->node->string->get();
    const auto sel = impl_->clamped(text);
    return text.substr(sel.start, sel.end - sel.start);
}

bool FormHost::insertText(std::string_view typed) {
    const ShownElement* field = impl_->editedField();
    if (!field) return false;
    const auto line = singleLineText(typed);
    if (!line) return false;
    std::string text = field->node->string->get();
    const auto sel = impl_->clamped(text);
    // Counts bytes, with the selected part already taken off; text that would go over the limit is
    // refused whole, not cut.
    if (text.size() - (sel.end - sel.start) + line->size() > kLongestFieldText) return false;
    text.replace(sel.start, sel.end - sel.start, *line);
    // With "abcd", 1 to 3 selected and "XY" typed, the text becomes "aXYd" and the caret goes to 1
    // + 2 = 3.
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
    const ShownElement* field = impl_->editedField();
    if (!field) return false;
    std::string text = field->node->string->get();
    auto sel = impl_->clamped(text);
    // A bare caret is widened to the character before it. At the start of the text it stays bare,
    // and the next check returns false without a write.
    if (sel.isCaret()) sel.start = previousCharacter(text, sel.start);
    if (sel.isCaret()) return false;
    text.erase(sel.start, sel.end - sel.start);
    impl_->store(*field, std::move(text), sel.start);
    return true;
}

bool FormHost::moveCaret(int direction) {
    const ShownElement* field = impl_->editedField();
    if (!field) return false;
    const std::string text = field->node->string->get();
    const auto sel = impl_->clamped(text);
    // A selection collapses to its edge without a further step: 2 to 5 gives 2 going back and 5
    // going forward. A direction of 0 counts as forward.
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
    std::vector<const ShownElement*> fields;
    for (const ShownElement* e : impl_->frontElements()) {
        if (Impl::isEditable(*e)) fields.push_back(e);
    }
    if (fields.empty()) return false;
    // Stands when none of the fields is the one being edited.
    std::size_t next = backwards ? fields.size() - 1 : 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (impl_->editing && fields[i]->path == *impl_->editing) {
            // Wraps at both ends. The size is added before 1 is taken off because the index is
            // unsigned: backwards from field 0 of 3, (0 + 3 - 1) % 3 = 2.
            next = backwards ? (i + fields.size() - 1) % fields.size() : (i + 1) % fields.size();
        }
    }
    impl_->beginEditing(fields[next]->path, TextSelection{0, SIZE_MAX});
    return true;
}

bool FormHost::submitField() {
    const ShownElement* field = impl_->editedField();
    if (!field || !field->node->onSubmit) return false;
    // Copied because the handler may lead to a rebuild of the tree that holds it, which would
    // destroy the function while it runs.
    const auto submit = field->node->onSubmit;
    submit();
    impl_->update();
    return true;
}

}  // namespace platform::forms
