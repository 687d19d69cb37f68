// Moves: scheduling, the attempt on the application queue, verification, retries and the
// recovery placement.

#include <array>
#include <cmath>
#include <mutex>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"
#include "platform/runtime/Lock.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/AXUIElement.hpp"
#include "system/WindowMover.hpp"

namespace sliverine {

using platform::Point;
using platform::Rect;
using platform::Size;
using Guard = std::lock_guard<platform::Lock>;

namespace {

/// Delays before the first, second and third retry.
constexpr std::array<double, 3> kRetryDelays{0.1, 0.3, 0.9};
constexpr std::int64_t kMaxRetries = static_cast<std::int64_t>(kRetryDelays.size());
/// How far a verified origin may lie from the target.
constexpr double kOriginTolerance = 2;
/// A window this much narrower or lower than asked gets its size set once more.
constexpr double kShortfallTolerance = 2;
/// A window this much wider or taller than asked is reported as a size mismatch.
constexpr double kMismatchTolerance = 4;
/// Screens grow by this much on every side when a placement tests whether a window is visible.
constexpr double kScreenSlack = 2;

bool originNear(Point a, Point b) {
    return std::abs(a.x - b.x) <= kOriginTolerance && std::abs(a.y - b.y) <= kOriginTolerance;
}

bool insideSomeScreen(const Rect& frame, const std::vector<Rect>& screens) {
    for (const Rect& screen : screens)
        if (screen.insetBy(-kScreenSlack, -kScreenSlack).contains(frame)) return true;
    return false;
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(Size s) { return std::isfinite(s.width) && std::isfinite(s.height); }

/// Sets a point or size attribute; a value that cannot be made (not finite) counts as a failure.
template <class V>
bool setGeometry(const platform::AXElement& element, std::string_view attribute, V value) {
    if (!finite(value)) return false;
    return element.setAttributeValue(attribute, platform::Value(value)) == platform::AXError::success;
}

std::optional<Size> readSize(const platform::AXElement& element) {
    auto v = AXUIElement::copyValue(element, "AXSize");
    if (!v) return std::nullopt;
    return v->size();
}

}  // namespace

// ---- scheduling ------------------------------------------------------------------------------

bool WindowMover::scheduleMove(const ManagedWindowRef& window, const Rect& frame, std::optional<Rect> parkedOff,
                               std::vector<Rect> otherScreens) {
    return scheduleMove(Request{window, frame, parkedOff, std::move(otherScreens), 0, false});
}

bool WindowMover::scheduleMove(Request request) {
    lock.assertHeld();
    if (!request.window) return false;
    request.attempt = 0;
    request.sizeReasserted = false;
    const std::uint32_t id = request.window->id;
    if (!request.frame.isFinite()) {
        // Such a frame never equals the applied or given-up one, so it would start an attempt on
        // every tick; it is refused here, and said once per window.
        if (refusedFrames_.insert(id).second)
            platform::Log(platform::bundleIdentifier(), "windowMover")
                .error("Not moving window {}: its target frame ({}, {}, {}, {}) is not finite", id, request.frame.origin.x,
                       request.frame.origin.y, request.frame.size.width, request.frame.size.height);
        return false;
    }
    if (auto it = pending.find(id); it != pending.end()) {
        // The attempt already queued picks up the newest frame.
        it->second = std::move(request);
        return false;
    }
    if (hasOrGaveUpOn(request.window->id, *request.window, request.frame)) return false;
    advanceTokenLocked(id);
    pending.insert_or_assign(id, std::move(request));
    return true;
}

bool WindowMover::keepsFrame(std::uint32_t id, const ManagedWindow& window, const Rect& frame) const {
    lock.assertHeld();
    // Asked for every window on every layout pass: empty tables, the usual case for the pending
    // and give-up ones, are not hashed into.
    return frame.isFinite() && (pending.empty() || !pending.contains(id)) && hasOrGaveUpOn(id, window, frame);
}

bool WindowMover::hasOrGaveUpOn(std::uint32_t id, const ManagedWindow& window, const Rect& frame) const {
    if (auto it = applied.find(id); it != applied.end() && it->second == frame) {
        // A hidden tab must come back even when its frame is unchanged.
        if (!isMinimizedTab(window)) return true;
    }
    if (gaveUp.empty()) return false;
    const auto it = gaveUp.find(id);
    return it != gaveUp.end() && it->second.frame == frame && platform::now() < it->second.until;
}

// ---- the attempt --------------------------------------------------------------------------------

std::optional<WindowMover::Taken> WindowMover::takePendingLocked(std::uint32_t window) {
    lock.assertHeld();
    auto it = pending.find(window);
    if (it == pending.end()) return std::nullopt;
    Taken taken{std::move(it->second), std::nullopt, 0, false};
    pending.erase(it);
    if (auto a = applied.find(window); a != applied.end()) {
        taken.applied = a->second;
        // The window is about to leave the frame it had: until this attempt records its own, no
        // frame counts as applied, so the old frame handed out meanwhile (a column scrolled away
        // and straight back) is not taken for the window's place, and neither is it when a newer
        // move takes over while the set calls run and this attempt records nothing.
        if (a->second != taken.request.frame) applied.erase(a);
    }
    if (auto t = tokens.find(window); t != tokens.end()) taken.token = t->second;
    taken.minimizedTab = isMinimizedTab(*taken.request.window);
    return taken;
}

void WindowMover::runPendingMove(std::uint32_t window) {
    std::optional<Taken> taken;
    {
        Guard g(lock);
        taken = takePendingLocked(window);
    }
    if (!taken) return;
    const Request& request = taken->request;
    if (taken->applied == request.frame && !taken->minimizedTab) return;

    if (!unminimize(*request.window)) {
        retryMove(request, taken->token);
        return;
    }
    const bool withSize = !taken->applied || taken->applied->size.width != request.frame.size.width ||
                          taken->applied->size.height != request.frame.size.height;
    if (!setFrame(*request.window, request.frame, withSize)) {
        retryMove(request, taken->token);
        return;
    }
    {
        Guard g(lock);
        // A newer move or a cancel took over while the set calls ran.
        if (!tokenIsLocked(window, taken->token)) return;
        applied[window] = request.frame;
    }
    scheduleVerify(request, taken->token);
}

bool WindowMover::setFrame(const ManagedWindow& window, const Rect& frame, bool withSize) {
    platform::Lock::assertNoneHeld();
    suspendEnhancedUserInterface(window);
    const platform::AXElement& element = window.element;
    bool ok = true;
    if (withSize) {
        // Shrink before moving, so the application cannot push the window back onto the screen
        // it is leaving.
        if (auto current = readSize(element)) {
            const Size smaller{std::min(current->width, frame.size.width), std::min(current->height, frame.size.height)};
            if (smaller != *current) ok = setGeometry(element, "AXSize", smaller) && ok;
        } else {
            ok = setGeometry(element, "AXSize", frame.size) && ok;
        }
        ok = setGeometry(element, "AXPosition", frame.origin) && ok;
        ok = setGeometry(element, "AXSize", frame.size) && ok;
    } else {
        ok = setGeometry(element, "AXPosition", frame.origin) && ok;
    }
    return ok;
}

// ---- verification ----------------------------------------------------------------------------

void WindowMover::scheduleVerify(Request request, std::uint64_t token) {
    platform::QueueRef queue;
    {
        Guard g(lock);
        queue = appQueue(request.window->pid);
    }
    std::weak_ptr<WindowMover> weak = weak_from_this();
    queue->asyncAfter(kVerifyDelay, [weak, request = std::move(request), token]() mutable {
        if (auto self = weak.lock()) self->verifyMove(std::move(request), token);
    });
}

void WindowMover::verifyMove(Request request, std::uint64_t token) {
    platform::Lock::assertNoneHeld();
    const std::uint32_t id = request.window->id;
    {
        Guard g(lock);
        if (!tokenIsLocked(id, token) || pending.contains(id)) return;
        auto it = applied.find(id);
        if (it == applied.end() || it->second != request.frame) return;
    }
    const auto current = AXUIElement::frame(request.window->element);
    if (!current) {
        retryMove(request, token);
        return;
    }
    const Size target = request.frame.size;
    if (!request.parkedOff) {
        if (!originNear(current->origin, request.frame.origin)) {
            retryMove(request, token);
            return;
        }
        const bool shortOfTarget = current->size.width < target.width - kShortfallTolerance ||
                            current->size.height < target.height - kShortfallTolerance;
        if (!request.sizeReasserted && shortOfTarget) {
            // Some applications apply a size only partly while the window moves; ask once more.
            setGeometry(request.window->element, "AXSize", target);
            request.sizeReasserted = true;
            scheduleVerify(std::move(request), token);
            return;
        }
    } else if (!isHiddenFromDisplays(*current, *request.parkedOff, request.otherScreens)) {
        retryMove(request, token);
        return;
    }
    {
        Guard g(lock);
        gaveUp.erase(id);
    }
    if (!request.parkedOff) report(&WindowMover::onVerified, id, target, current->size);
    if (current->size.width > target.width + kMismatchTolerance || current->size.height > target.height + kMismatchTolerance)
        report(&WindowMover::onSizeMismatch, id, target, current->size);
}

void WindowMover::report(const SizeReport WindowMover::*callback, std::uint32_t window, Size requested, Size actual) {
    std::weak_ptr<WindowMover> weak = weak_from_this();
    platform::mainQueue()->async([weak, callback, window, requested, actual] {
        auto self = weak.lock();
        if (!self) return;
        const SizeReport& f = (*self).*callback;
        if (f) f(window, requested, actual);
    });
}

// ---- retries ---------------------------------------------------------------------------------

void WindowMover::retryMove(const Request& request, std::uint64_t token) {
    const std::uint32_t id = request.window->id;
    const std::int64_t next = request.attempt + 1;
    platform::QueueRef queue;
    {
        Guard g(lock);
        // Tokens only grow, so work that is stale now stays stale: nothing more to do for it.
        if (!tokenIsLocked(id, token)) return;
        applied.erase(id);
        if (next > kMaxRetries) {
            // Leave this frame alone for a while; a different frame still goes through.
            gaveUp[id] = GaveUp{request.frame, platform::Date{platform::now().sinceReferenceDate + kGiveUpSeconds}};
            return;
        }
        queue = appQueue(request.window->pid);
    }
    std::weak_ptr<WindowMover> weak = weak_from_this();
    const double delay = kRetryDelays[static_cast<std::size_t>(next - 1)];
    queue->asyncAfter(delay, [weak, request, token, next]() mutable {
        if (auto self = weak.lock()) self->retryAttempt(std::move(request), token, next);
    });
}

void WindowMover::retryAttempt(Request request, std::uint64_t token, std::int64_t attempt) {
    const std::uint32_t id = request.window->id;
    {
        Guard g(lock);
        // A newer move took over; it has its own attempt.
        if (!tokenIsLocked(id, token) || pending.contains(id) || applied.contains(id)) return;
        request.attempt = attempt;
        pending.insert_or_assign(id, std::move(request));
    }
    runPendingMove(id);
}

// ---- recovery placement ------------------------------------------------------------------------

void WindowMover::placeOnAppQueue(std::uint32_t window, std::uint64_t token, const ManagedWindowRef& managed,
                                  const Rect& target, const std::vector<Rect>& screens,
                                  std::function<void(PlaceResult)> completion) {
    bool current;
    {
        Guard g(lock);
        current = tokenIsLocked(window, token);
    }
    const PlaceResult result =
        !current ? PlaceResult::stale : (placeWindow(*managed, screens, target) ? PlaceResult::placed : PlaceResult::failed);
    if (!completion) return;
    platform::mainQueue()->async([completion = std::move(completion), result] { completion(result); });
}

bool WindowMover::placeWindow(const ManagedWindow& window, const std::vector<Rect>& screens, const Rect& target) {
    platform::Lock::assertNoneHeld();
    restoreEnhancedUserInterface(window.pid);
    bool minimizedTab;
    {
        Guard g(lock);
        minimizedTab = isMinimizedTab(window);
    }
    // The user minimized it: that is where the user wants it.
    if (!minimizedTab && AXUIElement::copyBool(window.element, "AXMinimized") == true) return true;
    if (!unminimize(window)) return false;
    const auto current = AXUIElement::frame(window.element);
    if (!current) return false;
    if (insideSomeScreen(*current, screens)) return true;

    // Keep the size when it fits and push the window inside the target.
    const Size size{std::min(current->size.width, target.size.width), std::min(current->size.height, target.size.height)};
    double x = std::max(current->origin.x, target.minX());
    x = std::min(x, target.maxX() - size.width);
    double y = std::max(current->origin.y, target.minY());
    y = std::min(y, target.maxY() - size.height);
    const Rect frame{Point{x, y}, size};
    const bool ok = setFrame(window, frame, size != current->size);
    restoreEnhancedUserInterface(window.pid);
    if (!ok) return false;

    const auto after = AXUIElement::frame(window.element);
    if (!after) return false;
    if (insideSomeScreen(*after, screens)) return true;
    // An application that refuses to shrink but went to the right place.
    const bool larger = after->size.width > target.size.width + kScreenSlack || after->size.height > target.size.height + kScreenSlack;
    return larger && originNear(after->origin, frame.origin);
}

}  // namespace sliverine
