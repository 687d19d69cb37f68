#include "platform/appkit/FormView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/AppKitState.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/ColorPanel.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Pasteboard.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/input/Event.hpp"

namespace platform {

namespace {
enum KeyCode : std::uint16_t {
    kTab = 48,
    kSpace = 49,
    kReturn = 36,
    kEnter = 76,
    kEscape = 53,
    kDelete = 51,
    kLeftArrow = 123,
    kRightArrow = 124,
    kDownArrow = 125,
    kUpArrow = 126,
    kHomeKey = 115,
    kPageUpKey = 116,
    kEndKey = 119,
    kPageDownKey = 121,
};

// What a page key keeps in view of the page it leaves.
constexpr double kFormPageOverlap = 40;
// Room kept around a field scrolled into view.
constexpr double kFieldRevealMargin = 8;
// The narrowest a pop-up menu's row is cut to.
constexpr double kShortestMenuRow = 200;
// The least height left to the scrolled part of a form for its fixed parts to stay in view.
constexpr double kLeastScrolledHeight = 60;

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

// Tab moves between the controls and Ctrl-Tab between the tabs; Space and the arrows work the
// control that has the keyboard; Return (or the keypad's Enter) submits the field, else presses
// the form's default button; Escape presses the cancel button, else the control gives the
// keyboard up.
bool formKey(forms::FormHost& host, const UIEvent& e, const Rect& bounds) {
    const bool shift = (e.modifierFlags & ModifierFlag::shift) != 0;
    const bool plain = (e.modifierFlags & (ModifierFlag::command | ModifierFlag::control)) == 0;
    switch (e.keyCode) {
        case kTab: return plain ? host.focusNextControl(shift) : host.selectNextTab(shift);
        case kSpace: return plain && host.pressSpace(bounds);
        case kLeftArrow: return plain && host.pressArrow(forms::Arrow::left);
        case kRightArrow: return plain && host.pressArrow(forms::Arrow::right);
        case kUpArrow: return plain && host.pressArrow(forms::Arrow::up);
        case kDownArrow: return plain && host.pressArrow(forms::Arrow::down);
        case kReturn:
        case kEnter: return host.submitField() || host.pressReturn();
        case kEscape:
            if (host.pressEscape()) return true;
            if (!host.focusedControl()) return false;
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
    const Scrolling s = scrolling();
    const Rect b = bounds();
    // Each band of the view shows its part of the form: the top as laid out, the middle at the
    // scroll offset, the bottom at the end of the form.
    const auto band = [&](double from, double to, double shift) {
        if (!(to > from)) return;
        g.save();
        g.clipToRect(Rect(b.minX(), b.minY() + from, b.width(), to - from));
        g.translate(b.minX(), b.minY() - shift);
        host_->draw(g, s.content);
        g.restore();
    };
    const double height = b.height();
    if (s.top > 0 || s.bottom > 0) {
        band(0, s.top, 0);
        band(s.top, height - s.bottom, s.offset);
        band(height - s.bottom, height, s.most);
        if (s.bottom > 0) g.fill(Path::rect(Rect(b.minX(), b.maxY() - s.bottom, b.width(), 1)), g.color(SystemColor::separator));
    } else {
        g.save();
        g.translate(b.minX(), b.minY() - s.offset);
        host_->draw(g, s.content);
        g.restore();
    }
    if (const auto knob = scrollIndicatorFrame()) {
        const Color ink = g.color(SystemColor::label);
        g.fill(Path::roundedRect(*knob, knob->width() / 2), ink.withAlpha(0.35));
    }
}

Rect FormView::contentBounds() const {
    const Rect b = bounds();
    const double fitting = host_ ? host_->fittingSize(b.width()).height : 0;
    return Rect(0, 0, b.width(), std::max(b.height(), std::isfinite(fitting) ? std::ceil(fitting) : 0.0));
}

double FormView::maxScrollOffset() const { return std::max(0.0, contentBounds().height() - bounds().height()); }

double FormView::scrollOffset() const {
    // A sheet hangs from the top of the form.
    if (!host_ || !host_->sheets().empty()) return 0;
    // A tab shown anew starts at its top.
    if (auto tab = host_->selectedTab(); tab != offsetTab_) {
        offsetTab_ = std::move(tab);
        offset_ = 0;
    }
    return std::clamp(offset_, 0.0, maxScrollOffset());
}

FormView::Scrolling FormView::scrolling() const {
    Scrolling s;
    s.content = contentBounds();
    s.most = std::max(0.0, s.content.height() - bounds().height());
    s.offset = scrollOffset();
    // The fixed parts stay while the form overflows with nothing presented over it, and as long
    // as they leave the scrolled part room.
    if (s.most > 0 && host_ && host_->sheets().empty() && !host_->alert()) {
        const auto bands = host_->fixedBands(s.content);
        if (bounds().height() - bands.top - bands.bottom >= kLeastScrolledHeight) {
            s.top = bands.top;
            s.bottom = bands.bottom;
        }
    }
    return s;
}

void FormView::scrollTo(double offset) {
    if (!std::isfinite(offset)) return;
    (void)scrollOffset();  // forgets the offset of a tab no longer shown
    const double next = std::clamp(offset, 0.0, maxScrollOffset());
    if (next == offset_) return;
    offset_ = next;
    setNeedsDisplay();
}

void FormView::scrollToVisible(const Rect& r) {
    const Scrolling s = scrolling();
    // A part kept in view is always shown; the scrolled part shows its content from `top`.
    if ((s.top > 0 && r.maxY() <= s.top) || (s.bottom > 0 && r.minY() >= s.content.maxY() - s.bottom)) return;
    const double shown = bounds().height() - s.top - s.bottom;
    const double top = s.offset + s.top;
    if (r.minY() < top || r.height() > shown) scrollTo(r.minY() - s.top);
    else if (r.maxY() > top + shown) scrollTo(r.maxY() - s.top - shown);
}

Point FormView::contentPoint(Point p, const Scrolling& s) const {
    const double y = p.y - bounds().minY();
    double shift = s.offset;
    if (s.top > 0 && y < s.top) shift = 0;
    else if (s.bottom > 0 && y >= bounds().height() - s.bottom) shift = s.most;
    return Point{p.x - bounds().minX(), y + shift};
}

Point FormView::viewPoint(Point p, const Scrolling& s) const {
    double shift = s.offset;
    if (s.top > 0 && p.y < s.top) shift = 0;
    else if (s.bottom > 0 && p.y >= s.content.maxY() - s.bottom) shift = s.most;
    return Point{p.x + bounds().minX(), p.y + bounds().minY() - shift};
}

Point FormView::contentPoint(Point p) const { return contentPoint(p, scrolling()); }

Point FormView::viewPoint(Point p) const { return viewPoint(p, scrolling()); }

std::optional<Rect> FormView::frameInView(const forms::Control& control) const {
    if (!host_) return std::nullopt;
    const Scrolling s = scrolling();
    const auto r = host_->frameOf(control, s.content);
    if (!r) return std::nullopt;
    return Rect(viewPoint(r->origin, s), r->size);
}

std::optional<Rect> FormView::scrollIndicatorFrame() const {
    const Scrolling s = scrolling();
    if (!(s.most > 0) || (host_ && !host_->sheets().empty())) return std::nullopt;
    // An overlay knob on the trailing edge of the scrolled part: its length is the share of the
    // scrolled content in view, its place the scroll offset.
    const Rect b = bounds();
    constexpr double inset = 3, thickness = 6, shortest = 24;
    const double shown = b.height() - s.top - s.bottom;
    const double track = std::max(0.0, shown - 2 * inset);
    const double length = std::clamp(track * shown / (s.content.height() - s.top - s.bottom), std::min(shortest, track), track);
    const double y = b.minY() + s.top + inset + (track - length) * s.offset / s.most;
    return Rect(b.maxX() - inset - thickness, y, thickness, length);
}

void FormView::revealFocusedField() {
    // A sheet's controls show with the sheet at the top of the form. The control that has the
    // keyboard is an edited field, or any control Tab reached.
    const auto focused = host_ && host_->sheets().empty() ? host_->focusedControl() : std::nullopt;
    if (!focused) return;
    if (const auto r = host_->frameOf(*focused, contentBounds())) scrollToVisible(r->insetBy(0, -kFieldRevealMargin));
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
    takePopUps();
    if (host_ && (editField(*host_, e) || formKey(*host_, e, contentBounds()))) {
        revealFocusedField();
        setNeedsDisplay();
        return;
    }
    if (host_ && host_->sheets().empty() && maxScrollOffset() > 0) {
        // A page is the height of the scrolled part.
        const Scrolling s = scrolling();
        const double page = std::max(kFormPageOverlap, bounds().height() - s.top - s.bottom - kFormPageOverlap);
        switch (e.keyCode) {
            case kPageUpKey: return scrollTo(scrollOffset() - page);
            case kPageDownKey: return scrollTo(scrollOffset() + page);
            case kHomeKey: return scrollTo(0);
            case kEndKey: return scrollTo(maxScrollOffset());
            default: break;
        }
    }
    View::keyDown(e);
}

void FormView::mouseDown(const UIEvent& e) {
    if (!host_) return;
    takePopUps();
    // A Control-click is a secondary click where the form has a context menu.
    if ((e.modifierFlags & ModifierFlag::control) != 0 &&
        host_->secondaryClick(contentPoint(convertFromWindow(e.locationInWindow)), contentBounds()))
        return;
    const bool editing = host_->focusedControl().has_value();
    const bool taken = host_->click(contentPoint(convertFromWindow(e.locationInWindow)), contentBounds());
    if (taken) revealFocusedField();
    if (taken || editing) setNeedsDisplay();
    if (!taken) View::mouseDown(e);
}

void FormView::rightMouseDown(const UIEvent& e) {
    if (!host_) return View::rightMouseDown(e);
    takePopUps();
    if (!host_->secondaryClick(contentPoint(convertFromWindow(e.locationInWindow)), contentBounds())) View::rightMouseDown(e);
}

void FormView::scrollWheel(const UIEvent& e) {
    // Only a form that overflows, with no sheet over it, scrolls; anything else goes on.
    if (!host_ || maxScrollOffset() <= 0 || !host_->sheets().empty()) return View::scrollWheel(e);
    const double dy = std::isfinite(e.scrollingDeltaY) ? e.scrollingDeltaY : 0;
    // A positive delta moves the content down, towards its top.
    scrollTo(scrollOffset() - dy);
}

void FormView::mouseDragged(const UIEvent& e) {
    if (host_ && host_->drag(contentPoint(convertFromWindow(e.locationInWindow)), contentBounds())) {
        setNeedsDisplay();
        return;
    }
    View::mouseDragged(e);
}

void FormView::mouseUp(const UIEvent& e) {
    if (host_ && host_->release(contentPoint(convertFromWindow(e.locationInWindow)), contentBounds())) {
        setNeedsDisplay();
        return;
    }
    View::mouseUp(e);
}

Rect FormView::rectInView(const Rect& inContent) const { return Rect(viewPoint(inContent.origin), inContent.size); }

std::vector<forms::ControlTarget> FormView::targetsInView(const forms::Control& control) const {
    std::vector<forms::ControlTarget> out;
    if (!host_) return out;
    const Rect visible = visibleRect();
    const Scrolling s = scrolling();
    for (auto t : host_->targetsOf(control, s.content)) {
        const Rect inContent = t.rect;
        t.rect = Rect(viewPoint(inContent.origin, s), inContent.size);
        // Only a place whose middle is on screen, not under a part kept in view, takes a click
        // there.
        const Point middle = t.rect.center();
        if (visible.contains(middle) && inContent.contains(contentPoint(middle, s))) out.push_back(std::move(t));
    }
    return out;
}

Rect FormView::rectOnScreen(const Rect& inView) const {
    const Rect inWindow = convertRectToWindow(inView);
    const auto w = window();
    if (!w) return inWindow;
    const Rect f = w->frame();
    return Rect(f.minX() + inWindow.minX(), f.minY() + inWindow.minY(), inWindow.width(), inWindow.height())
        .flipped(appkit_detail::primaryHeight());
}

void FormView::takePopUps() {
    if (!host_) return;
    std::weak_ptr<View> weak = weak_from_this();
    host_->setPopUpHandler([weak](const forms::PopUpRequest& request) {
        if (auto self = std::static_pointer_cast<FormView>(weak.lock())) self->popUp(request);
    });
}

void FormView::popUp(const forms::PopUpRequest& request) {
    std::weak_ptr<View> weak = weak_from_this();
    const auto redraw = [weak] {
        if (auto self = weak.lock()) self->setNeedsDisplay();
    };
    forms::Control control = request.control;
    if (control.kind() == forms::Kind::colorWell) {
        ColorPanel::shared().show(control.color().value_or(Color::black()), [control, redraw](const Color& c) mutable {
            control.pickColor(c);
            redraw();
        });
        return;
    }
    auto menu = Menu::make(control.accessibilityLabel());
    MenuItemRef checked;
    const bool context = request.contextMenu;
    const auto entries = context ? control.contextMenuEntries() : control.menuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (entry.divider) {
            menu->addItem(MenuItem::separator());
            continue;
        }
        std::function<void(MenuItem&)> action;
        if (entry.enabled) {
            action = [control, i, context](MenuItem&) mutable { context ? control.chooseContextMenuEntry(i) : control.chooseMenuEntry(i); };
        }
        // A row is no wider than the window: a longer title is cut.
        auto item = MenuItem::make(forms::fittedText(entry.title, Font::system(13), std::max(kShortestMenuRow, bounds().width())), std::move(action));
        if (entry.checked) {
            item->setState(MenuItem::State::on);
            checked = item;
        }
        menu->addItem(item);
    }
    const Rect r = rectInView(request.frame);
    // A picker's menu shows its choice over the picker; a menu button's opens below it; a context
    // menu at the pointer.
    const bool picker = !context && control.kind() == forms::Kind::picker;
    const Point at = context ? viewPoint(request.point) : picker ? Point{r.minX(), r.midY() - 11} : Point{r.minX(), r.maxY() + 2};
    menu->popUp(picker ? checked : nullptr, at, shared_from_this(), [redraw](MenuItemRef) { redraw(); });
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
