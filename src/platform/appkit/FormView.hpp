#pragma once
// A view that hosts a declarative form: it draws the form and shows it (its hooks run) while its
// window is on screen.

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
    /// Return presses the form's default button, Escape its cancel button.
    void keyDown(const UIEvent& event) override;
    /// A click presses the button under it.
    void mouseDown(const UIEvent& event) override;
    /// The size the form takes at the view's width.
    Size fittingSize() const;

private:
    std::shared_ptr<forms::FormHost> host_;
};

}  // namespace platform
