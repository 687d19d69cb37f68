#pragma once
// A view that hosts a declarative form: it draws the form and shows it (its hooks run) while its
// window is on screen. It takes clicks and keys as a person's: a click gives a text field the
// keyboard, selects a tab or presses a button; typed keys edit the field, which answers the
// editing commands (cut, copy and paste through the general pasteboard, select all, delete).

#include <memory>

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
    /// A click gives a text field the keyboard, selects a tab or presses a button.
    void mouseDown(const UIEvent& event) override;
    /// "cut:", "copy:" and "delete:" while the edited field has a selection, "paste:" while the
    /// pasteboard holds text, "selectAll:" while a field is edited; nothing else (no undo).
    bool respondsToAction(const std::string& action) const override;
    bool performAction(const std::string& action) override;
    /// The size the form takes at the view's width.
    Size fittingSize() const;

private:
    std::shared_ptr<forms::FormHost> host_;
};

}  // namespace platform
