// The dock refresh: what every display's dock lists, worked out from the window manager's strips,
// the desktop's windows or the running applications, and handed to the dock in one update.

#include <algorithm>
#include <set>

#include "dock/WideloomDock.hpp"
#include "overlays/IndicatorDrawing.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FileManager.hpp"
#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Workspace.hpp"
#include "strip/OffscreenParking.hpp"
#include "system/WindowServer.hpp"
#include "window_manager/WindowManager.hpp"
#include "window_manager/layout/Lookups.hpp"

namespace sliverine {

namespace {

using platform::Rect;
using Apps = std::map<std::string, platform::RunningApplicationRef>;

/// A favourite: the running application's name and pid, else the installed bundle's name (or the
/// identifier itself) and no pid.
DockItem favoriteDockItem(const std::string& bundleID, const Apps& running) {
    // `windows` stays empty, which is how the slider knows to judge this entry by its process
    // instead of by a focused window.
    DockItem item;
    item.id = DockItem::Favorite{bundleID};
    item.bundleID = bundleID;
    const auto it = running.find(bundleID);
    const platform::RunningApplicationRef app = it != running.end() ? it->second : nullptr;
    if (app && app->localizedName()) {
        item.title = *app->localizedName();
    } else if (const auto url = platform::Workspace::urlForApplication(bundleID)) {
        item.title = platform::FileManager::displayName(*url);
    } else {
        item.title = bundleID;
    }
    if (app) item.pid = app->processIdentifier();
    return item;
}

DockWindow dockWindow(const ManagedWindow& w, bool reorderable) {
    return DockWindow{WindowLabel{w.pid, w.title.value_or(""), w.appName.value_or(""), w.id}, w.bundleID, reorderable};
}

// `dockWindow` stores a missing text as an empty one, so the two must compare equal here.
// Otherwise a window without a title would look changed at each refresh and force the lists to be
// rebuilt.
bool sameText(const std::optional<std::string>& known, const std::string& shown) {
    return known ? *known == shown : shown.empty();
}

using Gathered = std::vector<std::pair<const ManagedWindow*, bool>>;

/// Whether the listed windows are still these, with the same titles and places.
bool sameWindows(const std::vector<DockWindow>& listed, const Gathered& gathered) {
    // The comparison goes by position, so the same windows in another order count as a change.
    if (listed.size() != gathered.size()) return false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const DockWindow& d = listed[i];
        const ManagedWindow& w = *gathered[i].first;
        if (d.label.id != w.id || d.label.pid != w.pid || d.reorderable != gathered[i].second || d.bundleID != w.bundleID ||
            !sameText(w.title, d.label.title) || !sameText(w.appName, d.label.appName)) {
            return false;
        }
    }
    return true;
}

/// The strip's tracked windows in screen order (left pins, the unpinned columns, right pins),
/// each with whether its column may be dragged.
void gatherStripWindows(const WindowManager& manager, const Strip& strip, Gathered& out) {
    // Three passes over the columns give the screen order whatever order the pins have in the
    // strip. An identifier the manager does not track, or tracks with an empty pointer, is
    // skipped. The collected pointers are borrowed from `manager.windows` and hold only while
    // those entries live.
    const auto take = [&](auto keep, bool reorderable) {
        for (const auto& column : strip.columns) {
            if (!keep(*column)) continue;
            for (const auto id : column->windows) {
                const auto it = manager.windows.find(id);
                if (it != manager.windows.end() && it->second) out.emplace_back(it->second.get(), reorderable);
            }
        }
    };
    take([](const Column& c) { return c.pin && c.pin->side == EdgeSide::left; }, false);
    take([](const Column& c) { return !c.pin; }, true);
    take([](const Column& c) { return c.pin && c.pin->side == EdgeSide::right; }, false);
}

/// Whether two presentations agree in everything but their entries.
bool sameFrame(const DockPresentation& p, const DockPresentation& q) {
    // The entries are left out because `refresh` compares presentations before it has filled them
    // in.
    return p.area == q.area && p.context == q.context && p.arranged == q.arranged && p.focused == q.focused &&
           p.frontPID == q.frontPID && p.linkedPosition == q.linkedPosition;
}

/// Where the strip's scroll lies between its bounds, 0 … 1.
double linkedPosition(WindowManager& manager, DisplayState& state) {
    const StripGeometry geometry = manager.stripGeometry(state);
    const StripRef current = state.currentStrip();
    // The bounds come from the projection's scrolling strip when there is one, while the scroll
    // value below is read from the current strip.
    const Strip& strip = geometry.projection.scrolling ? *geometry.projection.scrolling : *current;
    const bool carousel = manager.settings.carouselMode.get();
    const ScrollRange bounds = strip.scrollBounds(geometry.metrics, carousel ? CenterMode::always : manager.settings.centerMode.get());
    double position = current->scroll.value;
    const auto centres = geometry.metrics.segmentCenters();
    // In carousel mode the position follows the focused column instead of the stored scroll: its
    // centre, less the centre of the first segment. A column at 800 that is 400 wide, with a
    // segment centre of 500, gives 800 + 200 - 500 = 500. The checks guard the index and
    // `front()`; if one fails, the stored scroll is used.
    if (carousel && !strip.columns.empty() && strip.focusedIndex >= 0 &&
        strip.focusedIndex < static_cast<std::int64_t>(strip.columns.size()) && !centres.empty()) {
        const auto widths = strip.columnWidths(geometry.metrics);
        const auto positions = strip.columnPositions(geometry.metrics, widths);
        const auto f = static_cast<std::size_t>(strip.focusedIndex);
        position = positions[f] + 0.5 * widths[f] - centres.front();
    }
    // Bounds without extent would mean dividing by zero, so they give 0. Otherwise a position of
    // 500 between 0 and 2000 gives 0.25, and one outside the bounds is clamped.
    if (!(bounds.hi > bounds.lo)) return 0;
    return std::clamp((position - bounds.lo) / (bounds.hi - bounds.lo), 0.0, 1.0);
}

}  // namespace

void WideloomDock::refresh(WindowManager& manager) {
    // An inactive dock ends a wheel scroll in progress, forgets what it listed and sends an update
    // with no presentations. Clearing `listed_` means that windows found later count as changed.
    if (!manager.isDockActive()) {
        manager.endWheelScroll(false);
        manager.dockVisibleWindows.clear();
        listed_.clear();
        update({}, WideloomDockSettings::Placement::reserved,
               platform::Application::shared().look().color(platform::SystemColor::accent));
        return;
    }
    const WideloomDockSettings& settings = manager.settings.wideloomDock.get();
    const bool arranged = manager.isManaging();
    // An arranged strip takes precedence: while the manager is managing, the running-applications
    // source is ignored and the strip's windows are listed.
    const bool listsApps = !arranged && settings.source == WideloomDockSettings::Source::runningApps;
    const bool showsFavorites = settings.showFavorites && !settings.favorites.empty();

    const auto front = platform::Workspace::frontmostApplication();
    const std::optional<std::int32_t> frontPID = front ? std::optional(front->processIdentifier()) : std::nullopt;

    // Favourites and running applications, only when the dock lists them.
    std::vector<DockItem> favorites;
    // None and an empty list differ: none means that the entries come from the windows, while an
    // empty list still replaces them, leaving just the favourites.
    std::optional<std::vector<DockItem>> runningEntries;
    if (showsFavorites || listsApps) {
        const auto own = platform::RunningApplication::current();
        std::vector<platform::RunningApplicationRef> running;
        for (auto& app : platform::Workspace::runningApplications()) {
            if (app->activationPolicy() != platform::ActivationPolicy::regular || app->isTerminated()) continue;
            // This program itself is left out, so it gets no entry among the running applications
            // and a favourite naming it is treated as not running.
            if (own && app->processIdentifier() == own->processIdentifier()) continue;
            running.push_back(std::move(app));
        }
        std::vector<std::pair<std::string, platform::RunningApplicationRef>> withBundle;
        for (const auto& app : running) {
            if (app->bundleIdentifier()) withBundle.emplace_back(*app->bundleIdentifier(), app);
        }
        const Apps byBundle = runningAppsByBundleID(withBundle, frontPID);

        // One entry per identifier, at its first place, even when a hand-edited record repeats
        // one (two entries of one identity would share one icon).
        std::set<std::string> seen;
        // The favourites go first because they share `seen` with the running applications: one
        // that is shown as a favourite is not listed a second time below.
        if (showsFavorites) {
            for (const auto& bundleID : settings.favorites) {
                if (!seen.insert(bundleID).second) continue;
                favorites.push_back(favoriteDockItem(bundleID, byBundle));
            }
        }
        if (listsApps) {
            WindowManager::runningAppOrder(running);
            runningEntries.emplace();
            for (const auto& app : running) {
                DockItem item;
                const auto& bundleID = app->bundleIdentifier();
                // Without a bundle identifier the process is the identity, so two such processes
                // get an entry each and `seen` is not consulted.
                if (!bundleID) {
                    item.id = DockItem::Process{app->processIdentifier()};
                    item.pid = app->processIdentifier();
                } else {
                    if (!seen.insert(*bundleID).second) continue;
                    item.id = DockItem::App{*bundleID};
                    item.bundleID = bundleID;
                    const auto it = byBundle.find(*bundleID);
                    // Several processes can share one identifier. Taking the pid from `byBundle`
                    // points this entry at the same process a favourite would use, not at
                    // whichever comes first in the sorted list.
                    item.pid = (it != byBundle.end() ? it->second : app)->processIdentifier();
                }
                item.title = app->localizedName().value_or(bundleID.value_or(""));
                runningEntries->push_back(std::move(item));
            }
        }
    }

    std::map<std::string, std::vector<WindowManager::WindowID>> desktopWindows;
    // The window server is asked only when its answer is needed: the strips supply the windows
    // while arranged, and a pure list of running applications without favourites needs none.
    if (!arranged && (settings.source == WideloomDockSettings::Source::desktop || !favorites.empty())) {
        for (const auto& [id, frame] : WindowServer::framesByID()) {
            const auto it = manager.windows.find(id);
            if (it == manager.windows.end() || !it->second) continue;
            const ManagedWindow& w = *it->second;
            if (!(w.isOrdinaryWindow || w.isTileable) || w.isFullScreen) continue;
            const auto display = bestDisplay(manager.connectedDisplays, frame);
            // The best display may still not touch the window's frame, so a window lying off that
            // display is left out.
            if (display && frame.intersects(display->frame)) desktopWindows[display->id].push_back(id);
        }
        // Sorting by identifier makes the order independent of the one the frames arrive in.
        // `sameWindows` goes by position, so a mere change of that order would otherwise rebuild
        // the dock.
        for (auto& [display, ids] : desktopWindows) std::sort(ids.begin(), ids.end());
    }

    // Each display's presentation, its entries left out until something is known to have changed.
    std::map<std::string, Presentation> presentations;
    bool listsChanged = false;
    const auto& managedIDs = manager.settings.managedDisplayIDs.get();
    for (const DisplayInfo& display : manager.connectedDisplays) {
        // A display that is not managed, has no state, has space 0 or has no dock area gets no
        // presentation; its record in `listed_` is dropped after the loop.
        if (std::find(managedIDs.begin(), managedIDs.end(), display.id) == managedIDs.end()) continue;
        const auto own = manager.displays.find(display.id);
        if (own == manager.displays.end() || !own->second || own->second->space.id == 0) continue;
        const auto area = manager.dockAreas.find(display.id);
        if (area == manager.dockAreas.end()) continue;

        std::shared_ptr<DisplayState> holder;
        StripRef strip;
        // The buffer is a member reused from display to display, so it must be emptied before each
        // one.
        gathered_.clear();
        if (arranged) {
            holder = manager.displayStateForDisplayID(display.id);
            if (holder) strip = holder->currentStrip();
            if (strip) gatherStripWindows(manager, *strip, gathered_);
        } else if (const auto found = desktopWindows.find(display.id); found != desktopWindows.end()) {
            // `at` finds these identifiers because the loop that collected them checked them
            // against the same map.
            for (const auto id : found->second) gathered_.emplace_back(manager.windows.at(id).get(), false);
        }
        // A display seen for the first time gets an empty record here, which differs from
        // `gathered_` as soon as that holds a window.
        Listed& listed = listed_[display.id];
        if (!sameWindows(listed.windows, gathered_)) {
            listed.windows.clear();
            for (const auto& [w, reorderable] : gathered_) listed.windows.push_back(dockWindow(*w, reorderable));
            // An unset value equals neither true nor false, so the next check regroups even when
            // the setting has not changed.
            listed.groupedBy.reset();
            listsChanged = true;
        }
        // Grouping is skipped while running applications are listed, since `grouped` is then
        // unused. If windows changed meanwhile, `groupedBy` stays unset and the grouping is made
        // up for once the windows are listed again.
        if (!runningEntries && listed.groupedBy != settings.groupByApp) {
            listed.grouped = groupDockWindows(listed.windows, settings.groupByApp, &captions_);
            listed.groupedBy = settings.groupByApp;
            listsChanged = true;
        }

        Presentation p;
        p.area = area->second;
        // The key names the display, its space and, when arranged, the workspace, so a switch of
        // workspace alone already makes a new context.
        p.context = DisplayStripKey{display.id, own->second->space.id,
                                    arranged && holder ? holder->workspaceKey() : std::nullopt};
        p.arranged = arranged;
        if (arranged) {
            // An arranged display marks the active window of its own focused column, so several
            // displays can each mark one. Unarranged displays share the manager's single focused
            // window.
            if (strip) {
                if (const auto column = strip->focusedColumn()) p.focused = column->activeWindow();
            }
        } else {
            p.focused = manager.dockFocusedWindow;
        }
        p.frontPID = frontPID;
        // Without linked scrolling or a strip the position stays unset, which tells the slider to
        // scroll on its own.
        if (settings.scrolling == WideloomDockSettings::Scrolling::linked && strip && holder)
            p.linkedPosition = linkedPosition(manager, *holder);
        presentations.emplace(display.id, std::move(p));
    }
    std::size_t listedCount = 0;
    // Records of displays without a presentation go, so that a display coming back starts anew.
    // The count of remaining windows sets the limit for the captions.
    for (auto it = listed_.begin(); it != listed_.end();) {
        if (!presentations.contains(it->first)) {
            it = listed_.erase(it);
            continue;
        }
        listedCount += it->second.windows.size();
        ++it;
    }
    // Changing titles leave old captions behind, so the cache is emptied once it far outgrows the
    // windows. With 10 windows it may hold 84 captions; the 85th clears it. The entries keep their
    // own copies of the text, so this costs only rework.
    if (captions_.size() > 2 * listedCount + 64) captions_.clear();

    if (manager.dockWheelDisplayID) {
        const auto p = presentations.find(*manager.dockWheelDisplayID);
        // A wheel scroll belongs to one strip. It ends when linking is switched off, when its
        // display has no presentation or when the context has changed, so that it cannot go on in
        // another strip.
        const bool goesOn = settings.scrolling == WideloomDockSettings::Scrolling::linked && p != presentations.end() &&
                            manager.dockWheelContext && p->second.context == *manager.dockWheelContext;
        if (!goesOn) manager.endWheelScroll(false);
    }

    const platform::Color tint = indicatorDrawingColor(manager.settings.indicatorColor.get(), platform::Application::shared().look());
    // With the same entries the last update's lists are taken over instead of copied, and with
    // nothing else changed either there is nothing to do.
    const bool sameEntries = !listsChanged && lastUpdate_ && lastUpdate_->favorites == favorites &&
                             lastUpdate_->running == runningEntries && lastUpdate_->presentations.size() == presentations.size();
    // Nothing visible has changed, so the refresh stops here. `dockVisibleWindows` may stay as it
    // is, since the windows are still those of the last update.
    if (sameEntries && lastUpdate_->placement == settings.placement && lastUpdate_->tint == tint &&
        std::all_of(presentations.begin(), presentations.end(), [&](const auto& entry) {
            const auto last = lastUpdate_->presentations.find(entry.first);
            return last != lastUpdate_->presentations.end() && sameFrame(entry.second, last->second);
        })) {
        return;
    }

    manager.dockVisibleWindows.clear();
    for (auto& [id, p] : presentations) {
        const Listed& listed = listed_.at(id);
        auto& ids = manager.dockVisibleWindows[id];
        ids.reserve(listed.windows.size());
        for (const auto& w : listed.windows) ids.push_back(w.label.id);
        if (sameEntries) {
            // The number of displays can match while one has been exchanged for another. A display
            // missing from the last update falls through and gets its entries copied.
            if (const auto last = lastUpdate_->presentations.find(id); last != lastUpdate_->presentations.end()) {
                // This empties the last update's lists, which is fine because `lastUpdate_` is
                // replaced below before it is compared again.
                p.items = std::move(last->second.items);
                continue;
            }
        }
        // Favourites must come before the rest: the slider finds the gap between them by looking
        // at the first and last entries.
        p.items = favorites;
        const auto& rest = runningEntries ? *runningEntries : listed.grouped;
        p.items.insert(p.items.end(), rest.begin(), rest.end());
    }
    update(presentations, settings.placement, tint);
    // Comes after `update`, because moving the presentations and lists into the record leaves the
    // locals without their contents.
    lastUpdate_ = LastUpdate{std::move(presentations), settings.placement, tint, std::move(favorites), std::move(runningEntries)};
}

}  // namespace sliverine
