#pragma once
// The entries of the program's own dock: what one icon stands for (a window, an application
// known by its bundle identifier or by its process, or a favourite), the windows behind it, and
// its identity, which keys an icon's button from one update to the next. The manager builds them
// in its dock refresh and reads them back when an icon is chosen.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "window_manager/OverlayRecords.hpp"

namespace sliverine {

/// One window the dock lists.
struct DockWindow {
    WindowLabel label;
    std::optional<std::string> bundleID;
    /// Its column may be moved by dragging its icon: a window of an unpinned column of an
    /// arranged strip.
    bool reorderable = false;

    friend bool operator==(const DockWindow&, const DockWindow&) = default;
};

/// The cases of an entry's identity, each a type of its own so that two cases with the same
/// payload type stay apart.
namespace dock_id {
struct Window {
    std::uint32_t id = 0;
    friend bool operator==(const Window&, const Window&) = default;
};
struct App {
    std::string bundleID;
    friend bool operator==(const App&, const App&) = default;
};
struct Process {
    std::int32_t pid = 0;
    friend bool operator==(const Process&, const Process&) = default;
};
struct Favorite {
    std::string bundleID;
    friend bool operator==(const Favorite&, const Favorite&) = default;
};
}  // namespace dock_id

struct DockItem {
    using Window = dock_id::Window;
    using App = dock_id::App;
    using Process = dock_id::Process;
    using Favorite = dock_id::Favorite;
    /// Equal when case and payload are equal; hashed by case, then payload.
    using ID = std::variant<Window, App, Process, Favorite>;

    ID id;
    /// The icon's tooltip and accessibility label.
    std::string title;
    /// The process to activate and whose icon shows; absent only for a favourite not running.
    std::optional<std::int32_t> pid;
    std::optional<std::string> bundleID;
    /// The windows behind the entry, in strip or desktop order; empty for applications.
    std::vector<DockWindow> windows;

    bool isFavorite() const { return std::holds_alternative<Favorite>(id); }
    /// A `window` entry whose first window's column may be dragged.
    bool isReorderableWindow() const {
        return std::holds_alternative<Window>(id) && !windows.empty() && windows.front().reorderable;
    }

    friend bool operator==(const DockItem&, const DockItem&) = default;
};

struct DockItemIDHash {
    std::size_t operator()(const DockItem::ID& id) const noexcept {
        const std::size_t payload = std::visit(
            [](const auto& c) -> std::size_t {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, DockItem::Window>) return std::hash<std::uint32_t>{}(c.id);
                else if constexpr (std::is_same_v<T, DockItem::Process>) return std::hash<std::int32_t>{}(c.pid);
                else return std::hash<std::string>{}(c.bundleID);
            },
            id);
        return id.index() * 0x9e3779b97f4a7c15ULL ^ (payload + 0x9e3779b9 + (id.index() << 6));
    }
};

}  // namespace sliverine
