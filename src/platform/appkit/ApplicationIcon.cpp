/*
 * Turns a process id, a bundle identifier or a path into an icon that is drawn rather than read
 * from an image file. The identifier lookup prefers a running application and hands it to the
 * process-id lookup, then falls back to the bundles installed on the current world's desktop. The
 * path lookup asks the desktop first and otherwise picks one of two generic drawings. Without a
 * current world the installed bundles are simply skipped.
 */
#include "platform/appkit/ApplicationIcon.hpp"

#include <system_error>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/graphics/GraphicsContext.hpp"
#include "platform/graphics/Path.hpp"
#include "platform/sim/Desktop.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace {

Image iconOf(const std::string& name, const std::string& bundleIdentifier) {
    return Image::appIcon(name, bundleIdentifier).withAccessibilityDescription(name);
}

// The generic icons: a folder (a tab over a wide body) and a document (a sheet with lines).
Image genericIcon(bool folder) {
    const char* description = folder ? "icon:folder" : "icon:document";
    auto image = Image::drawn(description, Size{32, 32}, [folder](GraphicsContext& g, const Rect& box, const Color&) {
        // The shapes are laid out on a 32 by 32 grid and scaled to the box. In a box 64 wide u is
        // 2, so the folder's body, 3 to 29 on the grid, spans 6 to 58.
        const double u = box.width() / 32.0, v = box.height() / 32.0;
        auto r = [&](double x, double y, double w, double h) { return Rect{box.minX() + x * u, box.minY() + y * v, w * u, h * v}; };
        if (folder) {
            g.fill(Path::roundedRect(r(3, 6, 11, 6), 1.5 * u), Color::rgb(0.36, 0.62, 0.90));
            // Painted after the tab because the two overlap: the tab covers 6 to 12 and the body
            // starts at 9, leaving the first three units as the visible tab.
            g.fill(Path::roundedRect(r(3, 9, 26, 18), 2 * u), Color::rgb(0.45, 0.70, 0.95));
        } else {
            g.fill(Path::roundedRect(r(7, 3, 18, 26), 1.5 * u), Color::white(0.97));
            g.stroke(Path::roundedRect(r(7, 3, 18, 26), 1.5 * u), Color::white(0.6));
            for (int line = 0; line < 4; ++line) g.fillRect(r(10, 10 + line * 4, 12, 1), Color::white(0.7));
        }
    });
    return image.withAccessibilityDescription(folder ? "folder" : "document");
}

}  // namespace

std::optional<Image> applicationIcon(std::int32_t pid) {
    auto app = RunningApplication::withProcessIdentifier(pid);
    if (!app || app->isTerminated()) return std::nullopt;
    // The two fallbacks run in opposite orders: the seed prefers the identifier, the label prefers
    // the name. With neither present, process 42 gets the seed "42" and the label "?".
    const std::string seed = app->bundleIdentifier().value_or(app->localizedName().value_or(std::to_string(pid)));
    const std::string name = app->localizedName().value_or(app->bundleIdentifier().value_or("?"));
    return Image::appIcon(name, seed).withAccessibilityDescription(name);
}

std::optional<Image> applicationIconForBundleIdentifier(std::string_view bundleIdentifier) {
    if (bundleIdentifier.empty()) return std::nullopt;
    RunningApplicationRef running;
    if (auto front = Workspace::frontmostApplication(); front && front->bundleIdentifier() == bundleIdentifier) running = front;
    if (!running)
        for (const auto& app : Workspace::runningApplications())
            if (app->bundleIdentifier() == bundleIdentifier && !app->isTerminated()) {
                running = app;
                break;
            }
    // The process-id lookup checks termination again, so it can still give nothing; the search
    // then goes on to the installed bundle.
    if (running)
        if (auto icon = applicationIcon(running->processIdentifier())) return icon;
    sim::World* world = sim::World::current();
    if (!world) return std::nullopt;
    if (auto bundle = world->desktop().installedApplicationFor(bundleIdentifier)) return iconOf(bundle->name, bundle->bundleIdentifier);
    return std::nullopt;
}

Image fileIcon(const std::filesystem::path& path) {
    if (sim::World* world = sim::World::current())
        if (auto bundle = world->desktop().installedApplicationAt(path)) return iconOf(bundle->name, bundle->bundleIdentifier);
    std::error_code ec;
    // With the error code a missing or unreadable path yields false instead of throwing, and so
    // gets the document icon.
    return genericIcon(!path.empty() && std::filesystem::is_directory(path, ec));
}

}  // namespace platform
