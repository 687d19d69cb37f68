/*
 * Turns a flat list of windows into dock entries in one pass, keeping the order in which
 * identities first appear. The caption cache belongs to the caller, who also decides when to empty
 * it.
 */
#include "dock/DockItems.hpp"

#include <unordered_map>

#include "overlays/CaptionView.hpp"

namespace sliverine {

// The length in front keeps the two texts apart: "ab" with "c" gives "2:abc", while "a" with "bc"
// gives "1:abc".
std::string captionKey(const std::string& title, const std::string& appName) {
    return std::to_string(title.size()) + ':' + title + appName;
}

std::vector<DockItem> groupDockWindows(const std::vector<DockWindow>& windows, bool groupByApp, DockCaptions* captions) {
    std::vector<DockItem> items;
    std::unordered_map<DockItem::ID, std::size_t, DockItemIDHash> seen;
    for (const DockWindow& window : windows) {
        DockItem::ID id = DockItem::Window{window.label.id};
        if (groupByApp) {
            if (window.bundleID) id = DockItem::App{*window.bundleID};
            else id = DockItem::Process{window.label.pid};
        }
        // `seen` holds positions rather than pointers, because `items` may move its elements as it
        // grows. A later window joins the entry, whose title and pid stay those of its first
        // window.
        if (const auto it = seen.find(id); it != seen.end()) {
            items[it->second].windows.push_back(window);
            continue;
        }
        seen.emplace(id, items.size());
        DockItem item;
        item.id = std::move(id);
        if (groupByApp) {
            item.title = window.label.appName;
        } else {
            // Worked out on demand, so a caption already in the cache costs no text work.
            const auto caption = [&] {
                const auto text = windowCaptionText(window.label.title, window.label.appName);
                return text ? text->string() : std::string();
            };
            if (captions) {
                auto [it, made] = captions->try_emplace(captionKey(window.label.title, window.label.appName));
                if (made) it->second = caption();
                item.title = it->second;
            } else {
                item.title = caption();
            }
        }
        item.pid = window.label.pid;
        item.bundleID = window.bundleID;
        item.windows.push_back(window);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace sliverine
