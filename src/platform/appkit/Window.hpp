#pragma once
// Windows and panels of the program. A window has a frame in screen coordinates (bottom-left
// origin, as screens report them), a level, an alpha value and a content view. Every window is
// in the window server's list under the program's process id from its creation; ordering it in
// or out shows or hides it there. The world sends a window the pointer events that fall on it
// (unless it ignores mouse events) and the key presses while it is the key window.
//
// A titled window's frame takes the pointer itself: the title bar's close, miniaturize and zoom
// buttons (each live only when the style allows it), the title bar, which moves the window, and
// the edges and corners of a resizable window, by which a person resizes it down to its
// minimum content size.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/View.hpp"
#include "platform/graphics/Color.hpp"

namespace platform {

class Window;

namespace StyleMask {
inline constexpr std::uint32_t borderless = 0;
inline constexpr std::uint32_t titled = 1u << 0;
inline constexpr std::uint32_t closable = 1u << 1;
inline constexpr std::uint32_t miniaturizable = 1u << 2;
inline constexpr std::uint32_t resizable = 1u << 3;
inline constexpr std::uint32_t utilityWindow = 1u << 4;
inline constexpr std::uint32_t nonactivatingPanel = 1u << 7;
inline constexpr std::uint32_t hudWindow = 1u << 13;
inline constexpr std::uint32_t fullSizeContentView = 1u << 15;
}  // namespace StyleMask

namespace CollectionBehavior {
inline constexpr std::uint32_t canJoinAllSpaces = 1u << 0;
inline constexpr std::uint32_t moveToActiveSpace = 1u << 1;
inline constexpr std::uint32_t managed = 1u << 2;
inline constexpr std::uint32_t transient = 1u << 3;
inline constexpr std::uint32_t stationary = 1u << 4;
inline constexpr std::uint32_t participatesInCycle = 1u << 5;
inline constexpr std::uint32_t ignoresCycle = 1u << 6;
inline constexpr std::uint32_t fullScreenPrimary = 1u << 7;
inline constexpr std::uint32_t fullScreenAuxiliary = 1u << 8;
}  // namespace CollectionBehavior

namespace WindowLevel {
inline constexpr std::int32_t normal = 0;
inline constexpr std::int32_t floating = 3;
inline constexpr std::int32_t modalPanel = 8;
inline constexpr std::int32_t mainMenu = 24;
inline constexpr std::int32_t status = 25;
inline constexpr std::int32_t popUpMenu = 101;
}  // namespace WindowLevel

enum class WindowOrderingMode { below = -1, out = 0, above = 1 };
enum class WindowAnimationBehavior { automatic, none, documentWindow, utilityWindow, alertPanel };

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual void windowDidBecomeKey(Window&) {}
    virtual void windowDidResignKey(Window&) {}
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    virtual void windowDidMove(Window&) {}
    virtual void windowDidResize(Window&) {}
};

/// The parts of a window's frame that take the pointer.
enum class FramePart {
    none,
    closeButton,
    miniaturizeButton,
    zoomButton,
    titleBar,
    leftEdge,
    rightEdge,
    topEdge,
    bottomEdge,
    topLeftCorner,
    topRightCorner,
    bottomLeftCorner,
    bottomRightCorner,
};

class Window : public std::enable_shared_from_this<Window> {
public:
    /// A window around a content rectangle (screen coordinates, bottom-left origin). A titled
    /// window adds its title bar above the content.
    Window(Rect contentRect, std::uint32_t styleMask);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The program's window with this number in the current world, or null.
    static std::shared_ptr<Window> withNumber(std::uint32_t number);
    /// The height of a title bar.
    static constexpr double titleBarHeight = 28;

    std::uint32_t windowNumber() const { return number_; }
    std::uint32_t styleMask() const { return styleMask_; }
    bool isTitled() const { return (styleMask_ & StyleMask::titled) != 0; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    // ---- geometry ------------------------------------------------------------------------------
    /// Screen coordinates, bottom-left origin.
    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame, bool display = true);
    void setFrameOrigin(Point origin) { setFrame(Rect(origin, frame_.size)); }
    /// The content area in screen coordinates.
    Rect contentRect() const;
    void setContentSize(Size size);
    Size contentMinSize() const { return contentMinSize_; }
    void setContentMinSize(Size size);
    /// Centres the window on the main screen's visible frame, a little above the middle.
    void center();
    /// The frame in the window server's global top-left-origin space.
    Rect globalFrame() const;

    // ---- look and behaviour --------------------------------------------------------------------
    std::int32_t level() const { return level_; }
    void setLevel(std::int32_t level);
    std::uint32_t collectionBehavior() const { return collectionBehavior_; }
    void setCollectionBehavior(std::uint32_t b) { collectionBehavior_ = b; }
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool on);
    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool on) { opaque_ = on; }
    /// Absent: the window background colour of the look.
    const std::optional<Color>& backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> c) { background_ = c; }
    bool hasShadow() const { return shadow_; }
    void setHasShadow(bool on) { shadow_ = on; }
    bool isReleasedWhenClosed = false;
    /// Ordered out while the program is not active, and back in when it is again.
    bool hidesOnDeactivate = false;
    bool becomesKeyOnlyIfNeeded = false;
    bool isFloatingPanel = false;
    WindowAnimationBehavior animationBehavior = WindowAnimationBehavior::automatic;
    bool titlebarAppearsTransparent = false;

    /// Whether the window may become the key window (titled windows may, borderless ones not).
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;

    // ---- content -------------------------------------------------------------------------------
    std::shared_ptr<View> contentView() const { return content_; }
    void setContentView(std::shared_ptr<View> view);
    std::shared_ptr<WindowDelegate> delegate() const { return delegate_.lock(); }
    /// The delegate is not retained.
    void setDelegate(std::weak_ptr<WindowDelegate> d) { delegate_ = std::move(d); }

    // ---- ordering and key status ----------------------------------------------------------------
    bool isVisible() const { return visible_; }
    void orderFront();
    /// Orders in even while the application is not active.
    void orderFrontRegardless() { orderFront(); }
    void orderBack();
    void orderOut();
    /// Orders directly above or below another window (any application's) by its number; with
    /// `relativeTo` 0, in front of or behind the windows of its level. `out` orders it out.
    void order(WindowOrderingMode mode, std::uint32_t relativeTo);
    void makeKeyAndOrderFront();
    void makeKeyWindow();
    void resignKeyWindow();
    bool isKeyWindow() const;
    bool isMainWindow() const;
    /// Asks the delegate, then closes: "will close", ordered out. Closing never destroys it.
    void performClose();
    void close();
    /// Orders the window out into the Dock; ordering it in again brings it back.
    void miniaturize();
    bool isMiniaturized() const { return miniaturized_; }
    /// A resizable window fills its screen's visible frame, or goes back to the frame it had.
    void zoom();
    bool isZoomed() const;

    // ---- the frame's controls ---------------------------------------------------------------------
    /// How far into the window its edges take a resizing press, and its corners along each edge.
    static constexpr double resizeEdge = 5;
    static constexpr double resizeCorner = 14;
    /// The part of the frame at a point of the window; none over the content.
    FramePart framePartAt(Point windowPoint) const;
    /// Where a title-bar button is drawn, in window coordinates; none for a window without title.
    std::optional<Rect> titleBarButtonFrame(FramePart button) const;
    /// Whether a title-bar button acts (close: closable, miniaturize: miniaturizable, zoom:
    /// resizable).
    bool isTitleBarButtonEnabled(FramePart button) const;

    // ---- responders ------------------------------------------------------------------------------
    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
    /// Makes a view (or nothing, with null) the first responder; false when it refuses.
    bool makeFirstResponder(std::shared_ptr<View> view);
    /// Marks the cursor rectangles of a view (and the window's) to be rebuilt.
    void invalidateCursorRects(const View* view = nullptr);

    // ---- drawing -----------------------------------------------------------------------------------
    /// Lays out and draws the window (background, title bar, content) into `dest` of a context
    /// whose y axis points down.
    void render(GraphicsContext& g, const Rect& dest);
    /// Runs pending layout of the content now.
    void layoutIfNeeded();

    // ---- events (sent by the application object) --------------------------------------------------
    /// A pointer event whose location is already in the window's coordinates.
    void sendEvent(const UIEvent& event);
    /// The view that took the last mouse down, while the button is held.
    std::shared_ptr<View> mouseDownView() const { return mouseDown_.lock(); }
    /// Rebuilds the cursor rectangles if they are invalid and answers the cursor at a point.
    std::optional<Cursor> cursorAt(Point windowPoint);

    /// Called when key status changes; subclasses may override, the delegate hears of it.
    virtual void becomeKeyWindow();
    virtual void resignKey();

protected:
    /// Writes the window's state to the window server.
    void publish();

private:
    friend class Application;
    void registerSelf();
    void deliverMouse(const UIEvent& event);
    // A press on the frame: true when the frame took it.
    bool beginFrameTracking(const UIEvent& event);
    void trackFrame(const UIEvent& event, bool released);
    Rect resizedFrame(FramePart edge, Point screenPoint) const;

    struct FrameTracking {
        FramePart part = FramePart::none;
        Rect startFrame;
        Point startPoint;  // screen coordinates
    };
    std::optional<FrameTracking> frameTracking_;
    std::optional<Rect> unzoomedFrame_;
    bool miniaturized_ = false;

    std::uint32_t number_ = 0;
    std::uint64_t world_ = 0;
    std::uint32_t styleMask_;
    std::string title_;
    Rect frame_;
    Size contentMinSize_{};
    std::int32_t level_ = 0;
    std::uint32_t collectionBehavior_ = 0;
    bool ignoresMouseEvents_ = false;
    double alpha_ = 1;
    bool opaque_ = true;
    std::optional<Color> background_;
    bool shadow_ = true;
    bool visible_ = false;
    bool registered_ = false;
    std::shared_ptr<View> content_;
    std::weak_ptr<WindowDelegate> delegate_;
    std::weak_ptr<View> firstResponder_;
    std::weak_ptr<View> mouseDown_;
    bool cursorRectsValid_ = false;
};

/// A panel: a window for auxiliary content. A borderless non-activating panel can float over
/// other applications' windows without activating the program.
class Panel : public Window {
public:
    using Window::Window;
    bool canBecomeKeyWindow() const override;
    bool canBecomeMainWindow() const override { return false; }
};

using WindowRef = std::shared_ptr<Window>;

/// Animates window properties over a duration; the completion runs on the main queue once the
/// duration has passed (at once, on the next turn of the main queue, for a duration of 0).
class AnimationGroup {
public:
    double duration() const { return duration_; }
    /// Animates the window's alpha value from its current value to `target`.
    void animateAlpha(const std::shared_ptr<Window>& window, double target);

private:
    friend void runAnimationGroup(double, const std::function<void(AnimationGroup&)>&, std::function<void()>);
    explicit AnimationGroup(double duration, std::uint64_t id) : duration_(duration), id_(id) {}
    double duration_;
    std::uint64_t id_;
};

void runAnimationGroup(double duration, const std::function<void(AnimationGroup&)>& changes, std::function<void()> completion);

}  // namespace platform
