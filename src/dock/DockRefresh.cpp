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

/// The strip's windows in screen order: left pins, the unpinned columns, right pins.
std::vector<DockWindow> collectDockWindows(const WindowManager& manager, const Strip& strip) {
    std::vector<DockWindow> out;
    const auto take = [&](auto keep, bool reorderable) {
        for (const auto& column : strip.columns) {
            if (!keep(*column)) continue;
            for (const auto id : column->windows) {
                const auto it = manager.windows.find(id);
                if (it != manager.windows.end() && it->second) out.push_back(dockWindow(*it->second, reorderable));
            }
        }
    };
    take([](const Column& c) { return c.pin && c.pin->side == EdgeSide::left; }, false);
    take([](const Column& c) { return !c.pin; }, true);
    take([](const Column& c) { return c.pin && c.pin->side == EdgeSide::right; }, false);
    return out;
}

/// Where the strip's scroll lies between its bounds, 0 … 1.
double linkedPosition(WindowManager& manager, DisplayState& state) {
    const StripGeometry geometry = manager.stripGeometry(state);
    const StripRef current = state.currentStrip();
    const Strip& strip = geometry.projection.scrolling ? *geometry.projection.scrolling : *current;
    const bool carousel = manager.settings.carouselMode.get();
    const ScrollRange bounds = strip.scrollBounds(geometry.metrics, carousel ? CenterMode::always : manager.settings.centerMode.get());
    double position = current->scroll.value;
    const auto centres = geometry.metrics.segmentCenters();
    if (carousel && !strip.columns.empty() && strip.focusedIndex >= 0 &&
        strip.focusedIndex < static_cast<std::int64_t>(strip.columns.size()) && !centres.empty()) {
        const auto widths = strip.columnWidths(geometry.metrics);
        const auto positions = strip.columnPositions(geometry.metrics, widths);
        const auto f = static_cast<std::size_t>(strip.focusedIndex);
        position = positions[f] + 0.5 * widths[f] - centres.front();
    }
    if (!(bounds.hi > bounds.lo)) return 0;
    return std::clamp((position - bounds.lo) / (bounds.hi - bounds.lo), 0.0, 1.0);
}

}  // namespace

void WideloomDock::refresh(WindowManager& manager) {
    if (!manager.isDockActive()) {
        manager.endWheelScroll(false);
        manager.dockVisibleWindows.clear();
        update({}, WideloomDockSettings::Placement::reserved,
               platform::Application::shared().look().color(platform::SystemColor::accent));
        return;
    }
    const WideloomDockSettings& settings = manager.settings.wideloomDock.get();
    const bool arranged = manager.isManaging();

    const auto own = platform::RunningApplication::current();
    std::vector<platform::RunningApplicationRef> running;
    for (auto& app : platform::Workspace::runningApplications()) {
        if (app->activationPolicy() != platform::ActivationPolicy::regular || app->isTerminated()) continue;
        if (own && app->processIdentifier() == own->processIdentifier()) continue;
        running.push_back(std::move(app));
    }
    const auto front = platform::Workspace::frontmostApplication();
    const std::optional<std::int32_t> frontPID = front ? std::optional(front->processIdentifier()) : std::nullopt;
    std::vector<std::pair<std::string, platform::RunningApplicationRef>> withBundle;
    for (const auto& app : running) {
        if (app->bundleIdentifier()) withBundle.emplace_back(*app->bundleIdentifier(), app);
    }
    const Apps byBundle = runningAppsByBundleID(withBundle, frontPID);

    // Favourites: one entry per identifier, at its first place, even when a hand-edited record
    // repeats one (two entries of one identity would share one icon).
    std::vector<DockItem> favorites;
    std::set<std::string> seen;
    if (settings.showFavorites) {
        for (const auto& bundleID : settings.favorites) {
            if (!seen.insert(bundleID).second) continue;
            favorites.push_back(favoriteDockItem(bundleID, byBundle));
        }
    }

    std::optional<std::vector<DockItem>> runningEntries;
    if (!arranged && settings.source == WideloomDockSettings::Source::runningApps) {
        WindowManager::runningAppOrder(running);
        runningEntries.emplace();
        for (const auto& app : running) {
            DockItem item;
            const auto& bundleID = app->bundleIdentifier();
            if (!bundleID) {
                item.id = DockItem::Process{app->processIdentifier()};
                item.pid = app->processIdentifier();
            } else {
                if (!seen.insert(*bundleID).second) continue;
                item.id = DockItem::App{*bundleID};
                item.bundleID = bundleID;
                const auto it = byBundle.find(*bundleID);
                item.pid = (it != byBundle.end() ? it->second : app)->processIdentifier();
            }
            item.title = app->localizedName().value_or(bundleID.value_or(""));
            runningEntries->push_back(std::move(item));
        }
    }

    std::map<std::string, std::vector<WindowManager::WindowID>> desktopWindows;
    if (!arranged && (settings.source == WideloomDockSettings::Source::desktop || !favorites.empty())) {
        for (const auto& [id, frame] : WindowServer::framesByID()) {
            const auto it = manager.windows.find(id);
            if (it == manager.windows.end() || !it->second) continue;
            const ManagedWindow& w = *it->second;
            if (!(w.isOrdinaryWindow || w.isTileable) || w.isFullScreen) continue;
            const auto display = bestDisplay(manager.connectedDisplays, frame);
            if (display && frame.intersects(display->frame)) desktopWindows[display->id].push_back(id);
        }
        for (auto& [display, ids] : desktopWindows) std::sort(ids.begin(), ids.end());
    }

    std::map<std::string, Presentation> presentations;
    std::map<std::string, std::vector<WindowManager::WindowID>> visible;
    const auto& managedIDs = manager.settings.managedDisplayIDs.get();
    for (const DisplayInfo& display : manager.connectedDisplays) {
        if (std::find(managedIDs.begin(), managedIDs.end(), display.id) == managedIDs.end()) continue;
        const auto own = manager.displays.find(display.id);
        if (own == manager.displays.end() || !own->second || own->second->space.id == 0) continue;
        const auto area = manager.dockAreas.find(display.id);
        if (area == manager.dockAreas.end()) continue;

        std::shared_ptr<DisplayState> holder;
        StripRef strip;
        std::vector<DockWindow> listed;
        if (arranged) {
            holder = manager.displayStateForDisplayID(display.id);
            if (holder) strip = holder->currentStrip();
            if (strip) listed = collectDockWindows(manager, *strip);
        } else if (const auto found = desktopWindows.find(display.id); found != desktopWindows.end()) {
            for (const auto id : found->second) listed.push_back(dockWindow(*manager.windows.at(id), false));
        }
        auto& ids = visible[display.id];
        ids.reserve(listed.size());
        for (const auto& w : listed) ids.push_back(w.label.id);

        Presentation p;
        p.area = area->second;
        p.items = favorites;
        auto rest = runningEntries ? *runningEntries : groupDockWindows(listed, settings.groupByApp);
        p.items.insert(p.items.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        p.context = DisplayStripKey{display.id, own->second->space.id,
                                    arranged && holder ? holder->workspaceKey() : std::nullopt};
        p.arranged = arranged;
        if (arranged) {
            if (strip) {
                if (const auto column = strip->focusedColumn()) p.focused = column->activeWindow();
            }
        } else {
            p.focused = manager.dockFocusedWindow;
        }
        p.frontPID = frontPID;
        if (settings.scrolling == WideloomDockSettings::Scrolling::linked && strip && holder)
            p.linkedPosition = linkedPosition(manager, *holder);
        presentations.emplace(display.id, std::move(p));
    }
    manager.dockVisibleWindows = std::move(visible);

    if (manager.dockWheelDisplayID) {
        const auto p = presentations.find(*manager.dockWheelDisplayID);
        const bool goesOn = settings.scrolling == WideloomDockSettings::Scrolling::linked && p != presentations.end() &&
                            manager.dockWheelContext && p->second.context == *manager.dockWheelContext;
        if (!goesOn) manager.endWheelScroll(false);
    }

    const platform::Color tint = indicatorDrawingColor(manager.settings.indicatorColor.get(), platform::Application::shared().look());
    if (lastUpdate_ && lastUpdate_->presentations == presentations && lastUpdate_->placement == settings.placement &&
        lastUpdate_->tint == tint) {
        return;
    }
    update(presentations, settings.placement, tint);
    lastUpdate_ = LastUpdate{std::move(presentations), settings.placement, tint};
}

}  // namespace sliverine
