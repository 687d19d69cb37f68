// The desktop's installed application bundles, opening applications, and the person's display
// settings.

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

using namespace model;
using Guard = std::lock_guard<Lock>;

namespace {

// Paths compare in their lexical normal form without a trailing separator, so that
// "/Applications/Notes.app/" and "/Applications/./Notes.app" name one bundle.
std::filesystem::path normalized(const std::filesystem::path& path) {
    // lexically_normal folds "." and ".." but keeps a trailing separator, which leaves
    // "/Applications/Notes.app/" with an empty filename; parent_path then drops it. The root keeps
    // its form, and links on disk are not followed.
    auto p = path.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// The extension must match exactly, so "Notes.APP" is refused, and so is a bare
// "/Applications/.app", which std::filesystem takes as a stem without an extension.
bool validBundle(const InstalledApplication& app) {
    const auto p = normalized(app.path);
    return !app.bundleIdentifier.empty() && !app.name.empty() && p.is_absolute() && p.extension() == ".app" &&
           p.stem() != "";
}

// The pointer leads into m.installed, so it holds only while the lock is held and the list
// unchanged; the callers here copy the bundle before letting go.
const InstalledApplication* installedAt(const Desktop::Model& m, const std::filesystem::path& path) {
    const auto p = normalized(path);
    for (const auto& app : m.installed)
        if (normalized(app.path) == p) return &app;
    return nullptr;
}

// The running application of a bundle identifier that opening the bundle reaches.
std::optional<Pid> runningWith(const Desktop::Model& m, const std::string& bundleIdentifier) {
    // With several running copies of one identifier the frontmost is preferred, then the first
    // live one in launchOrder.
    if (m.frontmost)
        if (const AppRecord* app = findApp(m, *m.frontmost);
            app && !app->state.terminated && app->state.bundleIdentifier == bundleIdentifier)
            return app->state.pid;
    for (Pid pid : m.launchOrder)
        if (const AppRecord* app = findApp(m, pid); app && !app->state.terminated && app->state.bundleIdentifier == bundleIdentifier)
            return pid;
    return std::nullopt;
}

}  // namespace

// Paths are stored normalized, so the search below compares them directly. A second install at a
// path replaces the entry in place and keeps its rank, which decides between bundles when several
// match a lookup.
bool Desktop::installApplication(InstalledApplication app) {
    if (!validBundle(app)) return false;
    app.path = normalized(app.path);
    // openURL lowers a link's scheme and a file's extension and then compares exactly, so the
    // stored names must be in lower case too.
    const auto lower = [](std::string& s) { std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); }); };
    for (auto& s : app.urlSchemes) lower(s);
    for (auto& t : app.fileTypes) lower(t);
    Guard g(lock_);
    auto& installed = model_->installed;
    auto it = std::find_if(installed.begin(), installed.end(), [&](const InstalledApplication& a) { return a.path == app.path; });
    if (it != installed.end()) *it = std::move(app);
    else installed.push_back(std::move(app));
    return true;
}

bool Desktop::uninstallApplication(const std::filesystem::path& path) {
    Guard g(lock_);
    const auto p = normalized(path);
    return std::erase_if(model_->installed, [&](const InstalledApplication& a) { return a.path == p; }) > 0;
}

std::vector<InstalledApplication> Desktop::installedApplications() const {
    Guard g(lock_);
    return model_->installed;
}

std::optional<InstalledApplication> Desktop::installedApplicationAt(const std::filesystem::path& path) const {
    Guard g(lock_);
    if (const auto* app = installedAt(*model_, path)) return *app;
    return std::nullopt;
}

std::optional<InstalledApplication> Desktop::installedApplicationFor(std::string_view bundleIdentifier) const {
    Guard g(lock_);
    for (const auto& app : model_->installed)
        if (app.bundleIdentifier == bundleIdentifier) return app;
    return std::nullopt;
}

std::optional<Pid> Desktop::openApplication(const std::filesystem::path& path, bool activate) {
    InstalledApplication bundle;
    {
        Guard g(lock_);
        const auto* app = installedAt(*model_, path);
        if (!app) return std::nullopt;
        bundle = *app;
    }
    return openBundle(bundle, activate);
}

// Goes by identifier alone: a live application with the same identifier is reused even if it came
// from a bundle at another path. Otherwise one is launched; nullopt means that launch failed.
std::optional<Pid> Desktop::openBundle(const InstalledApplication& bundle, bool activate) {
    std::optional<Pid> running;
    {
        Guard g(lock_);
        running = runningWith(*model_, bundle.bundleIdentifier);
    }
    if (!running) {
        ApplicationSpec spec;
        spec.bundleIdentifier = bundle.bundleIdentifier;
        spec.name = bundle.name;
        running = launch(std::move(spec));
        if (!running) return std::nullopt;
    }
    if (activate) this->activate(*running);
    return running;
}

void Desktop::setReduceTransparency(bool on) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        // Setting the same value again posts nothing.
        if (m.reduceTransparency == on) return;
        m.reduceTransparency = on;
        postSystem(m, fx, SystemNotification::Center::workspace, kDisplayOptionsDidChange, std::nullopt);
    }
    // The effects gathered under the lock are flushed once it is released.
    flush(fx);
}

bool Desktop::reduceTransparency() const {
    Guard g(lock_);
    return model_->reduceTransparency;
}

}  // namespace platform::sim
