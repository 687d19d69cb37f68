#include "platform/appkit/FormView.hpp"

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/input/Event.hpp"

namespace platform {

namespace {
enum KeyCode : std::uint16_t {
    kTab = 48,
    kReturn = 36,
    kEnter = 76,
    kEscape = 53,
    kDelete = 51,
    kLeftArrow = 123,
    kRightArrow = 124,
};

// Keys of the text field that has the keyboard; false for those it leaves to the form.
bool editField(forms::FormHost& host, const UIEvent& e) {
    if (!host.focusedField()) return false;
    switch (e.keyCode) {
        case kDelete: return host.deleteBackward();
        case kLeftArrow: return host.moveCaret(-1);
        case kRightArrow: return host.moveCaret(1);
        default: break;
    }
    if (e.characters.empty() || (e.modifierFlags & (ModifierFlag::command | ModifierFlag::control)) != 0) return false;
    for (const char c : e.characters) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return host.insertText(e.characters);
}

// Tab moves between the text fields; Return submits the field, else presses the form's default
// button; Escape presses the cancel button, else ends editing.
bool formKey(forms::FormHost& host, const UIEvent& e) {
    switch (e.keyCode) {
        case kTab: return host.focusNextField((e.modifierFlags & ModifierFlag::shift) != 0);
        case kReturn:
        case kEnter: return host.submitField() || host.pressReturn();
        case kEscape:
            if (host.pressEscape()) return true;
            if (!host.focusedField()) return false;
            host.endEditing();
            return true;
        default: return false;
    }
}
}  // namespace

FormView::FormView(std::shared_ptr<forms::FormHost> host, Rect frame) : View(frame), host_(std::move(host)) {
    setAutoresizingMask(widthSizable | heightSizable);
}

void FormView::draw(GraphicsContext& g, const Rect&) {
    if (!host_) return;
    host_->setLook(Application::shared().look());
    host_->draw(g, bounds());
}

void FormView::windowVisibilityChanged(bool visible) {
    if (!host_) return;
    if (!visible) host_->endEditing();
    host_->setVisible(visible);
}

Size FormView::fittingSize() const { return host_ ? host_->fittingSize(frame().width()) : Size{}; }

bool FormView::acceptsFirstResponder() const { return true; }

bool FormView::resignFirstResponder() {
    if (host_) host_->endEditing();
    setNeedsDisplay();
    return true;
}

void FormView::keyDown(const UIEvent& e) {
    if (host_ && (editField(*host_, e) || formKey(*host_, e))) {
        setNeedsDisplay();
        return;
    }
    View::keyDown(e);
}

void FormView::mouseDown(const UIEvent& e) {
    if (!host_) return;
    const bool editing = host_->focusedField().has_value();
    const bool taken = host_->click(convertFromWindow(e.locationInWindow), bounds());
    if (taken || editing) setNeedsDisplay();
    if (!taken) View::mouseDown(e);
}

bool FormView::respondsToAction(const std::string& action) const {
    if (!host_ || !host_->focusedField()) return false;
    const auto selection = host_->selection();
    if (action == "copy:" || action == "cut:" || action == "delete:") return selection && !selection->isCaret();
    if (action == "paste:") return Pasteboard::general().string().has_value();
    return action == "selectAll:";
}

bool FormView::performAction(const std::string& action) {
    if (!respondsToAction(action)) return false;
    bool done = false;
    if (action == "selectAll:") {
        done = host_->selectAll();
    } else if (action == "paste:") {
        done = host_->insertText(*Pasteboard::general().string());
        if (!done) Application::shared().beep();
    } else {
        if (action != "delete:") {
            Pasteboard::general().clearContents();
            Pasteboard::general().setString(host_->selectedText());
        }
        done = action == "copy:" || host_->deleteBackward();
    }
    setNeedsDisplay();
    return done;
}

}  // namespace platform
