// The desktop's installed application bundles, opening applications and URLs, and the
// person's display settings.

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

using namespace model;
using Guard = std::lock_guard<Lock>;

namespace {

// Paths compare in their lexical normal form without a trailing separator, so that
// "/Applications/Notes.app/" and "/Applications/./Notes.app" name one bundle.
std::filesystem::path normalized(const std::filesystem::path& path) {
    auto p = path.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

bool validBundle(const InstalledApplication& app) {
    const auto p = normalized(app.path);
    return !app.bundleIdentifier.empty() && !app.name.empty() && p.is_absolute() && p.extension() == ".app" &&
           p.stem() != "";
}

const InstalledApplication* installedAt(const Desktop::Model& m, const std::filesystem::path& path) {
    const auto p = normalized(path);
    for (const auto& app : m.installed)
        if (normalized(app.path) == p) return &app;
    return nullptr;
}

// The running application of a bundle identifier that opening the bundle reaches.
std::optional<Pid> runningWith(const Desktop::Model& m, const std::string& bundleIdentifier) {
    if (m.frontmost)
        if (const AppRecord* app = findApp(m, *m.frontmost);
            app && !app->state.terminated && app->state.bundleIdentifier == bundleIdentifier)
            return app->state.pid;
    for (Pid pid : m.launchOrder)
        if (const AppRecord* app = findApp(m, pid); app && !app->state.terminated && app->state.bundleIdentifier == bundleIdentifier)
            return pid;
    return std::nullopt;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file URL ("file:///a/b%20c" or "file://localhost/a"); nullopt when the URL is not
// a file URL or is malformed (a bad escape, an escaped NUL or separator, another host).
std::optional<std::filesystem::path> filePath(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) return std::nullopt;
    if (auto end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = hexDigit(rest[i + 1]), lo = hexDigit(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0' || c == '/') return std::nullopt;
        out += c;
        i += 2;
    }
    return std::filesystem::path(out);
}

// The scheme of a URL in lower case; nullopt when the text has none.
std::optional<std::string> schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return std::nullopt;
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// Under the desktop's lock.
void noteOpened(Desktop::Model& m, OpenedURL opened) {
    m.opened.push_back(std::move(opened));
    if (m.opened.size() > Desktop::kOpenedURLRecord) m.opened.pop_front();
}

}  // namespace

bool Desktop::installApplication(InstalledApplication app) {
    if (!validBundle(app)) return false;
    app.path = normalized(app.path);
    for (auto& s : app.urlSchemes) std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
    std::optional<Pid> running;
    {
        Guard g(lock_);
        const auto* app = installedAt(*model_, path);
        if (!app) return std::nullopt;
        bundle = *app;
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

bool Desktop::openURL(std::string_view url) {
    const std::string text(url);
    // The program's own scheme and the settings links are the services' to open.
    switch (world_.services().openURL(url)) {
        case Services::UrlOutcome::notMine: break;
        case Services::UrlOutcome::refused: return false;
        case Services::UrlOutcome::deliveredToProgram: {
            Guard g(lock_);
            noteOpened(*model_, {text, ownPid_});
            return true;
        }
        case Services::UrlOutcome::openedSettings: {
            Guard g(lock_);
            noteOpened(*model_, {text, std::nullopt});
            return true;
        }
    }
    if (auto path = filePath(url)) {
        if (installedApplicationAt(*path)) {
            auto pid = openApplication(*path);
            if (!pid) return false;
            Guard g(lock_);
            noteOpened(*model_, {text, pid});
            return true;
        }
        std::error_code ec;
        if (!std::filesystem::exists(*path, ec)) return false;
        Guard g(lock_);
        noteOpened(*model_, {text, std::nullopt});
        return true;
    }
    auto scheme = schemeOf(url);
    if (!scheme || *scheme == "file") return false;
    std::optional<std::filesystem::path> handler;
    {
        Guard g(lock_);
        for (const auto& app : model_->installed)
            if (std::find(app.urlSchemes.begin(), app.urlSchemes.end(), *scheme) != app.urlSchemes.end()) {
                handler = app.path;
                break;
            }
    }
    if (!handler) return false;
    auto pid = openApplication(*handler);
    if (!pid) return false;
    Guard g(lock_);
    noteOpened(*model_, {text, pid});
    return true;
}

std::vector<OpenedURL> Desktop::openedURLs() const {
    Guard g(lock_);
    return {model_->opened.begin(), model_->opened.end()};
}

void Desktop::setReduceTransparency(bool on) {
    Effects fx;
    {
        Guard g(lock_);
        Model& m = *model_;
        if (m.reduceTransparency == on) return;
        m.reduceTransparency = on;
        postSystem(m, fx, SystemNotification::Center::workspace, kDisplayOptionsDidChange, std::nullopt);
    }
    flush(fx);
}

bool Desktop::reduceTransparency() const {
    Guard g(lock_);
    return model_->reduceTransparency;
}

}  // namespace platform::sim
