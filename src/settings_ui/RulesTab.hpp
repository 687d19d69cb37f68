#pragma once
// The Rules tab: the per-application rules, one edited at a time, adding rules for running
// applications or a typed bundle identifier, removing them, and applying them to the windows
// that are open now. Its state lives with the settings window. Main queue only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/RunningApplication.hpp"
#include "platform/forms/Node.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

/// The fields of one rule, found again by its bundle identifier at every read and write, so that
/// a change of the list elsewhere never makes it edit another rule.
class AppRuleFields {
public:
    AppRuleFields(AppSettings& settings, std::string bundleID) : settings_(settings), bundleID_(std::move(bundleID)) {}

    /// The rows, in order; a floating rule shows only its behaviour, keeping the other values.
    std::vector<platform::forms::Node> rows() const;
    /// The widths offered: the available ones, and the rule's own when no entry equals it exactly.
    std::vector<double> widthOptions() const;

private:
    /// A binding to one field of the rule; writes assign the whole list.
    template <class Field>
    platform::forms::Binding<Field> field(Field AppRule::*member) const;
    std::optional<AppRule> rule() const { return settings_.rule(bundleID_); }

    AppSettings& settings_;
    std::string bundleID_;
};

class RulesTab : public std::enable_shared_from_this<RulesTab> {
public:
    RulesTab(AppSettings& settings, SettingsServices& services) : settings_(settings), services_(services) {}

    platform::forms::Node body();

    /// The chosen rule's identifier when it has a rule, else the first rule's, else empty.
    std::string effectiveSelectedID() const;
    /// "Name (identifier)" for an installed application, else the identifier.
    static std::string ruleLabel(const std::string& bundleID);
    /// Regular running applications other than this program without a rule, one per identifier,
    /// by name in the current language's order.
    std::vector<platform::RunningApplicationRef> runningAppsWithoutRule() const;

    void select(const std::string& bundleID);
    /// Adds a rule for the identifier (trimmed) and selects it; an identifier that has one is
    /// selected; nothing happens for an empty one or one with white space inside.
    void addRule(const std::string& text);
    void removeRule();
    void applyRules();

    const std::string& manualID() const { return manualID_; }
    void setManualID(std::string text) { manualID_ = std::move(text); }
    const std::optional<std::string>& result() const { return result_; }

private:
    platform::forms::Node rulesSection();
    platform::forms::Node addSection();
    platform::forms::Node applySection();

    AppSettings& settings_;
    SettingsServices& services_;
    std::string manualID_;
    std::string selectedID_;
    std::optional<std::string> result_;
};

}  // namespace sliverine
