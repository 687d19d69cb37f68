/*
 * Builds the rows that edit per-application rules and carries the edits into the settings. The
 * settings own the rule list; rows reach a rule through bindings that look it up by bundle
 * identifier, and a write assigns a changed copy of the whole list. The tab itself holds just the
 * typed identifier, the chosen identifier and the last apply message, and works out the rule to
 * show from these at each build. Callbacks hold the tab weakly and do nothing once it is gone,
 * while the settings are held by plain pointer or reference and must outlive the views.
 */
#include "settings_ui/RulesTab.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "platform/appkit/Workspace.hpp"
#include "platform/forms/Streams.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/Localization.hpp"
#include "settings/TextTools.hpp"
#include "settings_ui/AppIcon.hpp"
#include "settings_ui/SharedControls.hpp"
#include "settings_ui/ValueTexts.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;

// ---- the fields of one rule -------------------------------------------------------------------

template <class Field>
forms::Binding<Field> AppRuleFields::field(Field AppRule::*member) const {
    // The lambdas capture the settings pointer and a copy of the identifier, not `this`:
    // `rulesSection` makes its AppRuleFields as a temporary, which is gone long before the
    // bindings are used.
    AppSettings* settings = &settings_;
    const std::string id = bundleID_;
    return {[settings, id, member] {
                // Rows can outlast their rule for a moment after a removal; the read then yields a
                // default-constructed value.
                const auto rule = settings->rule(id);
                return rule ? (*rule).*member : Field{};
            },
            [settings, id, member](Field value) {
                // Works on a copy, because the setting is replaced as a whole. The assignment sits
                // inside the match, so a late write for a removed rule neither touches the list
                // nor brings the rule back.
                auto rules = settings->appRules.get();
                for (auto& r : rules) {
                    if (r.bundleID != id) continue;
                    r.*member = std::move(value);
                    settings->appRules = std::move(rules);
                    return;
                }
            }};
}

// A rule's own width joins the list so that the picker has an entry for the value it holds: with
// 0.3 and 0.5 available and a rule at 0.4, the result is 0.3, 0.4, 0.5. Without such an extra
// width the order is the one the settings give.
std::vector<double> AppRuleFields::widthOptions() const {
    std::vector<double> widths = settings_.availableWidths();
    const auto r = rule();
    if (r && r->initialWidth && std::find(widths.begin(), widths.end(), *r->initialWidth) == widths.end()) {
        widths.push_back(*r->initialWidth);
        std::sort(widths.begin(), widths.end());
    }
    return widths;
}

// One snapshot of the rule decides which rows exist; the values inside the rows go through live
// bindings. A row that depends on another field therefore appears or goes at the next build, not
// at the write itself. No rule gives no rows.
std::vector<forms::Node> AppRuleFields::rows() const {
    const auto current = rule();
    if (!current) return {};
    std::vector<forms::Node> rows;

    std::vector<forms::Choice<AppRule::Disposition>> dispositions;
    for (auto d : allCases<AppRule::Disposition>()) dispositions.push_back(enumOptionRow(d, [](auto v) { return title(v); }));
    rows.push_back(forms::picker<AppRule::Disposition>(localized("Window behavior"), field(&AppRule::disposition), std::move(dispositions)));
    if (current->disposition != AppRule::Disposition::tile) return rows;

    // The width picker's 0 stands for no initial width of the rule's own.
    auto width = field(&AppRule::initialWidth)
                     .map<double>([](const std::optional<double>& w) { return w.value_or(0.0); },
                                  [](const double& w) { return w == 0 ? std::optional<double>() : std::optional<double>(w); });
    std::vector<forms::Choice<double>> widths;
    widths.emplace_back(localized("Use layout default"), 0.0);
    for (double w : widthOptions()) widths.push_back(widthOptionRow(w));
    rows.push_back(forms::picker<double>(localized("Initial width"), std::move(width), std::move(widths)));

    std::vector<forms::Choice<AppRule::Grouping>> groupings;
    for (auto g : allCases<AppRule::Grouping>()) groupings.push_back(enumOptionRow(g, [](auto v) { return title(v); }));
    rows.push_back(forms::picker<AppRule::Grouping>(localized("Group windows"), field(&AppRule::grouping), std::move(groupings)));

    // Switching the toggle on stores 0.5, and the slider row follows once a share is stored.
    // Switching it off erases the share, so a former 0.7 is not remembered and the next switch on
    // starts at 0.5 again.
    if (current->grouping == AppRule::Grouping::stack) {
        auto share = field(&AppRule::stackShare);
        rows.push_back(forms::toggle(localized("Set initial stack height"),
                                     share.map<bool>([](const std::optional<double>& s) { return s.has_value(); },
                                                     [](const bool& on) { return on ? std::optional<double>(0.5) : std::nullopt; })));
        // A slider value of 0.37 becomes 0.37 * 20 = 7.4, rounds to 7 and is stored as 7 / 20 =
        // 0.35.
        if (current->stackShare) {
            // Whole steps of 0.05, as the slider offers them.
            auto value = share.map<double>([](const std::optional<double>& s) { return s.value_or(0.5); },
                                           [](const double& v) { return std::optional<double>(std::round(v * 20) / 20); });
            rows.push_back(valueSliderRow(localized("Stack height share"), std::move(value), 0.1, 0.9, 0.05,
                                          percentValueText(*current->stackShare)));
        }
    }

    std::vector<forms::Choice<AppRule::Position>> positions;
    for (auto p : allCases<AppRule::Position>()) positions.push_back(enumOptionRow(p, [](auto v) { return title(v); }));
    rows.push_back(forms::picker<AppRule::Position>(localized("Initial position"), field(&AppRule::position), std::move(positions)));
    return rows;
}

// ---- the tab ------------------------------------------------------------------------------------

std::string RulesTab::effectiveSelectedID() const {
    // The stored choice is not corrected when its rule disappears; the fallback is worked out at
    // each call. With rules A, B and C and B chosen, removing B shows A, and adding B again by
    // other means shows B once more.
    if (settings_.rule(selectedID_)) return selectedID_;
    const auto& rules = settings_.appRules.get();
    return rules.empty() ? std::string() : rules.front().bundleID;
}

std::string RulesTab::ruleLabel(const std::string& bundleID) {
    const std::string name = applicationName(bundleID);
    // A name equal to the identifier counts as no name, which avoids a label such as
    // "com.example.app (com.example.app)".
    if (name == bundleID) return bundleID;
    return name + " (" + bundleID + ")";
}

std::vector<platform::RunningApplicationRef> RulesTab::runningAppsWithoutRule() const {
    const auto own = platform::RunningApplication::current();
    std::vector<platform::RunningApplicationRef> apps;
    std::set<std::string> seen;
    for (auto& app : platform::Workspace::runningApplications()) {
        // Later code dereferences the identifier without a test, here and in `addSection`, so
        // applications lacking one must be dropped at this point.
        if (!app || !app->bundleIdentifier() || app->activationPolicy() != platform::ActivationPolicy::regular) continue;
        if (own && app->processIdentifier() == own->processIdentifier()) continue;
        const std::string& id = *app->bundleIdentifier();
        // The insertion doubles as the test for duplicates: of several processes with one
        // identifier, the first one listed is kept.
        if (settings_.rule(id) || !seen.insert(id).second) continue;
        apps.push_back(app);
    }
    // The standard comparison orders digits by number, so "App 2" precedes "App 10". An
    // application without a name compares as empty text, and equal names keep the order in which
    // they were listed.
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
        return platform::localizedStandardCompare(a->localizedName().value_or(""), b->localizedName().value_or("")) < 0;
    });
    return apps;
}

void RulesTab::select(const std::string& bundleID) {
    selectedID_ = bundleID;
    result_.reset();
}

// A refused text returns early and leaves the typed text, the selection and the message as they
// are, so the user can correct the entry. On success the typed text is cleared even when the
// identifier came from the menu of running applications.
void RulesTab::addRule(const std::string& text) {
    const auto id = settings_.addRule(text);
    if (!id) return;
    selectedID_ = *id;
    manualID_.clear();
    result_.reset();
}

void RulesTab::removeRule() {
    // Removes the rule on display, which may be the fallback rather than `selectedID_`. It has to
    // be determined before the list changes, since afterwards the same call would name another
    // rule.
    const std::string shown = effectiveSelectedID();
    auto rules = settings_.appRules.get();
    std::erase_if(rules, [&shown](const AppRule& r) { return r.bundleID == shown; });
    settings_.appRules = std::move(rules);
    result_.reset();
}

void RulesTab::applyRules() {
    const auto count = services_.applyRulesNow();
    // No value means the rules were not run, zero that they ran and matched nothing. The test for
    // no value must come first, because the next branch dereferences `count`.
    if (!count) result_ = localized("Apply rules while Sliverine is managing windows and no drag or swipe is active.");
    else if (*count == 0) result_ = localized("No matching windows in the active Spaces.");
    else result_ = localized("Rules assigned to eligible windows in the active Spaces.");
}

forms::Node RulesTab::rulesSection() {
    std::weak_ptr<RulesTab> weak = weak_from_this();
    const auto& rules = settings_.appRules.get();
    std::vector<forms::Node> rows;
    if (rules.empty()) {
        rows.push_back(forms::text(localized("No app rules yet.")).withInk(forms::Ink::secondary()));
    } else {
        std::vector<forms::Choice<std::string>> choices;
        for (const auto& r : rules) choices.emplace_back(ruleLabel(r.bundleID), r.bundleID);
        // Reading through `effectiveSelectedID` keeps the picker on one of its choices even while
        // `selectedID_` is empty or names a removed rule.
        forms::Binding<std::string> selection{[weak] {
                                                  auto self = weak.lock();
                                                  return self ? self->effectiveSelectedID() : std::string();
                                              },
                                              [weak](std::string id) {
                                                  if (auto self = weak.lock()) self->select(id);
                                              }};
        rows.push_back(forms::picker<std::string>(localized("Application"), std::move(selection), std::move(choices)));
        const std::string shown = effectiveSelectedID();
        // A long identifier is cut to the row's one line.
        rows.push_back(forms::hstack({appIcon(shown), noteText(shown).lines(1), forms::spacer(),
                                      forms::button(localized("Remove rule"),
                                                    [weak] {
                                                        if (auto self = weak.lock()) self->removeRule();
                                                    })
                                          .withRole(forms::ButtonRole::destructive)}));
        for (auto& row : AppRuleFields(settings_, shown).rows()) rows.push_back(std::move(row));
    }
    return forms::section(std::move(rows))
        .withHeader(localized("App rules"))
        .withFooter(noteText(localized("Window safety comes first, followed by your manual float or tile choice, the app rule, and the "
                                       "layout defaults.")));
}

forms::Node RulesTab::addSection() {
    std::weak_ptr<RulesTab> weak = weak_from_this();
    std::vector<forms::Node> items;
    for (const auto& app : runningAppsWithoutRule()) {
        const std::string id = *app->bundleIdentifier();
        // The process identifier tells the menu items apart, as two applications may share a name.
        items.push_back(forms::button(app->localizedName().value_or(id),
                                      [weak, id] {
                                          if (auto self = weak.lock()) self->addRule(id);
                                      })
                            .withID(std::to_string(app->processIdentifier())));
    }
    // Must be read before `items` is moved into the menu below.
    const bool noApps = items.empty();
    auto addManual = [weak] {
        if (auto self = weak.lock()) self->addRule(self->manualID_);
    };
    const std::string placeholder = localized("Bundle identifier, e.g. com.apple.Preview");
    forms::Binding<std::string> manual{[weak] {
                                           auto self = weak.lock();
                                           return self ? self->manualID_ : std::string();
                                       },
                                       [weak](std::string t) {
                                           if (auto self = weak.lock()) self->manualID_ = std::move(t);
                                       }};
    // White space around the identifier is tolerated, white space inside it is not: "
    // com.example.app " enables the button, "com.example app" does not. Disabling covers the
    // button alone; submitting the text field still reaches `addRule`.
    const std::string trimmed = platform::trimmingWhitespaceAndNewlines(manualID_);
    const bool tooLong = trimmed.size() > kLongestBundleID;
    const bool unusable = trimmed.empty() || containsWhitespaceOrNewline(trimmed) || tooLong;
    std::vector<forms::Node> rows;
    rows.push_back(forms::menuButton(localized("Add a Running App"), std::move(items)).disabledIf(noApps));
    rows.push_back(forms::hstack({forms::textField("", std::move(manual), placeholder).labelled(placeholder).fillWidth().submit(addManual),
                                  forms::button(localized("Add"), addManual).disabledIf(unusable)}));
    if (tooLong) {
        rows.push_back(forms::text(localized("A bundle identifier has at most 255 characters."))
                           .withStyle(platform::TextStyle::caption)
                           .withInk(forms::Ink::red()));
    }
    return forms::section(std::move(rows)).withHeader(localized("Add"));
}

forms::Node RulesTab::applySection() {
    std::weak_ptr<RulesTab> weak = weak_from_this();
    std::vector<forms::Node> rows;
    rows.push_back(forms::button(localized("Apply rules now"), [weak] {
        if (auto self = weak.lock()) self->applyRules();
    }));
    if (result_) rows.push_back(noteText(*result_));
    return forms::section(std::move(rows))
        .withFooter(noteText(localized("Edits affect new windows. Apply rules now to update open windows on managed displays in the Spaces "
                                       "you are viewing.")));
}

namespace {
/// Every field of every rule, so that any change of the list shows as a change of the text.
std::string rulesKey(const std::vector<AppRule>& rules) {
    std::string key;
    // A missing number is written as "-", which keeps it distinct from 0. `to_chars` writes the
    // shortest text that reads back as the same double, so even the smallest change alters the
    // key, and 32 characters hold the longest such text. A width of 0.5 without a share gives
    // "0.5|-|", the reverse "-|0.5|".
    auto number = [&key](std::optional<double> v) {
        if (!v) {
            key += "-";
        } else {
            char buffer[32];
            key.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, *v).ptr);
        }
        key += '|';
    };
    for (const auto& r : rules) {
        key += r.bundleID + '|' + std::string(rawValue(r.disposition)) + '|' + std::string(rawValue(r.grouping)) + '|' +
               std::string(rawValue(r.position)) + '|';
        number(r.initialWidth);
        number(r.stackShare);
        key += '\n';
    }
    return key;
}
}  // namespace

// The change handler watches the rule list only. A new selection leaves the list, and so the key,
// unchanged, which is why `select` clears the message itself.
forms::Node RulesTab::body() {
    std::weak_ptr<RulesTab> weak = weak_from_this();
    AppSettings* settings = &settings_;
    // The outcome of "Apply rules now" describes the rules it ran with: any change clears it.
    // The running applications are read each time the view is built: a launch or a quit builds it.
    auto workspace = [](std::string_view name) {
        return forms::notification(std::string(name), platform::NotificationCenter::workspaceCenter());
    };
    return forms::form({rulesSection(), addSection(), applySection()})
        .onReceive(workspace(platform::kWorkspaceDidLaunchApplicationNotification), [] {})
        .onReceive(workspace(platform::kWorkspaceDidTerminateApplicationNotification), [] {})
        .onChange([settings] { return rulesKey(settings->appRules.get()); },
                  [weak] {
                      if (auto self = weak.lock()) self->result_.reset();
                  });
}

}  // namespace sliverine
