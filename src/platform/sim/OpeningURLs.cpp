// Opening URLs on the desktop, as a person's click on a link does: the program's own links, the
// settings application at a pane, files in the application that takes their kind, and other
// links in the application of their scheme, each shown in a window; and who hears of it.

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

#include "platform/services/SettingsPanes.hpp"
#include "platform/sim/DesktopModel.hpp"
#include "platform/sim/Services.hpp"
#include "platform/sim/World.hpp"

namespace platform::sim {

using Guard = std::lock_guard<Lock>;

namespace {

/// The desktop's own settings application, used when no installed application declares the
/// settings links' scheme.
const InstalledApplication& builtInSettingsApplication() {
    static const InstalledApplication app{"org.example.SystemSettings", "System Settings", "/System/Applications/System Settings.app",
                                          {}, {}};
    return app;
}

std::string lowerText(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/// The scheme of the settings links (the part of a pane's link before its colon).
const std::string& settingsScheme() {
    static const std::string scheme = [] {
        const std::string& link = settingsPaneURL(SettingsPane::accessibility).text;
        return lowerText(link.substr(0, link.find(':')));
    }();
    return scheme;
}

/// The title of the settings window at a pane, as the settings application names it.
std::string paneTitle(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::accessibility: return "Accessibility";
        case SettingsPane::trackpad: return "Trackpad";
        case SettingsPane::desktopAndDock: return "Desktop & Dock";
        case SettingsPane::displays: return "Displays";
    }
    return "System Settings";
}

int urlHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file URL ("file:///a/b%20c" or "file://localhost/a"); nullopt when the URL is not
// a file URL or is malformed (a bad escape, an escaped NUL or separator, another host).
std::optional<std::filesystem::path> filePathOfURL(std::string_view url) {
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
        const int hi = urlHexDigit(rest[i + 1]), lo = urlHexDigit(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0' || c == '/') return std::nullopt;
        out += c;
        i += 2;
    }
    return std::filesystem::path(out);
}

// The scheme of a URL in lower case; nullopt when the text has none.
std::optional<std::string> schemeOfURL(std::string_view url) {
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

template <class Declares>
std::optional<InstalledApplication> firstInstalled(const Desktop& desktop, Declares declares) {
    for (const auto& app : desktop.installedApplications())
        if (declares(app)) return app;
    return std::nullopt;
}

bool namesIn(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// A new window of an application for a page or a document, a little below and right of its
/// last one, within the primary display's visible frame.
std::optional<WindowNumber> openDocumentWindow(Desktop& desktop, Pid pid, std::string title, std::string document) {
    const auto display = desktop.primaryDisplay();
    const Rect visible = display ? display->visibleFrame : Rect(0, 0, 1440, 900);
    const double step = 26.0 * static_cast<double>(desktop.windows(pid).size() % 8);
    WindowSpec spec;
    spec.title = std::move(title);
    spec.document = std::move(document);
    spec.documentIsURL = true;
    spec.frame = Rect(visible.minX() + 60 + step, visible.minY() + 30 + step, std::max(400.0, std::min(1100.0, visible.width() - 120)),
                      std::max(300.0, std::min(780.0, visible.height() - 60)));
    return desktop.openWindow(pid, std::move(spec));
}

/// The settings application's one window at a pane: its window, titled for the pane, back from
/// the Dock and in front; a new one in the middle of the primary display when it has none.
std::optional<WindowNumber> showSettingsWindow(Desktop& desktop, Pid pid, const std::string& title) {
    for (const auto& w : desktop.windows(pid)) {
        if (w.owner) continue;
        desktop.setTitle(w.number, title);
        if (w.minimized) desktop.setMinimized(w.number, false);
        desktop.focusWindow(w.number);
        return w.number;
    }
    const auto display = desktop.primaryDisplay();
    const Rect visible = display ? display->visibleFrame : Rect(0, 0, 1440, 900);
    const double width = std::max(400.0, std::min(780.0, visible.width() - 40));
    const double height = std::max(300.0, std::min(620.0, visible.height() - 40));
    WindowSpec spec;
    spec.title = title;
    spec.frame = Rect(visible.midX() - width / 2, visible.minY() + std::max(0.0, (visible.height() - height) / 3), width, height);
    return desktop.openWindow(pid, std::move(spec));
}

UrlOpening notOpened(std::string url, std::string why) {
    UrlOpening o;
    o.url = std::move(url);
    o.failure = std::move(why);
    return o;
}

}  // namespace

InstalledApplication Desktop::settingsApplication() const {
    const std::string& scheme = settingsScheme();
    if (auto app = firstInstalled(*this, [&](const InstalledApplication& a) { return namesIn(a.urlSchemes, scheme); })) return *app;
    return builtInSettingsApplication();
}

bool Desktop::openURL(std::string_view url) {
    const std::string text(url);
    UrlOpening opening;
    opening.url = text;
    // Opens a bundle in front and shows the link in one of its windows.
    const auto inWindow = [&](const InstalledApplication& bundle, const auto& show) {
        opening.application = openBundle(bundle);
        if (!opening.application) {
            opening.failure = "\"" + bundle.name + "\" cannot be opened";
            return;
        }
        opening.window = show(*opening.application);
    };
    const auto settingsAt = [&](const std::string& title) {
        const auto app = settingsApplication();
        inWindow(app, [&](Pid pid) { return showSettingsWindow(*this, pid, title); });
    };
    // The program's own scheme and the settings links are the services' to open.
    const auto outcome = world_.services().openURL(url);
    if (outcome == Services::UrlOutcome::refused) {
        opening = notOpened(text, "the settings application did not open");
    } else if (outcome == Services::UrlOutcome::deliveredToProgram) {
        opening.application = ownPid_;
    } else if (outcome == Services::UrlOutcome::openedSettings) {
        const auto pane = settingsPaneForURL(url);
        settingsAt(pane ? paneTitle(*pane) : settingsApplication().name);
    } else if (auto path = filePathOfURL(url)) {
        std::error_code ec;
        if (installedApplicationAt(*path)) {
            opening.application = openApplication(*path);
            if (!opening.application) opening.failure = "the application at " + path->string() + " cannot be opened";
        } else if (!std::filesystem::exists(*path, ec)) {
            opening = notOpened(text, "there is no file at " + path->string());
        } else {
            std::string type = lowerText(path->extension().string());
            if (!type.empty()) type.erase(0, 1);
            const auto taker = type.empty() ? std::nullopt
                                            : firstInstalled(*this, [&](const InstalledApplication& a) { return namesIn(a.fileTypes, type); });
            if (!taker)
                opening = notOpened(text, type.empty() ? "no application opens files without a name extension"
                                                    : "no application opens ." + type + " files");
            else
                inWindow(*taker, [&](Pid pid) { return openDocumentWindow(*this, pid, path->filename().string(), text); });
        }
    } else if (auto scheme = schemeOfURL(url); !scheme || *scheme == "file") {
        opening = notOpened(text, "the link is malformed");
    } else if (*scheme == settingsScheme()) {
        settingsAt(settingsApplication().name);
    } else if (auto taker = firstInstalled(*this, [&](const InstalledApplication& a) { return namesIn(a.urlSchemes, *scheme); })) {
        inWindow(*taker, [&](Pid pid) { return openDocumentWindow(*this, pid, text, text); });
    } else {
        opening = notOpened(text, "no application opens \"" + *scheme + "\" links");
    }

    std::vector<std::function<void(const UrlOpening&)>> observers;
    {
        Guard g(lock_);
        if (opening.failure.empty()) {
            model_->opened.push_back({text, opening.application});
            if (model_->opened.size() > kOpenedURLRecord) model_->opened.pop_front();
        }
        for (const auto& [number, observer] : model_->openingObservers) observers.push_back(observer);
    }
    if (!observers.empty()) {
        auto tell = [observers = std::move(observers), opening] {
            for (const auto& observer : observers) observer(opening);
        };
        if (isMainQueue()) {
            tell();
        } else {
            mainQueue()->async([alive = std::weak_ptr<int>(alive_), tell = std::move(tell)] {
                if (alive.lock()) tell();
            });
        }
    }
    return opening.failure.empty();
}

std::vector<OpenedURL> Desktop::openedURLs() const {
    Guard g(lock_);
    return {model_->opened.begin(), model_->opened.end()};
}

std::shared_ptr<void> Desktop::observeOpenings(std::function<void(const UrlOpening&)> observer) {
    std::uint64_t number = 0;
    {
        Guard g(lock_);
        number = model_->nextOpeningObserver++;
        model_->openingObservers.emplace(number, std::move(observer));
    }
    return std::shared_ptr<void>(new int(0), [this, alive = std::weak_ptr<int>(alive_), number](int* token) {
        delete token;
        if (!alive.lock()) return;
        Guard g(lock_);
        model_->openingObservers.erase(number);
    });
}

}  // namespace platform::sim
