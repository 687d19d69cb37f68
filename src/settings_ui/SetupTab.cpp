/*
 * Shows the macOS settings checklist as one form section with a row per check and a count of
 * warnings in its header. body() only draws what checks_ holds; reloadChecks() fills it when the
 * form appears, on each timer tick and when the swipe finger count changes. Until the first reload
 * the list is empty.
 */
#include "settings_ui/SetupTab.hpp"

#include <algorithm>

#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings_ui/SharedControls.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

namespace {

struct StateIcon {
    const char* symbol;
    forms::Ink ink;
};

StateIcon iconOf(SetupCheck::State state) {
    switch (state) {
        case SetupCheck::State::ok: return {"checkmark.circle.fill", forms::Ink::green()};
        case SetupCheck::State::warning: return {"exclamationmark.triangle.fill", forms::Ink::orange()};
        case SetupCheck::State::info: return {"info.circle.fill", forms::Ink::blue()};
    }
    return {"info.circle.fill", forms::Ink::blue()};
}

}  // namespace

// Replaces the whole list, so a check that the services no longer return loses its row at the next
// build.
void SetupTab::reloadChecks() { checks_ = services_.setupChecks(settings_.swipeFingers); }

forms::Node SetupTab::header() const {
    // Only warnings count: two warnings, one info and three ok give "2 to fix". With no warning
    // the header falls back to the neutral text, even if info rows are present.
    const auto toFix =
        std::count_if(checks_.begin(), checks_.end(), [](const SetupCheck& c) { return c.state == SetupCheck::State::warning; });
    forms::Node count = toFix > 0 ? forms::text(platform::localizedFormat("%lld to fix", static_cast<long long>(toFix)))
                                        .withInk(forms::Ink::orange())
                                  : forms::text(localized("Review checklist")).withInk(forms::Ink::secondary());
    return forms::hstack({forms::text(localized("Recommended macOS settings")), forms::spacer(), std::move(count)});
}

forms::Node SetupTab::row(const SetupCheck& check) const {
    const StateIcon icon = iconOf(check.state);
    std::vector<forms::Node> parts;
    parts.push_back(forms::symbolImage(icon.symbol, icon.ink, platform::Font::of(platform::TextStyle::title3).size)
                        .sized(22, std::nullopt));
    parts.push_back(forms::vstack({forms::text(check.title).weight(platform::FontWeight::medium),
                                   calloutText(check.detail)},
                                  3, forms::Alignment::leading));
    parts.push_back(forms::spacer(8));
    // A button needs both a title and a target; a check with just one of them gets a plain row.
    if (check.fixTitle && check.fixURL) {
        // The closure copies the URL's text, because the next reload replaces checks_ and with it
        // the check this row was built from.
        parts.push_back(forms::button(*check.fixTitle, [url = check.fixURL->text] { platform::Workspace::openURL(url); })
                            .small()
                            .aligned(forms::Alignment::center)
                            .maxWidth(170));
    }
    // The check's own id marks the row, so it can be matched across rebuilds by check and not by
    // position.
    return forms::hstack(std::move(parts), 10, forms::Alignment::top).padded(forms::EdgeInsets::vertical(2)).withID(check.id);
}

forms::Node SetupTab::body() {
    std::vector<forms::Node> rows;
    for (const auto& check : checks_) rows.push_back(row(check));

    // The form keeps the reload closure, so it holds the tab weakly and does nothing once the tab
    // is gone.
    std::weak_ptr<SetupTab> weak = weak_from_this();
    auto reload = [weak] {
        if (auto self = weak.lock()) self->reloadChecks();
    };
    // Captured as a plain pointer: the settings must outlive the form.
    AppSettings* settings = &settings_;
    // The onChange closure turns the finger count into text to compare; a new count gives a new
    // text and reloads at once, without waiting up to two seconds for the timer.
    return forms::form({forms::section(std::move(rows))
                            .withHeader(header())
                            .withFooter(localized("Review the macOS settings manually in System Settings. Permission, "
                                                  "display, and running-app checks refresh automatically."))})
        .onAppear(reload)
        .onTimer(refreshInterval, reload)
        .onChange([settings] { return std::to_string(settings->swipeFingers.get()); }, reload);
}

}  // namespace sliverine
