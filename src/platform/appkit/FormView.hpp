#pragma once
// A view that hosts a declarative form: it draws the form and shows it (its hooks run) while its
// window is on screen. It takes clicks and keys as a person's: a click gives a text field the
// keyboard, selects a tab or an option, presses a button, flips a switch, steps a stepper or
// drags a slider's knob, and opens the pop-up menu of a picker or a menu button or the colour
// panel of a colour well; typed keys edit the field, which answers the editing commands (cut,
// copy and paste through the general pasteboard, select all, delete).
//
// The form is laid out in its content bounds; every point and rectangle of the form passes
// through `contentPoint` and `rectInView` between the view's coordinates and the form's.

#include <memory>
#include <optional>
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
    /// to the next field; Return submits the field or presses the form's default button, Escape
    /// its cancel button or ends editing.
    void keyDown(const UIEvent& event) override;
    /// A click reaches the control under the pointer (see `forms::FormHost::click`).
    void mouseDown(const UIEvent& event) override;
    /// A slider's knob taken by the press follows the pointer until the button comes up.
    void mouseDragged(const UIEvent& event) override;
    void mouseUp(const UIEvent& event) override;
    /// "cut:", "copy:" and "delete:" while the edited field has a selection, "paste:" while the
    /// pasteboard holds text, "selectAll:" while a field is edited; nothing else (no undo).
    bool respondsToAction(const std::string& action) const override;
    bool performAction(const std::string& action) override;
    /// The size the form takes at the view's width.
    Size fittingSize() const;

    // ---- between the view and the form ---------------------------------------------------------
    /// The rectangle the form is laid out in, in the form's coordinates.
    Rect contentBounds() const;
    /// A point of the view in the form's coordinates.
    Point contentPoint(Point inView) const;
    /// A rectangle of the form in the view's coordinates.
    Rect rectInView(const Rect& inContent) const;
    /// Where a control of the form is drawn in the view; none when it is not drawn or lies
    /// wholly outside the part of the view on screen.
    std::optional<Rect> frameInView(const forms::Control& control) const;
    /// Where a control takes clicks (see `forms::FormHost::targetsOf`), in the view's
    /// coordinates; only the places on screen.
    std::vector<forms::ControlTarget> targetsInView(const forms::Control& control) const;
    /// A rectangle of the view on screen (global top-left coordinates).
    Rect rectOnScreen(const Rect& inView) const;

private:
    /// Opens the pop-up menu or the colour panel a click or Space asks for.
    void popUp(const forms::PopUpRequest& request);
    void takePopUps();

    std::shared_ptr<forms::FormHost> host_;
};

}  // namespace platform
