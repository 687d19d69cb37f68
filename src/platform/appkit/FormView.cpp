#include "platform/appkit/FormView.hpp"

#include "platform/appkit/Application.hpp"

namespace platform {

namespace {
// Return and Escape reach the form's default and cancel buttons.
class FormKeys {
public:
    static bool handle(forms::FormHost& host, const UIEvent& e) {
        if (e.keyCode == 36 || e.keyCode == 76) return host.pressReturn();
        if (e.keyCode == 53) return host.pressEscape();
        return false;
    }
};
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
    if (host_) host_->setVisible(visible);
}

Size FormView::fittingSize() const { return host_ ? host_->fittingSize(frame().width()) : Size{}; }

bool FormView::acceptsFirstResponder() const { return true; }

void FormView::keyDown(const UIEvent& e) {
    if (host_ && FormKeys::handle(*host_, e)) {
        setNeedsDisplay();
        return;
    }
    View::keyDown(e);
}

void FormView::mouseDown(const UIEvent& e) {
    if (!host_) return;
    if (auto control = host_->controlAt(convertFromWindow(e.locationInWindow), bounds()); control && control->press()) {
        setNeedsDisplay();
        return;
    }
    View::mouseDown(e);
}

}  // namespace platform
