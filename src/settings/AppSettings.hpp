#pragma once
// The one settings object: every user setting as an observable property, loaded from the
// defaults database at creation (registered fallbacks, limits, repairs and migrations of older
// data) and written back the moment it is assigned. Settings another process stores in the same
// database (a second instance on the same configuration folder) are loaded again by the same
// rules while `followOutsideChanges` runs, and the properties whose values changed publish them.
//
// Used on the main thread only. Limits apply only while loading: an assignment stores and
// writes exactly what it is given.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Publisher.hpp"
#include "platform/runtime/Runtime.hpp"
#include "settings/AppAppearance.hpp"
#include "settings/AppRule.hpp"
#include "settings/Bindings.hpp"
#include "settings/DisplayStripLayout.hpp"
#include "settings/FocusIndicatorStyle.hpp"
#include "settings/IndicatorColor.hpp"
#include "settings/SettingsProperty.hpp"
#include "settings/ShortcutConflicts.hpp"
#include "settings/SwipeRelease.hpp"
#include "settings/TutorialState.hpp"
#include "settings/WideloomDockSettings.hpp"
#include "settings/WidthEditError.hpp"
#include "strip/CenterMode.hpp"
#include "strip/DisplayInfo.hpp"
#include "strip/ReservedEdges.hpp"

namespace sliverine {

class AppSettings : public platform::ObservableObject {
public:
    /// The connected displays, the one with the menu bar first.
    using DisplayListSource = std::function<std::vector<DisplayInfo>()>;

    /// The shared instance, created on first use (once, from any thread) over the standard
    /// defaults database, with the first connected display as the default managed display.
    static AppSettings& shared();
    /// Where `shared` learns the connected displays; the system bridge installs it before the
    /// settings are first asked for. Without one no display is known.
    static void installDisplayListSource(DisplayListSource source);

    /// Loads every setting from `defaults`; `defaultDisplayID` seeds the managed displays of a
    /// database that has none stored. Never fails.
    AppSettings(std::shared_ptr<platform::Defaults> defaults, std::optional<std::string> defaultDisplayID);
    ~AppSettings() override;
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    /// How often `followOutsideChanges` looks for settings another process stored, in seconds:
    /// a change is published within two looks.
    static constexpr double kOutsideChangeInterval = 0.3;
    /// Loads the settings again when another process stored any since the last call, publishing
    /// those whose values changed; answers whether another process had stored anything.
    bool takeInOutsideChanges();
    /// Takes in outside changes on the main queue every `kOutsideChangeInterval` seconds, and
    /// asks the database to look at its file as often, until the timer is released.
    platform::TimerRef followOutsideChanges();

    /// Where every setting is read and written.
    platform::Defaults& defaults() const { return *defaults_; }

private:
    // Declared before the properties: their writers use them.
    std::shared_ptr<platform::Defaults> defaults_;
    platform::Log log_;
    /// The keys other processes changed, told on the database's own thread.
    struct OutsideChanges {
        std::mutex mutex;
        bool any = false;
        AppSettings* settings = nullptr;  // main thread
    };
    std::shared_ptr<OutsideChanges> outside_;
    std::uint64_t outsideObserver_ = 0;
    std::optional<std::string> defaultDisplayID_;

public:
    // ---- properties, in load order ------------------------------------------------------
    SettingsProperty<bool> enabled;
    SettingsProperty<WideloomDockSettings> wideloomDock;
    SettingsProperty<std::vector<std::string>> managedDisplayIDs;
    SettingsProperty<DisplayStripLayout> displayStripLayout;
    SettingsProperty<bool> workspacesEnabled;
    SettingsProperty<std::int64_t> workspaceCount;
    /// The target of the move-to-selected-display command; empty when none.
    SettingsProperty<std::string> windowTransferDisplayID;
    SettingsProperty<bool> animations;
    SettingsProperty<double> animationSpeed;
    SettingsProperty<double> innerGap;
    SettingsProperty<double> outerGap;
    /// Space kept free at the edges of every display without its own entry.
    SettingsProperty<ReservedEdges> reservedEdges;
    /// Display id to that display's own reserved space.
    SettingsProperty<std::map<std::string, ReservedEdges>> displayReservedEdges;
    /// The widths the width-cycling commands step through.
    SettingsProperty<std::vector<double>> widthPresets;
    /// The user's own widths beyond the built-in ones, ascending.
    SettingsProperty<std::vector<double>> customWidths;
    SettingsProperty<double> newWindowWidth;
    SettingsProperty<CenterMode> centerMode;
    SettingsProperty<bool> focusAcrossDisplayEdges;
    SettingsProperty<bool> focusFollowsMouse;
    SettingsProperty<double> focusFollowsMouseDelay;
    SettingsProperty<bool> mouseFollowsFocus;
    SettingsProperty<bool> acceptsURLCommands;
    SettingsProperty<bool> swipeEnabled;
    SettingsProperty<std::int64_t> swipeFingers;
    SettingsProperty<double> swipeSensitivity;
    SettingsProperty<bool> invertSwipe;
    SettingsProperty<bool> modifierScroll;
    SettingsProperty<SwipeRelease> swipeRelease;
    SettingsProperty<std::vector<AppRule>> appRules;
    SettingsProperty<Bindings> bindings;
    SettingsProperty<bool> showMinimap;
    SettingsProperty<bool> showFocusBorder;
    SettingsProperty<double> focusBorderWidth;
    SettingsProperty<FocusIndicatorStyle> focusIndicatorStyle;
    SettingsProperty<IndicatorColor> indicatorColor;
    SettingsProperty<AppAppearance> appearance;
    /// The interface language chosen by the user; none follows the system. Takes effect at the
    /// next start.
    SettingsProperty<std::optional<std::string>> language;
    SettingsProperty<TutorialState> tutorialState;
    SettingsProperty<bool> showEdgeArrows;
    SettingsProperty<bool> dimInactive;
    SettingsProperty<double> dimAmount;
    SettingsProperty<bool> carouselMode;
    SettingsProperty<double> carouselCenterWidth;
    SettingsProperty<double> carouselSideHeight;

    // ---- app rules --------------------------------------------------------------------------
    /// The first rule for exactly this identifier.
    std::optional<AppRule> rule(const std::optional<std::string>& bundleID) const;
    /// Adds a tiling rule for the typed identifier (trimmed) unless one exists. Returns the
    /// identifier to select, or none when the text is empty, holds white space inside or is
    /// longer than `kLongestBundleID` bytes.
    std::optional<std::string> addRule(std::string_view text);

    // ---- displays -----------------------------------------------------------------------------
    void setDisplayManaged(const std::string& displayID, bool managed);
    /// Gives a database that never stored its managed displays its first one.
    void seedManagedDisplays(const std::optional<std::string>& displayID);
    /// The display's own reserved space, else the shared one; as stored.
    ReservedEdges reservedEdgesForDisplay(const std::string& displayID) const;
    bool customReservedEdges(const std::string& displayID) const;
    /// Sanitises the edges and stores them as the display's own entry.
    void setReservedEdges(const ReservedEdges& edges, const std::string& displayID);

    // ---- widths -------------------------------------------------------------------------------
    /// The built-in widths and the custom ones, ascending.
    std::vector<double> availableWidths() const;
    bool isCustomWidth(double width) const;
    bool isPresetWidth(double width) const;
    /// Whether the percentage could be added (or replace `replacing`); changes nothing.
    std::optional<WidthEditError> canAddWidth(std::int64_t percentage, std::optional<double> replacing) const;
    /// Adds a custom width and selects it as a preset.
    std::optional<WidthEditError> addCustomWidth(std::int64_t percentage);
    /// Edits a custom width; the presets and the new-window width follow it.
    std::optional<WidthEditError> replaceCustomWidth(double oldWidth, std::int64_t percentage);
    /// Removes a custom width from both lists; refuses to leave no preset.
    std::optional<WidthEditError> removeCustomWidth(double width);
    /// Selects or deselects a width for cycling; the last preset stays.
    void togglePresetWidth(double width);

    // ---- bindings -----------------------------------------------------------------------------
    /// The command that holds the combination (the first in declared order), or none.
    std::optional<Action> actionFor(const KeyCombo& combo) const;
    BindingAddResult addBinding(const KeyCombo& combo, Action action);
    /// Gives the combination to the command, taking it from every other command.
    void assignBinding(const KeyCombo& combo, Action action);
    /// Removes the combination from the command's list.
    void removeBinding(const KeyCombo& combo, Action action);
    ShortcutConflicts conflicts(const KeyCombo& combo, Action action,
                                const std::unordered_set<KeyCombo>& systemShortcuts) const;

private:
    void load(const std::optional<std::string>& defaultDisplayID);
    void registerFallbacks();

    // Readers of the stored values (user domain first, then the registered fallbacks).
    std::optional<platform::Value> storedValue(std::string_view key) const;
    void keepUnreadable(std::string_view key, std::string_view why);
    bool readBool(std::string_view key);
    std::int64_t readInteger(std::string_view key);
    double readNumber(std::string_view key);
    std::optional<std::string> readText(std::string_view key);
    template <class E>
    E readRaw(std::string_view key, E fallback);
    template <class T>
    std::optional<T> readRecord(std::string_view key);
    /// A list of numbers each of which is finite and `usable`; otherwise the list is kept aside
    /// and the registered one (if any) is read.
    std::optional<std::vector<double>> readNumberList(std::string_view key, bool (*usable)(double));

    std::vector<std::string> loadManagedDisplays(const std::optional<std::string>& defaultDisplayID);
    std::vector<AppRule> loadAppRules();
    TutorialState loadTutorialState(bool existingUser);
    std::vector<double> loadWidthPresets();
    std::vector<double> loadCustomWidths(const std::vector<double>& presets);
    Bindings loadBindings();

    // Writers.
    void write(std::string_view key, platform::Value value);
    void writeRecord(std::string_view key, const platform::Json& json);
    /// The common writer of the two width lists.
    void persistWidthList(std::string_view key, const std::vector<double>& widths);
    void writeLanguage(const std::optional<std::string>& code);
};

}  // namespace sliverine
