#pragma once
// A view that hosts a declarative form: it draws the form and shows it (its hooks run) while its
// window is on screen. It takes clicks and keys as a person's: a click gives a text field the
// keyboard, selects a tab or an option, presses a button, flips a switch, steps a stepper or
// drags a slider's knob, and opens the pop-up menu of a picker or a menu button or the colour
// panel of a colour well; typed keys edit the field, which answers the editing commands (cut,
// copy and paste through the general pasteboard, select all, delete).
//
// A form taller than the view scrolls: the form is laid out at the view's width and its own
// height (its content coordinates, whose origin is the form's top left corner), and the view
// shows the part below the scroll offset; every point and rectangle of the form passes through
// `contentPoint`, `viewPoint` and `rectInView` between the view's coordinates and the form's. The
// wheel, the trackpad, Page Up, Page Down, Home and End move it; a field that takes the keyboard
// is scrolled into view; while the form overflows, a scroll indicator shows on the trailing edge.
// While a sheet shows, the form is shown from its top, where the sheet hangs, and goes back to
// where it was when the sheet goes; a tab of a tab view shown anew is shown from its top.
//
// A form may keep parts of it in view while the rest scrolls (`forms::FormHost::fixedBands`): a
// tab view's tab bar stays at the top and a row pinned to the bottom stays at the bottom; only the
// part between them scrolls, so the view shows three bands of the form: its top, the scrolled
// middle and its bottom. Clicks, drawing, the places of the controls, the page keys, the scroll
// indicator and a field scrolled into view all follow the same bands.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/View.hpp"
#include "platform/forms/FormHost.hpp"

namespace platform {

class FormView : public View {
public:
    explicit FormView(std::shared_ptr<forms::FormHost> host, Rect frame = Rect{});
    const std::shared_ptr<forms::FormHost>& host() const { return host_; }

    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& g, const Rect& dirty) override;
    void windowVisibilityChanged(bool visible) override;
    bool acceptsFirstResponder() const override;
    /// The field being edited gives the keyboard up.
    bool resignFirstResponder() override;
    /// Typed characters, Delete and the arrows edit the field that has the keyboard; Tab moves
    /// to the next control (the tab bar among them), Ctrl-Tab to the next tab; the arrows and
    /// Space work the control that has the keyboard; Return (and the keypad's Enter) submits
    /// the field or presses the form's default button, Escape its cancel button or ends editing.
    /// Page Up and Page Down scroll by a page, Home and End to the top and the end.
    void keyDown(const UIEvent& event) override;
    /// A click reaches the control under the pointer (see `forms::FormHost::click`); a
    /// Control-click opens a context menu where the form has one there.
    void mouseDown(const UIEvent& event) override;
    /// A secondary click opens the context menu of the view under the pointer, at the pointer
    /// (see `forms::FormHost::secondaryClick`).
    void rightMouseDown(const UIEvent& event) override;
    /// A slider's knob taken by the press follows the pointer until the button comes up.
    void mouseDragged(const UIEvent& event) override;
    void mouseUp(const UIEvent& event) override;
    /// Scrolls the form by the event's point deltas (a wheel's notches and a trackpad's samples).
    void scrollWheel(const UIEvent& event) override;
    /// "cut:", "copy:" and "delete:" while the edited field has a selection, "paste:" while the
    /// pasteboard holds text, "selectAll:" while a field is edited; nothing else (no undo).
    bool respondsToAction(const std::string& action) const override;
    bool performAction(const std::string& action) override;
    /// The size the form takes at the view's width.
    Size fittingSize() const;

    // ---- scrolling -------------------------------------------------------------------------------
    /// Where the form is laid out: its content coordinates, at the view's width and at least its
    /// height.
    Rect contentBounds() const;
    /// How far the form is scrolled: the content's y shown at the view's top edge.
    double scrollOffset() const;
    /// The largest scroll offset: how much taller the form is than the view (0 when it fits).
    double maxScrollOffset() const;
    /// Scrolls to an offset (kept within 0 … `maxScrollOffset`).
    void scrollTo(double offset);
    /// Scrolls as little as needed to show a rectangle of the content (its top when it is taller
    /// than the view).
    void scrollToVisible(const Rect& contentRect);
    /// A point of the view in content coordinates, and back.
    Point contentPoint(Point viewPoint) const;
    Point viewPoint(Point contentPoint) const;
    /// Where a control is drawn in the view's coordinates: its frame in the content less the
    /// scroll offset. None when the control is not drawn.
    std::optional<Rect> frameInView(const forms::Control& control) const;
    /// The scroll indicator's knob in the view's coordinates, while the form overflows.
    std::optional<Rect> scrollIndicatorFrame() const;

    /// A rectangle of the form in the view's coordinates.
    Rect rectInView(const Rect& inContent) const;
    /// Where a control takes clicks (see `forms::FormHost::targetsOf`), in the view's
    /// coordinates; only the places on screen.
    std::vector<forms::ControlTarget> targetsInView(const forms::Control& control) const;
    /// A rectangle of the view on screen (global top-left coordinates).
    Rect rectOnScreen(const Rect& inView) const;

private:
    /// How the form is shown now: where it is laid out, how far it is scrolled and the heights
    /// of the parts kept in view at the top and the bottom (0 without).
    struct Scrolling {
        Rect content;
        double offset = 0;
        double most = 0;
        double top = 0;
        double bottom = 0;
    };
    Scrolling scrolling() const;
    Point contentPoint(Point viewPoint, const Scrolling& s) const;
    Point viewPoint(Point contentPoint, const Scrolling& s) const;

    void revealFocusedField();
    /// Opens the pop-up menu or the colour panel a click or Space asks for.
    void popUp(const forms::PopUpRequest& request);
    void takePopUps();

    std::shared_ptr<forms::FormHost> host_;
    /// The scroll offset and the tab it was scrolled in: another tab starts at the top.
    mutable double offset_ = 0;
    mutable std::optional<std::string> offsetTab_;
};

}  // namespace platform
