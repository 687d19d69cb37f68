#include "dock/DockItems.hpp"

#include <unordered_map>

#include "overlays/CaptionView.hpp"

namespace sliverine {

std::vector<DockItem> groupDockWindows(const std::vector<DockWindow>& windows, bool groupByApp) {
    std::vector<DockItem> items;
    std::unordered_map<DockItem::ID, std::size_t, DockItemIDHash> seen;
    for (const DockWindow& window : windows) {
        DockItem::ID id = DockItem::Window{window.label.id};
        if (groupByApp) {
            if (window.bundleID) id = DockItem::App{*window.bundleID};
            else id = DockItem::Process{window.label.pid};
        }
        if (const auto it = seen.find(id); it != seen.end()) {
            items[it->second].windows.push_back(window);
            continue;
        }
        seen.emplace(id, items.size());
        DockItem item;
        item.id = std::move(id);
        if (groupByApp) {
            item.title = window.label.appName;
        } else if (const auto caption = windowCaptionText(window.label.title, window.label.appName)) {
            item.title = caption->string();
        }
        item.pid = window.label.pid;
        item.bundleID = window.bundleID;
        item.windows.push_back(window);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace sliverine
