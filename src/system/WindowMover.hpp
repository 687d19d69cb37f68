#pragma once
// The only component that changes other applications' windows. The layout pass hands it a target
// frame for every window on every animation tick; the mover applies only what is new, on a serial
// queue of the owning application (a hung application blocks nothing but its own queue), checks
// 0.08 seconds later that the window really went there, retries a failed move after 0.1, 0.3 and
// 0.9 seconds, then leaves that frame alone for two seconds, and reports the sizes applications
// really took. It also hides windows by minimizing them (keeping a persisted record of the hidden
// tabs it minimized), switches an application's enhanced user interface off around moves, places
// windows for recovery and waits for its queues to drain at shutdown.
//
// Threads: the owner calls in from the main queue; attempts, verification, retries, hiding and
// placement run on the application queues. One lock guards every table below; it is never held
// around an Accessibility call. Functions named `...Locked`, and those documented "lock held",
// expect the caller to hold `lock`; all others take it themselves and must be called without it.
//
// Tokens: every window has a token drawn from one counter of the mover that only grows, so a
// window's token never takes a value it had before, not even after the window was forgotten and
// tracked again. Scheduling, cancelling and renewing draw a new token; every piece of delayed work
// carries the token it was made with and does nothing once the window's token has moved on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ax/AXElement.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Defaults.hpp"
#include "platform/geometry/Geometry.hpp"
#include "platform/runtime/Lock.hpp"
#include "platform/runtime/Runtime.hpp"
#include "system/ManagedWindow.hpp"
#include "strip/WindowTable.hpp"

namespace sliverine {

class WindowMover : public std::enable_shared_from_this<WindowMover> {
public:
    /// One move waiting for, or being worked on by, its application queue.
    struct Request {
        ManagedWindowRef window;
        /// Target frame, global top-left-origin coordinates.
        platform::Rect frame;
        /// Present when the target parks the window beside a display: that display's frame.
        std::optional<platform::Rect> parkedOff;
        /// The other displays, on which a parked window must not show.
        std::vector<platform::Rect> otherScreens;
        /// 0 for a new request; 1, 2, 3 for retries.
        std::int64_t attempt = 0;
        /// The size was already set a second time during verification.
        bool sizeReasserted = false;
    };

    /// A frame that failed every attempt and is not tried again before `until`.
    struct GaveUp {
        platform::Rect frame;
        platform::Date until;
    };

    /// The last reading of an application's enhanced user interface attribute.
    struct EnhancedUIReading {
        bool value = false;
        platform::Date checked;
    };

    /// An application whose enhanced user interface the mover switched off.
    struct EnhancedUIOff {
        /// The last move that switched or kept it off.
        std::uint64_t generation = 0;
        /// The application element to restore it on.
        platform::AXElement app;
    };

    /// What a recovery placement came to.
    enum class PlaceResult : int { placed = 0, failed = 1, stale = 2 };

    using SizeReport = std::function<void(std::uint32_t window, platform::Size requested, platform::Size actual)>;
    /// Hide outcome: false = minimized and recorded as this mover's hidden tab; true = already
    /// minimized by somebody else (not recorded); absent = failed or unreadable.
    using HideCompletion = std::function<void(std::optional<bool>)>;

    /// The defaults key of the hidden-tab record.
    static constexpr std::string_view kMinimizedTabsKey = "minimizedTabs.v1";
    /// Verification follows an applied frame (and a reasserted size) after this long.
    static constexpr double kVerifyDelay = 0.08;
    /// How long a frame that failed every attempt is left alone.
    static constexpr double kGiveUpSeconds = 2.0;
    /// The enhanced user interface comes back this long after an application's last move.
    static constexpr double kEnhancedUIRestoreDelay = 0.5;

    /// A mover with empty tables that reads the hidden-tab record from `defaults`. It lives in a
    /// shared pointer: queued work holds it weakly.
    static std::shared_ptr<WindowMover> create(std::shared_ptr<platform::Defaults> defaults);
    /// Writes the record if a write still waits.
    ~WindowMover();
    WindowMover(const WindowMover&) = delete;
    WindowMover& operator=(const WindowMover&) = delete;

    /// The label of an application's queue.
    static std::string queueLabel(std::int32_t pid);

    // ---- fields --------------------------------------------------------------------------------

    const std::shared_ptr<platform::Defaults> defaults;
    /// Windows this mover minimized as hidden tabs: decimal window number → owner pid. Lock held.
    std::map<std::string, std::int64_t> minimizedTabs;
    /// A write of the record waits on an application queue (`saveMinimizedTabsSoon`). Lock held.
    bool minimizedTabsWriteQueued = false;
    /// Called on the main queue when a verified window stayed more than 4 points larger than asked.
    SizeReport onSizeMismatch;
    /// Called on the main queue when a move to a visible frame was verified.
    SizeReport onVerified;
    /// Guards every table below and `minimizedTabs`.
    mutable platform::Lock lock;
    /// The move waiting for its application queue, at most one per window.
    std::unordered_map<std::uint32_t, Request> pending;
    /// The last frame successfully set on each window; none while an attempt moves it elsewhere.
    WindowTable<platform::Rect> applied;
    std::unordered_map<std::uint32_t, GaveUp> gaveUp;
    /// Each window's current request token.
    std::unordered_map<std::uint32_t, std::uint64_t> tokens;
    /// One Accessibility queue per application, created on first use and never removed.
    std::unordered_map<std::int32_t, platform::QueueRef> queues;
    std::unordered_map<std::int32_t, EnhancedUIReading> enhancedUI;
    std::unordered_map<std::int32_t, EnhancedUIOff> enhancedUIOff;
    /// Generation counter of the enhanced-interface restore, over all applications.
    std::uint64_t enhancedUIMoves = 0;

    // ---- queues ----------------------------------------------------------------------------------

    /// Lock held. The application's queue, created on first use.
    platform::QueueRef appQueue(std::int32_t pid);
    /// Submits work to the application's queue and returns at once.
    void runOnAppQueue(std::int32_t pid, platform::Task work);
    /// Runs `completion` on the main queue once every queue created so far has drained (at once
    /// without queues); restores each application's enhanced user interface on the way.
    void whenQueuesIdle(platform::Task completion);

    // ---- moves -----------------------------------------------------------------------------------

    /// Lock held. Records or replaces the window's request; true obliges the caller to submit
    /// `runPendingMove` for the window to its application queue after releasing the lock.
    bool scheduleMove(const ManagedWindowRef& window, const platform::Rect& frame,
                      std::optional<platform::Rect> parkedOff, std::vector<platform::Rect> otherScreens);
    /// Lock held. The same for a request built by the caller (its attempt and size flag are reset).
    bool scheduleMove(Request request);
    /// Lock held. Whether `scheduleMove` would leave this frame alone: no attempt is queued for the
    /// window and it already has the frame, or gave up on it a moment ago. A caller that checks
    /// this first builds no request for a window that stays where it is.
    bool keepsFrame(const ManagedWindow& window, const platform::Rect& frame) const { return keepsFrame(window.id, window, frame); }
    /// The same for window `id`, whose record is read only when hidden tabs are recorded: a layout
    /// pass asks for every window on every tick.
    bool keepsFrame(std::uint32_t id, const ManagedWindow& window, const platform::Rect& frame) const;
    /// Application queue: takes the window's pending request and applies it.
    void runPendingMove(std::uint32_t window);
    bool hasPendingMove(std::uint32_t window) const;
    std::optional<platform::Rect> appliedFrame(std::uint32_t window) const;
    std::optional<std::uint64_t> token(std::uint32_t window) const;

    /// Lock held. Drops the window's pending request, applied frame and give-up record and draws a
    /// new token, so work already queued for it goes stale and its next frame is sent again.
    void cancelPendingLocked(std::uint32_t window);
    /// Lock held. As `cancelPendingLocked`; answers the new token.
    std::uint64_t renewTokenLocked(std::uint32_t window);
    /// Lock held. Drops every pending request and give-up record and draws a new token for every
    /// window that has one; applied frames stay.
    void cancelAllLocked();
    /// Lock held. Forgets every applied frame and give-up record, so every next frame is applied.
    void resetAppliedLocked();
    /// Lock held. Forgets one window's applied frame and give-up record.
    void resetAppliedLocked(std::uint32_t window);
    /// Ends the window's life in the mover: its tables, its token and its hidden-tab entry.
    void forgetWindow(std::uint32_t window);

    // ---- recovery placement ------------------------------------------------------------------------

    /// Application queue. Places the window inside `target` unless its token moved on from `token`
    /// (take it with `renewTokenLocked` just before submitting); `completion` gets the result on
    /// the main queue.
    void placeOnAppQueue(std::uint32_t window, std::uint64_t token, const ManagedWindowRef& managed,
                         const platform::Rect& target, const std::vector<platform::Rect>& screens,
                         std::function<void(PlaceResult)> completion);
    /// Application queue. Brings the window into view; true when it is (or already was) visible,
    /// or was minimized by the user and so is left alone.
    bool placeWindow(const ManagedWindow& window, const std::vector<platform::Rect>& screens,
                     const platform::Rect& target);

    // ---- hiding and hidden tabs ----------------------------------------------------------------------

    /// Any thread. Cancels the window's pending work, then minimizes it on its application queue
    /// and records it as a hidden tab. `completion` (optional) runs on the main queue at most once,
    /// and never when the window's token moved on meanwhile.
    void hideWindow(const ManagedWindowRef& window, HideCompletion completion);
    /// Wraps a hide completion so that false (hidden by this mover) is dropped and true and absent
    /// are passed on.
    static HideCompletion forwardIfSucceeded(HideCompletion completion);
    /// Application queue. Brings back a recorded hidden tab; true when the window is not one or
    /// came back, false when it stays minimized or its state is unreadable (the record stays).
    bool unminimize(const ManagedWindow& window);
    /// Lock held. Whether the record maps the window's number to the window's own pid.
    bool isMinimizedTab(const ManagedWindow& window) const;
    /// The hidden-tab record as window number → pid, skipping entries out of range.
    std::map<std::uint32_t, std::int32_t> minimizedTabIDs() const;
    /// Lock held. Writes the record, or removes the key when the record is empty.
    void saveMinimizedTabs();
    /// Lock held. Writes the record once the application queue of `pid` comes to it, unless a
    /// write came first: the removals of a burst of windows brought back make one write. A window
    /// recorded is written at once (`saveMinimizedTabs`), before it is minimized.
    void saveMinimizedTabsSoon(std::int32_t pid);
    /// The window numbers of the stored record (values are not looked at).
    static std::set<std::uint32_t> storedMinimizedTabIDs(const platform::Defaults& defaults);

    // ---- enhanced user interface ---------------------------------------------------------------

    /// Application queue. Switches the attribute back on if the mover switched it off.
    void restoreEnhancedUserInterface(std::int32_t pid);

private:
    explicit WindowMover(std::shared_ptr<platform::Defaults> defaults);

    /// Reads the stored hidden-tab record; one of the wrong kind is kept aside and ignored.
    void loadMinimizedTabs();
    std::uint64_t advanceTokenLocked(std::uint32_t window);
    bool tokenIsLocked(std::uint32_t window, std::uint64_t token) const;
    /// Lock held. Removes the window's hidden-tab entry; answers whether one was removed.
    bool removeMinimizedTabLocked(std::uint32_t window);

    struct Taken {
        Request request;
        std::optional<platform::Rect> applied;
        std::uint64_t token = 0;
        bool minimizedTab = false;
    };
    std::optional<Taken> takePendingLocked(std::uint32_t window);
    /// Lock held. The window already has the frame (and is no hidden tab) or gave up on it lately.
    bool hasOrGaveUpOn(std::uint32_t id, const ManagedWindow& window, const platform::Rect& frame) const;
    bool setFrame(const ManagedWindow& window, const platform::Rect& frame, bool withSize);
    void scheduleVerify(Request request, std::uint64_t token);
    void verifyMove(Request request, std::uint64_t token);
    void retryMove(const Request& request, std::uint64_t token);
    void retryAttempt(Request request, std::uint64_t token, std::int64_t attempt);
    void report(const SizeReport WindowMover::*callback, std::uint32_t window, platform::Size requested,
                platform::Size actual);

    void minimizeOnAppQueue(const ManagedWindowRef& window, std::uint64_t token, HideCompletion completion);
    void recheckMinimized(const ManagedWindowRef& window, std::uint64_t token, HideCompletion completion);
    void deliverHide(std::uint32_t window, std::uint64_t token, const HideCompletion& completion,
                     std::optional<bool> result);

    void suspendEnhancedUserInterface(const ManagedWindow& window);
    bool enhancedUserInterfaceEnabled(const ManagedWindow& window);

    /// The source of every token; only grows.
    std::uint64_t tokenCounter_ = 0;
    /// Windows whose non-finite target frame was refused and logged. Lock held.
    std::set<std::uint32_t> refusedFrames_;
};

}  // namespace sliverine
