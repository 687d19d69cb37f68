#pragma once
// Views: a tree of rectangles that draw themselves into a drawing context and receive the
// pointer and the keyboard. A view's frame is in its superview's coordinates, its bounds in its
// own; y grows upwards unless the view is flipped. Events a view does not handle go on to its
// superview (its next responder), and from the content view to nowhere.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Cursor.hpp"
#include "platform/appkit/TrackingArea.hpp"
#include "platform/appkit/UIEvent.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/graphics/AffineTransform.hpp"
#include "platform/graphics/GraphicsContext.hpp"

namespace platform {

class Window;
class ClipView;
class ScrollView;

class View : public std::enable_shared_from_this<View> {
public:
    enum Autoresizing : std::uint32_t { notSizable = 0, widthSizable = 2, heightSizable = 16 };

    explicit View(Rect frame = Rect{});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- the tree ----------------------------------------------------------------------------
    void addSubview(std::shared_ptr<View> view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    /// Whether `other` is this view or lies below it.
    bool isDescendantOf(const View& ancestor) const;

    // ---- geometry ----------------------------------------------------------------------------
    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame);
    void setFrameSize(Size size) { setFrame(Rect(frame_.origin, size)); }
    void setFrameOrigin(Point origin) { setFrame(Rect(origin, frame_.size)); }
    /// The view's own coordinate space: the origin is the scroll offset of a clip view, the
    /// size is the frame's.
    Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
    void setBoundsOrigin(Point origin);
    virtual bool isFlipped() const { return false; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    /// Hidden itself or below a hidden view.
    bool isHiddenOrHasHiddenAncestor() const;
    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    /// The appearance this view and the views below it draw in; none takes the window's.
    std::optional<Appearance> appearance;
    void setAutoresizingMask(std::uint32_t mask) { autoresizing_ = mask; }
    std::uint32_t autoresizingMask() const { return autoresizing_; }

    /// From this view's coordinates to its window's (bottom-left origin).
    AffineTransform transformToWindow() const;
    Point convertToWindow(Point p) const { return transformToWindow().apply(p); }
    Point convertFromWindow(Point p) const { return transformToWindow().inverted().apply(p); }
    Rect convertRectToWindow(const Rect& r) const { return transformToWindow().apply(r); }
    Rect convertRectFromWindow(const Rect& r) const { return transformToWindow().inverted().apply(r); }
    /// Converts a point from another view of the same window (or from the window when null).
    Point convertPoint(Point p, const View* from) const;
    /// The part of the bounds that no clipping ancestor hides.
    Rect visibleRect() const;

    /// The deepest visible view under a point given in the superview's coordinates, or null.
    virtual std::shared_ptr<View> hitTest(Point pointInSuperview);

    // ---- drawing and layout --------------------------------------------------------------------
    void setNeedsDisplay(bool needs = true);
    bool needsDisplay() const { return needsDisplay_; }
    /// Draws the view's own content into its bounds; the context is set up in the view's
    /// coordinates and clipped to its bounds.
    virtual void draw(GraphicsContext& g, const Rect& dirtyRect);
    /// Draws this view and its subviews, this view's coordinates being given by `toImage`
    /// (the view's bounds are mapped to the context's user space by it).
    void displayTree(GraphicsContext& g, const AffineTransform& toImage);

    void setNeedsLayout(bool needs = true);
    bool needsLayout() const { return needsLayout_; }
    /// Places the subviews; the default does nothing (autoresizing follows frame changes).
    virtual void layout() {}
    /// Runs `layout` on this view and its subviews that need it, now.
    void layoutSubtreeIfNeeded();

    // ---- responding ------------------------------------------------------------------------------
    virtual bool acceptsFirstMouse(const UIEvent& event);
    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    virtual void mouseDown(const UIEvent& event);
    virtual void mouseDragged(const UIEvent& event);
    virtual void mouseUp(const UIEvent& event);
    virtual void rightMouseDown(const UIEvent& event);
    virtual void mouseMoved(const UIEvent& event);
    virtual void mouseEntered(const UIEvent& event);
    virtual void mouseExited(const UIEvent& event);
    virtual void scrollWheel(const UIEvent& event);
    /// Key presses; the default passes them to the superview, and the window beeps when no view
    /// takes them.
    virtual void keyDown(const UIEvent& event);
    /// Command-key combinations before they reach `keyDown`; true when taken.
    virtual bool performKeyEquivalent(const UIEvent& event);
    /// Named editing actions sent along the responder chain ("copy:", "selectAll:", ...).
    virtual bool respondsToAction(const std::string& action) const;
    virtual bool performAction(const std::string& action);

    // ---- tracking areas and cursor rectangles ---------------------------------------------------
    void addTrackingArea(TrackingAreaRef area);
    void removeTrackingArea(const TrackingAreaRef& area);
    const std::vector<TrackingAreaRef>& trackingAreas() const { return trackingAreas_; }
    /// Called when the view's visible rectangle may have changed; views that keep their own
    /// tracking areas replace them here.
    virtual void updateTrackingAreas() {}
    /// Asked to declare its cursor rectangles (with `addCursorRect`) whenever the window rebuilds
    /// them.
    virtual void resetCursorRects() {}
    void addCursorRect(const Rect& rect, Cursor cursor);
    void discardCursorRects() { cursorRects_.clear(); }
    struct CursorRect {
        Rect rect;
        Cursor cursor;
    };
    const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }

    // ---- scrolling -------------------------------------------------------------------------------
    std::shared_ptr<ScrollView> enclosingScrollView() const;
    /// Scrolls the enclosing clip view so that the rectangle (in this view's coordinates) shows;
    /// false when nothing had to move or there is no clip view.
    bool scrollRectToVisible(const Rect& rect);

    // ---- tool tips and accessibility -------------------------------------------------------------
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string t) { toolTip_ = std::move(t); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string t) { accessibilityLabel_ = std::move(t); }
    const std::string& accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(std::string t) { accessibilityValue_ = std::move(t); }
    const std::string& accessibilityRole() const { return accessibilityRole_; }
    void setAccessibilityRole(std::string t) { accessibilityRole_ = std::move(t); }
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setAccessibilityElement(bool on) { accessibilityElement_ = on; }
    bool isAccessibilitySelected() const { return accessibilitySelected_; }
    void setAccessibilitySelected(bool on) { accessibilitySelected_ = on; }

    /// Hooks for subclasses.
    virtual void viewDidMoveToWindow() {}
    /// The window showing the view was ordered in (true) or out (false).
    virtual void windowVisibilityChanged(bool) {}
    /// The superview's size changed from `oldSize`; the default applies the autoresizing mask.
    virtual void resizeWithOldSuperviewSize(Size oldSize);

protected:
    /// The next responder for events this view does not handle.
    View* nextResponder() const { return superview_.lock().get(); }

private:
    friend class Window;
    void setWindowRecursive(const std::weak_ptr<Window>& window);
    void forwardMouse(const UIEvent& event, void (View::*handler)(const UIEvent&));

    Rect frame_;
    Point boundsOrigin_;
    bool hidden_ = false;
    double alpha_ = 1;
    std::uint32_t autoresizing_ = notSizable;
    bool needsDisplay_ = true;
    bool needsLayout_ = false;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<Window> window_;
    std::vector<TrackingAreaRef> trackingAreas_;
    std::vector<CursorRect> cursorRects_;
    std::string toolTip_;
    std::string accessibilityLabel_;
    std::string accessibilityValue_;
    std::string accessibilityRole_;
    bool accessibilityElement_ = false;
    bool accessibilitySelected_ = false;
};

using ViewRef = std::shared_ptr<View>;

}  // namespace platform
