#pragma once
// The open panel: the person chooses files or applications. Showing it returns at once; the
// completion receives OK with the chosen paths, or Cancel. Tests and the world answer it.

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

    /// The open panels shown now in the current world, oldest first.
    static std::vector<std::shared_ptr<OpenPanel>> shownPanels();

private:
    OpenPanel() = default;
    void finish(ModalResponse response);
    bool shown_ = false;
    Completion completion_;
    std::weak_ptr<Window> parent_;
    std::vector<std::filesystem::path> urls_;
};

}  // namespace platform
