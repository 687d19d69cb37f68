/*
 * Edits the dock record in the settings through a section whose rows depend on the current
 * choices. Pickers and toggles are bound to single fields of the record, while the favourites are
 * changed by methods that copy the record, alter the list and assign the copy back. body() builds
 * a row per favourite, and its buttons lead to moveFavorite() and removeFavorite(). addFavorites()
 * finishes later, in the open panel's callback, and reads the record afresh there. Button and
 * panel callbacks hold the section weakly and do nothing once it is gone.
 */
#include "settings_ui/WideloomDockOptions.hpp"

#include <algorithm>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Bundle.hpp"
#include "platform/appkit/FileManager.hpp"
#include "platform/appkit/OpenPanel.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings_ui/AppIcon.hpp"
#include "settings_ui/SharedControls.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;
using Dock = WideloomDockSettings;

// The two entries change places and those between them stay put: moving 0 to 2 in A, B, C gives C,
// B, A. For the neighbouring positions used by the row buttons this equals a move by one.
void WideloomDockOptions::moveFavorite(std::int64_t from, std::int64_t to) {
    Dock dock = settings_.wideloomDock;
    const auto count = static_cast<std::int64_t>(dock.favorites.size());
    // Positions are signed so that a step up from the first entry arrives as -1 and is refused
    // here, before the conversion to an unsigned index would turn it into a huge number.
    if (from < 0 || from >= count || to < 0 || to >= count) return;
    std::swap(dock.favorites[static_cast<std::size_t>(from)], dock.favorites[static_cast<std::size_t>(to)]);
    settings_.wideloomDock = std::move(dock);
}

void WideloomDockOptions::removeFavorite(const std::string& bundleID) {
    Dock dock = settings_.wideloomDock;
    // An identifier that isn't listed leaves the list as it was, though the record is still
    // assigned.
    std::erase(dock.favorites, bundleID);
    settings_.wideloomDock = std::move(dock);
}

void WideloomDockOptions::addFavorites() {
    auto panel = platform::OpenPanel::make();
    panel->allowedContentTypes = {platform::kApplicationBundleType};
    panel->allowsMultipleSelection = true;
    // The panel opens in the first local applications folder. With none found, its starting folder
    // is left alone.
    const auto folders = platform::FileManager::applicationDirectories(platform::SearchPathDomain::local);
    if (!folders.empty()) panel->directoryURL = folders.front();

    // The panel may answer after the section has gone, so the callback must not rely on this still
    // existing.
    std::weak_ptr<WideloomDockOptions> weak = weak_from_this();
    auto done = [weak](platform::ModalResponse response, const std::vector<std::filesystem::path>& urls) {
        auto self = weak.lock();
        if (!self || response != platform::ModalResponse::ok) return;
        // The record is copied when the answer arrives, not when the panel opens, so changes made
        // to the dock in between are kept.
        Dock dock = self->settings_.wideloomDock;
        const std::size_t before = dock.favorites.size();
        for (const auto& url : urls) {
            auto bundle = platform::Bundle::atPath(url);
            // A chosen path that can't be opened as a bundle, or whose bundle has no identifier,
            // is skipped and the rest are still added.
            if (!bundle || !bundle->bundleIdentifier()) continue;
            const std::string& id = *bundle->bundleIdentifier();
            // The search runs over the growing list, so repeats within one choice are dropped too:
            // with A listed and A, B, B chosen, the result is A, B.
            if (std::find(dock.favorites.begin(), dock.favorites.end(), id) == dock.favorites.end()) dock.favorites.push_back(id);
        }
        // Nothing new chosen: nothing to store.
        if (dock.favorites.size() != before) self->settings_.wideloomDock = std::move(dock);
    };
    // Without a key window there is nothing to attach a sheet to, so the panel opens by itself.
    // Both ways share the same callback.
    if (auto key = platform::Application::shared().keyWindow()) {
        panel->beginSheet(key, std::move(done));
    } else {
        panel->begin(std::move(done));
    }
}

// The arrows capture the position the row had when it was built, and moveFavorite() checks it
// against the list as it is at the click. Removal captures the identifier instead, so it hits the
// right application even if the order has changed.
forms::Node WideloomDockOptions::favoriteRow(std::int64_t index, const std::string& bundleID, std::int64_t count) {
    std::weak_ptr<WideloomDockOptions> weak = weak_from_this();
    // Wraps an action on the section into a click handler that first locks the weak pointer, so
    // the three buttons needn't repeat it.
    auto act = [weak](auto f) {
        return [weak, f] {
            if (auto self = weak.lock()) f(*self);
        };
    };
    return forms::hstack({appIcon(bundleID), forms::text(applicationName(bundleID)), forms::spacer(),
                          forms::symbolButton("chevron.up", localized("Move favorite up"),
                                              act([index](WideloomDockOptions& o) { o.moveFavorite(index, index - 1); }))
                              .disabledIf(index == 0),
                          forms::symbolButton("chevron.down", localized("Move favorite down"),
                                              act([index](WideloomDockOptions& o) { o.moveFavorite(index, index + 1); }))
                              .disabledIf(index == count - 1),
                          forms::symbolButton("minus.circle", localized("Remove favorite"),
                                              act([bundleID](WideloomDockOptions& o) { o.removeFavorite(bundleID); }))})
        .withID(bundleID);
}

forms::Node WideloomDockOptions::body() {
    const bool managing = settings_.enabled;
    const Dock& dock = settings_.wideloomDock;
    std::vector<forms::Node> rows;
    // The source can be chosen just while window management is off; the scrolling choice further
    // down appears just while it is on.
    if (!managing) {
        rows.push_back(forms::picker<Dock::Source>(localized("Dock-only source"), bindField(settings_.wideloomDock, &Dock::source),
                                                   {{localized("Windows on this desktop"), Dock::Source::desktop},
                                                    {localized("All running apps"), Dock::Source::runningApps}}));
    }
    // Grouping is offered when managing, whatever source is stored, or when the source is the
    // desktop's windows. With managing off and running apps as the source, the row is left out.
    if (managing || dock.source == Dock::Source::desktop) {
        rows.push_back(forms::toggle(localized("Group windows by app"), bindField(settings_.wideloomDock, &Dock::groupByApp)));
    }
    if (managing) {
        rows.push_back(forms::picker<Dock::Scrolling>(localized("Scrolling over the Dock"),
                                                      bindField(settings_.wideloomDock, &Dock::scrolling),
                                                      {{localized("Browse icons"), Dock::Scrolling::browse},
                                                       {localized("Move the window strip"), Dock::Scrolling::linked}}));
    }
    rows.push_back(forms::picker<Dock::Placement>(localized("Placement"), bindField(settings_.wideloomDock, &Dock::placement),
                                                  {{localized("Reserve bottom space"), Dock::Placement::reserved},
                                                   {localized("Float over windows"), Dock::Placement::floating},
                                                   {localized("Reveal at bottom edge"), Dock::Placement::reveal}}));
    // The note explains why the stored placement doesn't show at present; the choice itself is not
    // altered.
    if (!managing && dock.placement == Dock::Placement::reserved) {
        rows.push_back(noteText(localized("The Dock floats over the desktop while Wideloom Windows is off.")));
    }
    rows.push_back(forms::toggle(localized("Show favorites"), bindField(settings_.wideloomDock, &Dock::showFavorites)));
    if (dock.showFavorites) {
        const auto count = static_cast<std::int64_t>(dock.favorites.size());
        // The count goes along so that the last row can disable its down arrow. A single favourite
        // is both first and last, so both its arrows are disabled.
        for (std::int64_t i = 0; i < count; ++i) rows.push_back(favoriteRow(i, dock.favorites[static_cast<std::size_t>(i)], count));
        std::weak_ptr<WideloomDockOptions> weak = weak_from_this();
        rows.push_back(forms::button(localized("Add favorite…"), [weak] {
            if (auto self = weak.lock()) self->addFavorites();
        }));
    }
    return forms::section(std::move(rows)).withHeader(localized("Wideloom Dock"));
}

}  // namespace sliverine
