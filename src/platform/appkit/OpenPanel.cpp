#include "platform/appkit/OpenPanel.hpp"

#include <algorithm>

#include "platform/appkit/AppKitState.hpp"

namespace platform {

using appkit_detail::state;

std::shared_ptr<OpenPanel> OpenPanel::make() { return std::shared_ptr<OpenPanel>(new OpenPanel()); }

void OpenPanel::begin(Completion completion) { beginSheet(nullptr, std::move(completion)); }

void OpenPanel::beginSheet(const std::shared_ptr<Window>& window, Completion completion) {
    auto* s = state();
    if (!s || shown_) return;
    shown_ = true;
    urls_.clear();
    parent_ = window;
    completion_ = std::move(completion);
    s->openPanels.push_back(shared_from_this());
}

bool OpenPanel::accepts(const std::filesystem::path& path) const {
    if (path.empty()) return false;
    if (allowedContentTypes.empty()) return canChooseFiles || canChooseDirectories;
    for (const auto& type : allowedContentTypes) {
        // An application bundle is a folder whose name ends in ".app".
        if (type == kApplicationBundleType && path.extension() == ".app") return true;
        if (type == path.extension().string() || (!type.empty() && "." + type == path.extension().string())) return true;
    }
    return false;
}

bool OpenPanel::choose(const std::vector<std::filesystem::path>& paths) {
    if (!shown_ || paths.empty()) return false;
    if (paths.size() > 1 && !allowsMultipleSelection) return false;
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

void OpenPanel::finish(ModalResponse response) {
    shown_ = false;
    auto keep = shared_from_this();
    if (auto* s = state()) std::erase(s->openPanels, keep);
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(response, urls_);
}

std::vector<std::shared_ptr<OpenPanel>> OpenPanel::shownPanels() {
    auto* s = state();
    return s ? s->openPanels : std::vector<std::shared_ptr<OpenPanel>>{};
}

}  // namespace platform
