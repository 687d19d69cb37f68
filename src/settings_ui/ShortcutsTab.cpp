/*
 * Builds the page as a tree of form nodes from the current bindings, the failed registrations and
 * the recorder's state. body() makes one section per action group out of row(), which strings
 * together a chip() for each bound combination, and puts footerBar() beneath. Removing a
 * combination goes straight to the settings, while recording, restoring defaults and answering the
 * alert go through the recorder. The nodes hold values read while building, so a change shows once
 * body() has run again.
 */
#include "settings_ui/ShortcutsTab.hpp"

#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"
#include "settings_ui/SharedControls.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

std::shared_ptr<ShortcutsTab> ShortcutsTab::make(AppSettings& settings, std::shared_ptr<ShortcutStatus> status,
                                                 std::shared_ptr<SettingsServices> services) {
    // The constructor is private, which std::make_shared could not call, hence the plain new.
    return std::shared_ptr<ShortcutsTab>(new ShortcutsTab(settings, std::move(status), std::move(services)));
}

// The services go on to the recorder and the tab keeps no pointer to them. The settings are held
// by reference and must outlive the tab.
ShortcutsTab::ShortcutsTab(AppSettings& settings, std::shared_ptr<ShortcutStatus> status, std::shared_ptr<SettingsServices> services)
    : settings_(settings), status_(std::move(status)), recorder_(ShortcutRecorder::make(settings, std::move(services))) {}

std::string ShortcutsTab::chipHelp(const KeyCombo& combo) const {
    std::string help = platform::localizedFormat("Remove %@", combo.displayText());
    // A refused registration is tested before a clash with the system, so a combination in both
    // sets gets the refusal text alone. chip() tests in the same order, which keeps its symbol in
    // step with this help.
    if (status_->failed.get().count(combo)) {
        help += "\n" + localized("macOS couldn't register this shortcut, so it doesn't work. Remove it and record another.");
    } else if (recorder_->systemShortcuts().count(combo)) {
        help += "\n" + localized("macOS also uses this shortcut and usually handles it first.");
    }
    return help;
}

forms::Node ShortcutsTab::chip(const KeyCombo& combo, Action action) {
    // The click handler captures the settings' address rather than the tab, so the settings must
    // also outlive the node. It holds its own copy of the combination, because the argument refers
    // into the very bindings that removeBinding() changes.
    AppSettings* settings = &settings_;
    const std::string keys = combo.displayText();
    auto node = forms::button(keys, [settings, combo, action] { settings->removeBinding(combo, action); })
                    .small()
                    .withFont(platform::Font::of(platform::TextStyle::body).withDesign(platform::FontDesign::rounded).withMonospacedDigits())
                    .labelled(platform::localizedFormat("Remove %@", keys))
                    .withHelp(chipHelp(combo));
    if (status_->failed.get().count(combo)) {
        node.symbol = "exclamationmark.triangle.fill";
        node.ink = forms::Ink::orange();
    } else if (recorder_->systemShortcuts().count(combo)) {
        node.symbol = "exclamationmark.circle";
        node.ink = forms::Ink::secondary();
    }
    return node;
}

forms::Node ShortcutsTab::row(Action action) {
    std::vector<forms::Node> parts;
    parts.push_back(forms::text(title(action)));
    parts.push_back(forms::spacer(8));
    const auto& bindings = settings_.bindings.get();
    // Looking up with find() leaves the bindings untouched. An action without an entry still gets
    // its title and its record button, just no chips.
    if (auto it = bindings.find(action); it != bindings.end()) {
        for (const auto& combo : it->second) parts.push_back(chip(combo, action));
    }
    // The marker takes the place of the plus button in the row being recorded. Rows of other
    // actions keep their button.
    if (recorder_->recording() == action) {
        parts.push_back(forms::text(localized("Recording…"))
                            .withStyle(platform::TextStyle::callout)
                            .withInk(forms::Ink::accent())
                            .padded(forms::EdgeInsets::symmetric(8, 2))
                            .over([](platform::GraphicsContext& g, const platform::Rect& r) {
                                // A stroke is centred on its path, so a 1-point line needs half a
                                // point of inset to stay within the rectangle. Half the box's
                                // height as radius gives round ends: a rectangle 20 high leaves a
                                // box 19 high with radius 9.5.
                                const double inset = 0.5;
                                const platform::Rect box = r.insetBy(inset, inset);
                                g.stroke(platform::Path::roundedRect(box, box.height() / 2), forms::Ink::accent().resolve(g.look()),
                                         platform::StrokeStyle::ofWidth(1));
                            }));
    } else {
        // The button holds the recorder weakly, so a node that outlives the tab neither keeps the
        // recorder alive nor calls into a destroyed one.
        std::weak_ptr<ShortcutRecorder> recorder = recorder_;
        parts.push_back(forms::symbolButton("plus", platform::localizedFormat("Record a shortcut for “%@”", title(action)),
                                            [recorder, action] {
                                                if (auto r = recorder.lock()) r->setRecording(action);
                                            })
                            .withHelp(localized("Record a shortcut")));
    }
    // The identity comes from the action's raw value, so it doesn't change with the language as
    // the title does.
    return forms::hstack(std::move(parts), 6).withID(std::string(rawValue(action)));
}

forms::Node ShortcutsTab::footerBar() {
    std::vector<forms::Node> notes;
    // The first note follows the recording state. The recorder's notice and the refusal warning
    // are added independently of it, so several notes can stand together.
    if (recorder_->recording()) {
        notes.push_back(forms::text(localized("Press the new shortcut… (Esc cancels)")).withStyle(platform::TextStyle::callout).withInk(forms::Ink::accent()));
    } else {
        notes.push_back(calloutText(localized("Click a shortcut to remove it, + to record another. One action can have several.")));
    }
    if (const auto& notice = recorder_->notice()) {
        notes.push_back(forms::text(*notice).withStyle(platform::TextStyle::caption).withInk(forms::Ink::orange()));
    }
    // This looks at the whole set of failures, not at one action, and explains the triangle that
    // chip() puts on them.
    if (!status_->failed.get().empty()) {
        notes.push_back(forms::label(localized("macOS refused some shortcuts. They are marked and won't work until you replace them."),
                                     "exclamationmark.triangle.fill")
                            .withStyle(platform::TextStyle::caption)
                            .withInk(forms::Ink::orange()));
    }
    notes.push_back(noteText(localized("Sliverine checks its own shortcuts and the macOS shortcuts in System Settings › Keyboard › "
                                       "Keyboard Shortcuts. Other apps' shortcuts can't be checked: if one stops working, another app "
                                       "may be using it.")));
    std::weak_ptr<ShortcutRecorder> recorder = recorder_;
    return forms::hstack({forms::vstack(std::move(notes), 4, forms::Alignment::leading), forms::spacer(12),
                          forms::button(localized("Restore Defaults"),
                                        [recorder] {
                                            if (auto r = recorder.lock()) r->restoreDefaults();
                                        })},
                         8, forms::Alignment::top)
        .padded(forms::EdgeInsets::symmetric(20, 10));
}

forms::Node ShortcutsTab::body() {
    std::vector<forms::Node> sections;
    for (ActionGroup group : allCases<ActionGroup>()) {
        std::vector<forms::Node> rows;
        for (Action action : actions(group)) rows.push_back(row(action));
        forms::Node section = forms::section(std::move(rows)).withHeader(title(group));
        // Just this group carries an explanation under its rows.
        if (group == ActionGroup::moving) {
            section.footer.push_back(calloutText(localized("Each display edge holds one pinned column per Space. Pinning another "
                                                           "column there returns the previous one to the strip.")));
        }
        sections.push_back(std::move(section));
    }

    std::weak_ptr<ShortcutRecorder> recorder = recorder_;
    forms::AlertSpec alert;
    // This is asked again whenever the form checks the alert, whereas title, message and buttons
    // are fixed while the body is built. They therefore belong to the pending request found at
    // that moment, and stay unset when there is none.
    alert.isPresented = [recorder] {
        auto r = recorder.lock();
        return r && r->pending().has_value();
    };
    if (const auto& pending = recorder_->pending()) {
        alert.title = pending->alertTitle();
        alert.message = pending->alertMessage();
        alert.buttons = recorder_->alertActions();
    }
    // Clearing the pending request makes isPresented answer false. Without it the alert would
    // still count as presented after being dismissed.
    alert.onDismiss = [recorder] {
        if (auto r = recorder.lock()) r->clearPending();
    };

    // Appearing refreshes the system shortcuts that chip() and chipHelp() compare with.
    // Disappearing stops the recorder, so a recording doesn't go on while its row is out of sight.
    return forms::vstack({forms::form(std::move(sections)), footerBar()}, 0)
        .withAlert(std::move(alert))
        .onAppear([recorder] {
            if (auto r = recorder.lock()) r->refreshSystemShortcuts();
        })
        .onDisappear([recorder] {
            if (auto r = recorder.lock()) r->stop();
        });
}

}  // namespace sliverine
