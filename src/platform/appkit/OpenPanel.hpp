#pragma once
// The open panel: the person chooses files or applications. Showing it returns at once; the
// completion receives OK with the chosen paths, or Cancel.
//
// On the simulated desktop the panel lists the applications installed on the desktop that it
// accepts, by name, in a titled panel of its own: hanging from its window under the title bar
// when it is a sheet (that window takes no clicks meanwhile), in the middle of the screen
// otherwise (the program's other windows take none). A click chooses a row, a Shift-click the
// rows from the last one clicked, a Command-click adds or takes away a row (both only when the
// panel allows several); the arrows move the choice (with Shift they extend it). Open, Return
// or a double-click on a row confirms the choice; Cancel or Escape cancels. Either way the panel
// closes through its window's ordinary close.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Window;

enum class ModalResponse { ok, cancel };

/// The content type of application bundles.
inline constexpr const char* kApplicationBundleType = "com.apple.application-bundle";

class OpenPanel : public std::enable_shared_from_this<OpenPanel> {
public:
    static std::shared_ptr<OpenPanel> make();
    ~OpenPanel();

    /// Types that may be chosen (empty: any file).
    std::vector<std::string> allowedContentTypes;
    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    std::optional<std::filesystem::path> directoryURL;
    std::string message;

    using Completion = std::function<void(ModalResponse, const std::vector<std::filesystem::path>&)>;
    /// Shows the panel on its own.
    void begin(Completion completion);
    /// Shows the panel as a sheet of a window.
    void beginSheet(const std::shared_ptr<Window>& window, Completion completion);
    bool isShown() const { return shown_; }
    /// The window it is a sheet of, when it is one.
    std::shared_ptr<Window> sheetParent() const { return parent_.lock(); }

    /// Whether a path may be chosen under the panel's settings.
    bool accepts(const std::filesystem::path& path) const;
    /// Chooses paths and presses OK; false (nothing happens) when the panel is not shown, no path
    /// or several paths are given without multiple selection, or a path may not be chosen.
    bool choose(const std::vector<std::filesystem::path>& paths);
    /// Presses Cancel.
    bool cancel();
    const std::vector<std::filesystem::path>& urls() const { return urls_; }

    // ---- what the person sees -----------------------------------------------------------------
    /// One row of the list: an application as the file manager names it, and where it lies.
    struct Item {
        std::string name;
        std::filesystem::path path;
        friend bool operator==(const Item&, const Item&) = default;
    };
    /// The rows, by name (taken when the panel is shown).
    const std::vector<Item>& items() const { return items_; }
    /// The rows chosen now, in list order.
    std::vector<std::size_t> selectedRows() const;
    /// The panel's window while it is shown, else null.
    std::shared_ptr<Window> window() const { return window_; }
    /// Presses Open: chooses the rows chosen now; false when none is.
    bool open();

    /// The open panels shown now in the current world, oldest first.
    static std::vector<std::shared_ptr<OpenPanel>> shownPanels();

    struct List;

private:
    OpenPanel() = default;
    void finish(ModalResponse response);
    /// Builds the window and puts it on screen, key (OpenPanelWindow.cpp).
    void showWindow();
    bool shown_ = false;
    Completion completion_;
    std::weak_ptr<Window> parent_;
    std::vector<std::filesystem::path> urls_;
    std::vector<Item> items_;
    std::shared_ptr<List> list_;
    std::shared_ptr<Window> window_;
};

}  // namespace platform
