/*
 * Runs an open panel from showing to its answer. beginSheet gathers the acceptable applications,
 * registers the panel in the shared AppKit state and builds its window; choose and cancel then set
 * the resulting paths and both end in finish, which unregisters the panel, closes the window and
 * calls the completion. The panel must be owned by a shared_ptr, since registering and finishing
 * use shared_from_this.
 */
#include "platform/appkit/OpenPanel.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/appkit/AppKitState.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

using appkit_detail::state;

namespace {
std::string foldedName(const std::string& name) {
    std::string out;
    // The cast to unsigned char matters: tolower is undefined for negative char values other than
    // EOF.
    for (char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

std::shared_ptr<OpenPanel> OpenPanel::make() { return std::shared_ptr<OpenPanel>(new OpenPanel()); }

OpenPanel::~OpenPanel() = default;

void OpenPanel::begin(Completion completion) { beginSheet(nullptr, std::move(completion)); }

void OpenPanel::beginSheet(const std::shared_ptr<Window>& window, Completion completion) {
    auto* s = state();
    // A refused call drops its completion without calling it.
    if (!s || shown_) return;
    shown_ = true;
    urls_.clear();
    parent_ = window;
    completion_ = std::move(completion);
    // The applications installed on the desktop that may be chosen, by name.
    items_.clear();
    if (s->world)
        for (const auto& app : s->world->desktop().installedApplications())
            if (accepts(app.path)) items_.push_back({app.name, app.path});
    // Must precede showWindow, whose selection flags are indexed by position in items_. Case is
    // ignored, so "alpha" comes before "Beta".
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return foldedName(a.name) < foldedName(b.name); });
    s->openPanels.push_back(shared_from_this());
    showWindow();
}

bool OpenPanel::accepts(const std::filesystem::path& path) const {
    if (path.empty()) return false;
    if (allowedContentTypes.empty()) return canChooseFiles || canChooseDirectories;
    for (const auto& type : allowedContentTypes) {
        // An application bundle is a folder whose name ends in ".app".
        if (type == kApplicationBundleType && path.extension() == ".app") return true;
        // A type matches with or without its dot, case-sensitively: "txt" and ".txt" both accept
        // "a.txt", but not "a.TXT".
        if (type == path.extension().string() || (!type.empty() && "." + type == path.extension().string())) return true;
    }
    return false;
}

bool OpenPanel::choose(const std::vector<std::filesystem::path>& paths) {
    if (!shown_ || paths.empty()) return false;
    if (paths.size() > 1 && !allowsMultipleSelection) return false;
    // One unacceptable path rejects the whole set, leaving urls_ and the panel untouched.
    for (const auto& p : paths) {
        if (!accepts(p)) return false;
    }
    urls_ = paths;
    finish(ModalResponse::ok);
    return true;
}

bool OpenPanel::cancel() {
    if (!shown_) return false;
    urls_.clear();
    finish(ModalResponse::cancel);
    return true;
}

bool OpenPanel::open() {
    std::vector<std::filesystem::path> paths;
    for (std::size_t row : selectedRows()) paths.push_back(items_[row].path);
    return choose(paths);
}

void OpenPanel::finish(ModalResponse response) {
    shown_ = false;
    // Keeps the panel alive if the registry held its last reference.
    auto keep = shared_from_this();
    if (auto* s = state()) std::erase(s->openPanels, keep);
    // The window goes the ordinary way of a window that closes; the key window is the
    // application's to give again.
    if (auto w = std::exchange(window_, nullptr)) w->close();
    list_.reset();
    // Moved out first, so the completion runs once and may show this panel again.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(response, urls_);
}

std::vector<std::shared_ptr<OpenPanel>> OpenPanel::shownPanels() {
    auto* s = state();
    return s ? s->openPanels : std::vector<std::shared_ptr<OpenPanel>>{};
}

}  // namespace platform
