// The layout pass: one display state's current strip projected onto its displays, each window
// shown at its target frame or parked beside its display, every frame handed to the mover, the
// inactive tabs kept minimized, and the overlays refreshed from the same geometry. Repeating it on
// an unchanged model repeats the same decisions, and the mover ignores frames it already applied.

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ax/AXElement.hpp"
#include "strip/OffscreenParking.hpp"
#include "strip/RectOverlap.hpp"
#include "strip/StripCanvasMapping.hpp"
#include "strip/StripFrameLayout.hpp"
#include "window_manager/WindowManager.hpp"

namespace sliverine {
namespace {

/// The rectangles a parked window must keep off, per display it parks beside: every other
/// connected display, then the pin regions. Built once per display and pass.
class ParkingLists {
public:
    struct Lists {
        std::string displayID;
        /// The other displays, then the pin regions.
        std::vector<platform::Rect> all;
        /// The other displays only.
        std::vector<platform::Rect> screens;
        /// Another display overlaps this one.
        bool covered = false;
    };

    ParkingLists(const std::vector<DisplayInfo>& connected, const std::vector<platform::Rect>& pinRegions)
        : connected_(connected), pinRegions_(pinRegions) {}

    const Lists& beside(const DisplayInfo& display) {
        // Parked windows come one display after another: the display asked last is asked again.
        if (&display == lastDisplay_) return *last_;
        lastDisplay_ = &display;
        for (const auto& lists : lists_) {
            if (lists.displayID == display.id) return *(last_ = &lists);
        }
        Lists lists{display.id, {}, {}, false};
        for (const auto& d : connected_) {
            if (d.id == display.id) continue;
            lists.screens.push_back(d.frame);
            lists.covered = lists.covered || overlap::meets(display.frame, d.frame);
        }
        lists.all = lists.screens;
        lists.all.insert(lists.all.end(), pinRegions_.begin(), pinRegions_.end());
        return *(last_ = &lists_.emplace_back(std::move(lists)));
    }

private:
    const std::vector<DisplayInfo>& connected_;
    const std::vector<platform::Rect>& pinRegions_;
    /// A deque, so that the lists handed out stay where they are as more are added.
    std::deque<Lists> lists_;
    const DisplayInfo* lastDisplay_ = nullptr;
    const Lists* last_ = nullptr;
};

/// Whether the parking frame lies beside the display, left or right, rather than above or below
/// it.
bool besideDisplay(const platform::Rect& parked, const platform::Rect& display) {
    return parked.minX() == display.minX() - parked.width() + 1 || parked.minX() == display.maxX() - 1;
}

}  // namespace

void WindowManager::layoutDisplay(const std::shared_ptr<DisplayState>& statePtr) {
    platform::assertMainQueue();
    DisplayState& state = *statePtr;
    if (!isManaged(state)) return;
    const DisplayStripKey key = state.currentKey();
    if (workspaceTransition && workspaceTransition->scope == key) return;
    const auto strip = state.currentStrip();
    if (!strip) return;

    const StripGeometry geometry = stripGeometry(state);
    const auto& canvas = geometry.canvas;
    const auto& metrics = geometry.metrics;
    // Pin regions are the metrics' pin barriers: present exactly while columns are pinned.
    const auto& pinRegions = metrics.pinBarriers;
    std::vector<platform::Rect> exclusions;
    for (const auto& d : connectedDisplays) {
        const bool onCanvas =
            std::any_of(canvas.displays.begin(), canvas.displays.end(), [&](const auto& c) { return c.id == d.id; });
        if (!onCanvas) exclusions.push_back(d.frame);
    }
    exclusions.insert(exclusions.end(), pinRegions.begin(), pinRegions.end());

    // Scrolling windows first, pinned windows after them: each frame is turned, where it stands
    // in the list, into the frame on the display it falls on, which is listed beside it.
    const auto& scrolling = *geometry.projection.scrolling;
    std::optional<StripFrameLayout> frameLayout;
    if (!settings.carouselMode.get()) frameLayout.emplace(scrolling, metrics, true, strip->scroll.value);
    std::vector<WindowFrame> placements = frameLayout ? frameLayout->frames()
                                                      : scrolling.carouselFrames(metrics, settings.carouselCenterWidth.get(),
                                                                                 settings.carouselSideHeight.get(), verifiedSizesForLayout(canvas));
    // The tabbed columns, for the inactive tabs below: taken while the frames have just read every
    // column, since nothing before those steps changes the strip.
    std::vector<ColumnRef> tabbed;
    for (const auto& column : strip->columns) {
        if (column->presentation == ColumnPresentation::tabbed) tabbed.push_back(column);
    }
    std::vector<const DisplayInfo*> placedOn;
    placedOn.reserve(placements.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const auto where = canvasPlacement(canvas, placements[i].frame);
        if (where.displayIndex < 0) continue;
        // Field by field: a copy built aside first is read back in wider pieces than it was
        // written in, which stalls the processor on every window.
        placements[kept].window = placements[i].window;
        placements[kept].frame = where.rect;
        ++kept;
        placedOn.push_back(&canvas.displays[static_cast<std::size_t>(where.displayIndex)]);
    }
    placements.resize(kept);
    // Placements from here on are pinned.
    const std::size_t firstPinned = kept;
    for (const auto& pin : geometry.projection.pinned) {
        for (const auto& placed : pin.windowFrames(*strip, metrics)) {
            placements.push_back(placed);
            placedOn.push_back(&pin.display);
        }
    }

    ParkingLists parking(connectedDisplays, pinRegions);
    const double now = platform::mediaTime();
    const auto& id = state.info.id;
    // While none of the tables has changed since the last pass of this display state laid out
    // the same strip, what that pass recorded for a window still stands: a window met in the same
    // place of the order is recorded again only when its parking changed. The strip holds each
    // window once, so the order names each window once.
    PassRecord& record = passRecords[id];
    bool replaying = !record.strip.owner_before(strip) && !strip.owner_before(record.strip) &&
                     record.touched == touched.changes() && record.displays == windowDisplays.changes() &&
                     record.strips == lastStrips.changes() && record.parked == parkedTargets.changes();
    std::size_t replayed = 0;
    auto& met = record.spare;
    met.clear();
    const auto noteTouched = [&](WindowID w) {
        touched.insert(w);
        // Most windows keep their display and strip from pass to pass: they are written only
        // when they change.
        if (const auto [it, added] = windowDisplays.try_emplace(w, id); !added && it->second != id) it->second = id;
        LastStrip& last = lastStrips[w];
        if (last.owner != id) last.owner = id;
        if (last.strip.owner_before(strip) || strip.owner_before(last.strip)) last.strip = strip;
    };
    const auto notePark = [&](WindowID w, bool park) {
        if (park) parkedTargets.insert(w);
        else parkedTargets.erase(w);
    };
    // The windows whose frames go to the mover once every window is recorded: which placement,
    // and whether it parks. The window's record is where the pass found it (in `record.found` by
    // then), and the parking frame is worked out when the frame is handed over, so that the list
    // stays small.
    struct Move {
        Move(std::uint32_t placement, bool park) : placement(placement), park(park) {}

        std::uint32_t placement;
        bool park;
    };
    std::vector<Move> moves;
    moves.reserve(placements.size());

    // Tab targets are few or none: an empty table is not hashed into for every window.
    const auto tabTargetOf = [&](WindowID w) { return tabTargets.empty() ? tabTargets.end() : tabTargets.find(w); };
    // Each window's record is taken where the last pass found it while `windows` has not changed
    // since, and looked up otherwise (a window met in another place of the order, say).
    const std::uint64_t windowsCount = windows.changes();
    const bool windowsStand = record.windowsCount == windowsCount;
    auto& found = record.foundSpare;
    found.clear();
    found.reserve(placements.size());
    for (std::size_t index = 0; index < placements.size(); ++index) {
        const WindowFrame& p = placements[index];
        const WindowID w = p.window;
        FoundWindow& here = found.emplace_back();
        if (windowsStand && index < record.found.size() && record.found[index].id == w) {
            here = record.found[index];
        } else if (const auto tracked = windows.find(w); tracked != windows.end()) {
            here = {w, &tracked->second, tracked->second.get()};
        } else {
            here.id = w;
        }
        if (!here.entry) continue;
        auto tab = tabTargetOf(w);
        if (tab != tabTargets.end() && tab->second.hidden && !(tab->second.owner == key)) continue;
        if (auto last = layoutFrames.find(w); last != layoutFrames.end()) {
            if (last->second.size != p.frame.size) verifiedSizes.erase(w);
            last->second = p.frame;
        } else {
            layoutFrames.emplace(w, p.frame);
        }
        if (!heldForDrag.empty() && heldForDrag.contains(w)) continue;
        if (mouseDragging && pressWindow == w) continue;
        if (tab != tabTargets.end() && tab->second.hidden) tab->second = TabTarget{key, false, now + 1.0, false};
        if (!needsRecovery.empty()) needsRecovery.erase(w);

        bool park = !overlap::showsOn(p.frame, placedOn[index]->frame);
        if (!park && index < firstPinned) park = overlap::meetsAny(exclusions, p.frame);
        moves.emplace_back(static_cast<std::uint32_t>(index), park);
        replaying = replaying && replayed < record.windows.size() && record.windows[replayed].first == w;
        if (replaying) {
            if (record.windows[replayed].second != park) notePark(w, park);
            ++replayed;
        } else {
            noteTouched(w);
            notePark(w, park);
        }
        met.emplace_back(w, park);
    }
    std::swap(record.windows, met);
    std::swap(record.found, found);
    record.windowsCount = windowsCount;
    record.strip = strip;
    record.touched = touched.changes();
    record.displays = windowDisplays.changes();
    record.strips = lastStrips.changes();
    record.parked = parkedTargets.changes();

    // One turn of the mover's lock for every frame; a request is built only for a window that
    // moves, and the attempts go to the application queues after the lock is released. A hidden
    // tab the mover minimized that is laid out again waits to be revealed in this strip.
    std::vector<std::pair<platform::QueueRef, WindowID>> queued;
    {
        std::lock_guard guard(mover->lock);
        for (const auto& move : moves) {
            const WindowFrame& p = placements[move.placement];
            const DisplayInfo& display = *placedOn[move.placement];
            const FoundWindow& here = record.found[move.placement];
            const ManagedWindow& window = *here.window;
            if (workspacesEnabled && mover->isMinimizedTab(window)) workspaceReveals.pending[p.window] = {key, now + 2.0};
            platform::Rect frame = p.frame;
            const std::vector<platform::Rect>* otherScreens = nullptr;
            if (move.park) {
                const auto& lists = parking.beside(display);
                frame = offscreenParkingFrame(p.frame, display.frame, lists.all);
                otherScreens = &lists.all;
                if (!lists.covered && !besideDisplay(frame, display.frame)) {
                    // A pin region lies on the display, so it counts as covered and the spot may
                    // be above or below it, where the window server puts the window back on
                    // screen and it would be moved again on every tick. Park beside it then: the
                    // point left on the display may fall in the pin region, so only the other
                    // displays are kept off.
                    frame = offscreenParkingFrame(p.frame, display.frame, lists.screens);
                    otherScreens = &lists.screens;
                }
            }
            if (mover->keepsFrame(p.window, window, frame)) continue;
            WindowMover::Request request{*here.entry, frame, std::nullopt, {}, 0, false};
            if (move.park) {
                request.parkedOff = display.frame;
                request.otherScreens = *otherScreens;
            }
            if (mover->scheduleMove(std::move(request))) queued.emplace_back(mover->appQueue(window.pid), p.window);
        }
    }
    for (const auto& [queue, w] : queued) {
        queue->async([weakMover = std::weak_ptr<WindowMover>(mover), w] {
            if (auto m = weakMover.lock()) m->runPendingMove(w);
        });
    }

    for (const auto& column : tabbed) {
        for (const WindowID w : column->hiddenTabWindows()) {
            const auto tracked = windows.find(w);
            if (tracked == windows.end() || heldForDrag.contains(w) || (mouseDragging && pressWindow == w) ||
                restoreInFlight.contains(w)) {
                continue;
            }
            auto tab = tabTargets.find(w);
            if (tab != tabTargets.end() && tab->second.hidden && !(tab->second.owner == key && tab->second.recheck)) {
                continue;
            }
            tabTargets[w] = TabTarget{key, true, 0, false};
            noteTouched(w);
            layoutFrames.erase(w);
            parkedTargets.erase(w);
            if (auto check = externalChecks.find(w); check != externalChecks.end()) {
                if (check->second) check->second->cancel();
                externalChecks.erase(check);
            }
            mover->hideWindow(tracked->second,
                              WindowMover::forwardIfSucceeded([manager = weak_from_this(),
                                                               weakState = std::weak_ptr<DisplayState>(statePtr),
                                                               weakStrip = std::weak_ptr<Strip>(strip), w,
                                                               key](std::optional<bool>) {
                                  tabHideFinished(manager, weakState, weakStrip, w, key);
                              }));
        }
    }

    // Nothing above adds or drops a tracked window, so the records found still stand.
    laidOutWindows = &record.found;
    laidOutColumns = frameLayout ? &*frameLayout : nullptr;
    refreshOverlays(state, &geometry);
    laidOutWindows = nullptr;
    laidOutColumns = nullptr;
}

void WindowManager::tabHideFinished(const std::weak_ptr<WindowManager>& manager, const std::weak_ptr<DisplayState>& weakState,
                                    const std::weak_ptr<Strip>& weakStrip, WindowID id, const DisplayStripKey& key) {
    const auto self = manager.lock();
    const auto state = weakState.lock();
    const auto strip = weakStrip.lock();
    if (!self || !state || !strip) return;
    const auto tab = self->tabTargets.find(id);
    if (tab == self->tabTargets.end() || !(tab->second.owner == key) || !tab->second.hidden) return;
    const auto index = strip->columnIndex(id);
    if (!index) return;
    const auto& column = strip->columns[static_cast<std::size_t>(*index)];
    if (column->presentation != ColumnPresentation::tabbed) return;
    if (!platform::axIsProcessTrusted()) {
        self->setAccessibilityAllowsManagement(false);
        return;
    }
    const auto members = column->windows;
    column->presentation = ColumnPresentation::stack;
    strip->splitOverfullStacks(self->makeLayoutMetrics(self->layoutMetricsFor(*state)));
    if (state->currentKey() == key && self->isManaged(*state)) {
        self->revealFocusedColumn(*state, true, false);
        self->startAnimatorIfManaged();
    } else {
        for (const WindowID w : members) self->releaseWindowState(w);
    }
    self->scheduleSave();
}

}  // namespace sliverine
