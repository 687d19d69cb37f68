#pragma once
// Scrolling: a clip view shows a part of a larger document view; its bounds origin is the
// scroll position. A scroll view holds the clip view, its scrollers and their settings, and
// scrolls the clip view with the scroll wheel.

#include <functional>
#include <memory>

#include "platform/appkit/View.hpp"

namespace platform {

class ClipView : public View {
public:
    using View::View;

    /// A clip view takes the direction of y from its document.
    bool isFlipped() const override;
    std::shared_ptr<View> documentView() const;
    void setDocumentView(std::shared_ptr<View> view);
    /// Makes a proposed bounds rectangle valid: by default kept inside the document. Subclasses
    /// constrain further (a row that never scrolls vertically).
    virtual Rect constrainBoundsRect(const Rect& proposed) const;
    /// Scrolls so that the bounds origin is `point` (as constrained).
    void scrollToPoint(Point point);
    /// The document's frame in the clip view's coordinates.
    Rect documentRect() const;
    /// The part of the document that shows, in the document's coordinates.
    Rect documentVisibleRect() const;
};

enum class ScrollerStyle { legacy, overlay };
enum class ScrollElasticity { automatic, none, allowed };

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = Rect{});

    std::shared_ptr<ClipView> contentView() const { return clip_; }
    /// Replaces the clip view (to use a subclass); the document moves over.
    void setContentView(std::shared_ptr<ClipView> clip);
    std::shared_ptr<View> documentView() const;
    void setDocumentView(std::shared_ptr<View> view);
    Rect documentVisibleRect() const;

    bool hasHorizontalScroller = false;
    bool hasVerticalScroller = false;
    bool autohidesScrollers = false;
    bool drawsBackground = true;
    ScrollerStyle scrollerStyle = ScrollerStyle::legacy;
    ScrollElasticity horizontalElasticity = ScrollElasticity::automatic;
    ScrollElasticity verticalElasticity = ScrollElasticity::automatic;
    /// Points a notched wheel moves per line.
    double lineScroll = 10;

    /// Tells the scroll view that its clip view scrolled (the scrollers follow).
    void reflectScrolledClipView(const ClipView& clip);
    /// How often the scrollers were brought up to date.
    int reflectCount() const { return reflectCount_; }

    void scrollWheel(const UIEvent& event) override;
    void layout() override;
    void resizeWithOldSuperviewSize(Size oldSize) override;
    void draw(GraphicsContext& g, const Rect& dirty) override;

private:
    void tile();
    std::shared_ptr<ClipView> clip_;
    int reflectCount_ = 0;
};

}  // namespace platform
