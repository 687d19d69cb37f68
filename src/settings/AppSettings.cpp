/*
 * Keeps the user's settings as observable properties backed by the defaults store. Each property
 * gets an initial value and a closure that writes it under its key; load then fills the properties
 * from the store, clamping, cleaning or migrating values on the way. The typed readers put a
 * stored value that does not read aside and go on with a fallback. Changes made outside only raise
 * a flag in a shared block, and takeInOutsideChanges turns that flag into a full load. Registering
 * the fallbacks has to come before any reading, and whether the user is new has to be decided
 * before any load rule writes.
 */
#include "settings/AppSettings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "settings/InterfaceLanguage.hpp"

namespace sliverine {

namespace {

using platform::Value;
using platform::ValueArray;

// Serves both as the initial value of the property and as the registered fallback, so the two
// cannot drift apart.
const std::vector<double> kRegisteredPresets{0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75};
const std::vector<std::string> kRegisteredFloatingApps{"com.apple.systempreferences", "com.apple.calculator",
                                                       "com.apple.Passwords"};

// These constants are used twice, in the constructor's initial values and in registerFallbacks;
// change a default here and both follow. Defaults written as literals, such as true or "single",
// have to be changed in both places.
constexpr double kAnimationSpeed = 1.8;
constexpr double kGap = 8;
constexpr double kNewWindowWidth = 0.5;
constexpr double kFocusFollowsMouseDelay = 0.15;
constexpr double kSwipeSensitivity = 1.6;
constexpr double kFocusBorderWidth = 3;
constexpr double kDimAmount = 0.35;
constexpr double kCarouselCenterWidth = 0.75;
constexpr double kCarouselSideHeight = 0.7;
constexpr std::int64_t kWorkspaceCount = 4;
constexpr std::int64_t kSwipeFingers = 4;

/// Raises a value below `lo` to `lo` and lowers one above `hi` to `hi`.
double clamped(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

/// A width-list member: zero or out of range is dropped later by the load rule; a member that
/// is not a normal number breaks the list.
bool usableListWidth(double w) { return w == 0 || std::isnormal(w); }

/// Whether the JSON holds a number that cannot be written (it would not read back).
bool holdsNonFiniteNumber(const platform::Json& j) {
    if (j.is_number_float()) return !std::isfinite(j.get<double>());
    // Arrays and objects are searched to any depth, so one infinite width inside a list of records
    // is enough to report the whole record.
    if (j.is_structured()) {
        for (const auto& e : j) {
            if (holdsNonFiniteNumber(e)) return true;
        }
    }
    return false;
}

ValueArray numberArray(const std::vector<double>& list) {
    ValueArray a;
    for (double d : list) a.emplace_back(d);
    return a;
}

ValueArray textArray(const std::vector<std::string>& list) {
    ValueArray a;
    for (const auto& s : list) a.emplace_back(s);
    return a;
}

/// The strings of an array value, or none when it is no array of strings.
std::optional<std::vector<std::string>> stringsOf(const Value& v) {
    // An empty array gives an empty list, which is different from none: callers treat the first as
    // a stored choice and the second as unreadable. One member that is no text refuses the whole
    // array.
    const ValueArray* a = v.array();
    if (!a) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *a) {
        if (!e.text()) return std::nullopt;
        out.push_back(*e.text());
    }
    return out;
}

// Function-local statics are created at first use, so a source can be installed during start-up
// without depending on the order in which globals are initialised.
std::mutex& displaySourceMutex() {
    static std::mutex m;
    return m;
}

AppSettings::DisplayListSource& displaySource() {
    static AppSettings::DisplayListSource s;
    return s;
}

}  // namespace

// ---- shared instance -------------------------------------------------------------------------

void AppSettings::installDisplayListSource(DisplayListSource source) {
    // shared() asks the source only once, while it creates the instance, so a source has to be
    // installed before the first call of shared() to have an effect.
    std::lock_guard lock(displaySourceMutex());
    displaySource() = std::move(source);
}

AppSettings& AppSettings::shared() {
    // Static initialisation runs once, and other threads wait for it.
    static AppSettings* instance = [] {
        DisplayListSource source;
        {
            // The source is copied under the lock and called after it is released, so a slow
            // source blocks nobody and one that reaches installDisplayListSource does not
            // deadlock.
            std::lock_guard lock(displaySourceMutex());
            source = displaySource();
        }
        std::optional<std::string> first;
        // Without a source, or with an empty list of displays, no first display is passed on and
        // loadManagedDisplays seeds nothing.
        if (source) {
            const auto displays = source();
            if (!displays.empty()) first = displays.front().id;
        }
        // Never released: the settings live as long as the process.
        return new AppSettings(platform::Defaults::standard(), first);
    }();
    return *instance;
}

// The match is exact, including case. load uses it to decide whether a stored code counts as a
// choice.
bool isInterfaceLanguage(std::string_view code) {
    for (auto c : kInterfaceLanguages) {
        if (c == code) return true;
    }
    return false;
}

// The value is captured at the first call and kept for the rest of the process, so a language
// chosen later does not show here until the next launch. The first call also creates the shared
// settings if they do not exist yet.
std::optional<std::string> launchLanguage() {
    static const std::optional<std::string> language = AppSettings::shared().language.get();
    return language;
}

// ---- creation --------------------------------------------------------------------------------

AppSettings::AppSettings(std::shared_ptr<platform::Defaults> defaults, std::optional<std::string> defaultDisplayID)
    : defaults_(std::move(defaults)),
      log_(defaults_->bundleIdentifier(), "settings"),
      enabled(*this, true, [this](const bool& v) { write("enabled", v); }),
      wideloomDock(*this, {}, [this](const WideloomDockSettings& v) { writeRecord("wideloomDock.v1", platform::toJson(v)); }),
      managedDisplayIDs(*this, {}, [this](const std::vector<std::string>& v) { write("managedDisplayIDs.v1", textArray(v)); }),
      displayStripLayout(*this, DisplayStripLayout::single,
                         [this](const DisplayStripLayout& v) { write("displayStripLayout", rawValue(v)); }),
      workspacesEnabled(*this, false, [this](const bool& v) { write("workspacesEnabled.v1", v); }),
      workspaceCount(*this, kWorkspaceCount, [this](const std::int64_t& v) { write("workspaceCount.v1", v); }),
      windowTransferDisplayID(*this, {}, [this](const std::string& v) { write("windowTransferDisplayID.v1", v); }),
      animations(*this, true, [this](const bool& v) { write("animations", v); }),
      animationSpeed(*this, kAnimationSpeed, [this](const double& v) { write("animationSpeed", v); }),
      innerGap(*this, kGap, [this](const double& v) { write("innerGap", v); }),
      outerGap(*this, kGap, [this](const double& v) { write("outerGap", v); }),
      reservedEdges(*this, {}, [this](const ReservedEdges& v) { writeRecord("reservedEdges.v1", platform::toJson(v)); }),
      displayReservedEdges(*this, {},
                           [this](const std::map<std::string, ReservedEdges>& v) {
                               // One record holds the edges of all displays, so changing a single
                               // display rewrites the whole table.
                               writeRecord("displayReservedEdges.v1", platform::toJson(v));
                           }),
      widthPresets(*this, kRegisteredPresets, [this](const std::vector<double>& v) { persistWidthList("widthPresets", v); }),
      customWidths(*this, {}, [this](const std::vector<double>& v) { persistWidthList("customWidths.v1", v); }),
      newWindowWidth(*this, kNewWindowWidth, [this](const double& v) { write("newWindowWidth", v); }),
      centerMode(*this, CenterMode::never, [this](const CenterMode& v) { write("centerMode", rawValue(v)); }),
      focusAcrossDisplayEdges(*this, false, [this](const bool& v) { write("focusAcrossDisplayEdges.v1", v); }),
      focusFollowsMouse(*this, false, [this](const bool& v) { write("focusFollowsMouse", v); }),
      focusFollowsMouseDelay(*this, kFocusFollowsMouseDelay, [this](const double& v) { write("focusFollowsMouseDelay", v); }),
      mouseFollowsFocus(*this, false, [this](const bool& v) { write("mouseFollowsFocus", v); }),
      acceptsURLCommands(*this, false, [this](const bool& v) { write("acceptsURLCommands.v1", v); }),
      swipeEnabled(*this, true, [this](const bool& v) { write("swipeEnabled", v); }),
      swipeFingers(*this, kSwipeFingers, [this](const std::int64_t& v) { write("swipeFingers", v); }),
      swipeSensitivity(*this, kSwipeSensitivity, [this](const double& v) { write("swipeSensitivity", v); }),
      invertSwipe(*this, false, [this](const bool& v) { write("invertSwipe", v); }),
      modifierScroll(*this, true, [this](const bool& v) { write("modifierScroll", v); }),
      swipeRelease(*this, SwipeRelease::snap, [this](const SwipeRelease& v) { write("swipeRelease", rawValue(v)); }),
      appRules(*this, {}, [this](const std::vector<AppRule>& v) { writeRecord("appRules.v1", platform::toJson(v)); }),
      bindings(*this, {}, [this](const Bindings& v) { writeRecord("bindings.v1", encodeBindings(v)); }),
      showMinimap(*this, true, [this](const bool& v) { write("showMinimap", v); }),
      showFocusBorder(*this, false, [this](const bool& v) { write("showFocusBorder", v); }),
      focusBorderWidth(*this, kFocusBorderWidth, [this](const double& v) { write("focusBorderWidth", v); }),
      focusIndicatorStyle(*this, FocusIndicatorStyle::outline,
                          [this](const FocusIndicatorStyle& v) { write("focusIndicatorStyle", rawValue(v)); }),
      indicatorColor(*this, IndicatorColor::accent(), [this](const IndicatorColor& v) { write("indicatorColor", v.rawValue()); }),
      appearance(*this, AppAppearance::system, [this](const AppAppearance& v) { write("appearance", rawValue(v)); }),
      language(*this, std::nullopt, [this](const std::optional<std::string>& v) { writeLanguage(v); }),
      tutorialState(*this, TutorialState::pending, [this](const TutorialState& v) { write("tutorial.v1", rawValue(v)); }),
      showEdgeArrows(*this, true, [this](const bool& v) { write("showEdgeArrows", v); }),
      dimInactive(*this, false, [this](const bool& v) { write("dimInactive", v); }),
      dimAmount(*this, kDimAmount, [this](const double& v) { write("dimAmount", v); }),
      carouselMode(*this, false, [this](const bool& v) { write("carouselMode", v); }),
      carouselCenterWidth(*this, kCarouselCenterWidth, [this](const double& v) { write("carouselCenterWidth", v); }),
      carouselSideHeight(*this, kCarouselSideHeight, [this](const double& v) { write("carouselSideHeight", v); }) {
    // The initial values above last only until load replaces them. The display is kept as a member
    // because every later load, after an outside change, needs it again.
    defaultDisplayID_ = std::move(defaultDisplayID);
    load(defaultDisplayID_);
    // The observer and the timer hold this block weakly instead of holding the settings, so
    // neither keeps it alive nor reaches a destroyed object through it.
    outside_ = std::make_shared<OutsideChanges>();
    outside_->settings = this;
    // The callback only sets the flag, under the mutex. No property changes here; that is left to
    // takeInOutsideChanges, so several changes in a row cost one reload.
    outsideObserver_ = defaults_->addObserver([weak = std::weak_ptr<OutsideChanges>(outside_)](const std::vector<std::string>&) {
        if (const auto outside = weak.lock()) {
            std::lock_guard lock(outside->mutex);
            outside->any = true;
        }
    });
}

// The observer goes first, so that no new change is reported. Clearing the pointer then makes a
// timer tick that still finds the shared block return without touching the settings.
AppSettings::~AppSettings() {
    defaults_->removeObserver(outsideObserver_);
    outside_->settings = nullptr;
}

bool AppSettings::takeInOutsideChanges() {
    {
        std::lock_guard lock(outside_->mutex);
        // The flag is cleared before loading, so a change that arrives during the load raises it
        // again and gets its own reload. The lock ends with this block because load can write to
        // the store, and an observer called from such a write would need the same mutex.
        if (!std::exchange(outside_->any, false)) return false;
    }
    // The same rules as at the start: a value another process stored that does not read is kept
    // aside, and only the properties whose values differ publish.
    load(defaultDisplayID_);
    return true;
}

// The ticks run on the main queue, so the properties are reloaded and publish there. A tick
// without a raised flag loads nothing.
platform::TimerRef AppSettings::followOutsideChanges() {
    return platform::RepeatingTimer::schedule(kOutsideChangeInterval, platform::mainQueue(),
                                              [weak = std::weak_ptr<OutsideChanges>(outside_)] {
        const auto outside = weak.lock();
        if (!outside || !outside->settings) return;
        outside->settings->takeInOutsideChanges();
        outside->settings->defaults_->checkSoon();
    });
}

// These are the values the readers see when the user has stored none. They repeat the
// constructor's initial values, and an entry that differs from its counterpart would win, since
// load runs at the end of construction.
void AppSettings::registerFallbacks() {
    platform::ValueDictionary r;
    r.emplace("enabled", true);
    r.emplace("displayStripLayout", "single");
    r.emplace("workspacesEnabled.v1", false);
    r.emplace("workspaceCount.v1", kWorkspaceCount);
    r.emplace("animations", true);
    r.emplace("animationSpeed", kAnimationSpeed);
    r.emplace("innerGap", kGap);
    r.emplace("outerGap", kGap);
    r.emplace("widthPresets", numberArray(kRegisteredPresets));
    r.emplace("newWindowWidth", kNewWindowWidth);
    r.emplace("centerMode", "never");
    r.emplace("focusFollowsMouseDelay", kFocusFollowsMouseDelay);
    r.emplace("swipeEnabled", true);
    r.emplace("swipeFingers", kSwipeFingers);
    r.emplace("swipeSensitivity", kSwipeSensitivity);
    r.emplace("invertSwipe", false);
    r.emplace("modifierScroll", true);
    r.emplace("swipeRelease", "snap");
    r.emplace("showMinimap", true);
    r.emplace("showFocusBorder", false);
    r.emplace("focusBorderWidth", kFocusBorderWidth);
    r.emplace("focusIndicatorStyle", "outline");
    r.emplace("indicatorColor", "accent");
    r.emplace("appearance", "system");
    r.emplace("showEdgeArrows", true);
    r.emplace("dimInactive", false);
    r.emplace("dimAmount", kDimAmount);
    r.emplace("carouselMode", false);
    r.emplace("carouselCenterWidth", kCarouselCenterWidth);
    r.emplace("carouselSideHeight", kCarouselSideHeight);
    // No property belongs to this key. loadAppRules reads it when there is no readable
    // "appRules.v1" and turns each identifier into a floating rule, so a new user starts with
    // these applications floating.
    r.emplace("floatingBundleIDs", textArray(kRegisteredFloatingApps));
    defaults_->registerDefaults(r);
}

void AppSettings::load(const std::optional<std::string>& defaultDisplayID) {
    // Has to come first: the readers below fall back on the registered values.
    registerFallbacks();
    // Decided before anything below writes.
    const bool existingUser = defaults_->hasValue("managedDisplayIDs.v1") || defaults_->hasValue("bindings.v1") ||
                              defaults_->hasValue("layout.v2") || defaults_->hasValue("layout.v1");

    enabled.loaded(readBool("enabled"));
    wideloomDock.loaded(readRecord<WideloomDockSettings>("wideloomDock.v1").value_or(WideloomDockSettings{}));
    managedDisplayIDs.loaded(loadManagedDisplays(defaultDisplayID));
    displayStripLayout.loaded(readRaw("displayStripLayout", DisplayStripLayout::single));
    workspacesEnabled.loaded(readBool("workspacesEnabled.v1"));
    {
        const std::int64_t n = readInteger("workspaceCount.v1");
        // Limits the count to 1 to 9: a stored 0 or −3 becomes 1, 12 becomes 9, and 4 stays 4.
        workspaceCount.loaded(n < 2 ? 1 : (n > 9 ? 9 : n));
    }
    windowTransferDisplayID.loaded(readText("windowTransferDisplayID.v1").value_or(std::string()));
    animations.loaded(readBool("animations"));
    // Bounds are applied to the value read, so a stored speed of 10 loads as 3.0 and one of 0.1 as
    // 0.5.
    animationSpeed.loaded(clamped(readNumber("animationSpeed"), 0.5, 3.0));
    innerGap.loaded(readNumber("innerGap"));
    outerGap.loaded(readNumber("outerGap"));
    reservedEdges.loaded(sanitizedReservedEdges(readRecord<ReservedEdges>("reservedEdges.v1").value_or(ReservedEdges{})));
    {
        auto table = readRecord<std::map<std::string, ReservedEdges>>("displayReservedEdges.v1")
                         .value_or(std::map<std::string, ReservedEdges>{});
        // Each display's edges are cleaned by the same rule as the common ones above; no display
        // is dropped from the table.
        for (auto& [id, edges] : table) edges = sanitizedReservedEdges(edges);
        displayReservedEdges.loaded(std::move(table));
    }
    // Presets are loaded before the custom widths because loadCustomWidths adds to its list the
    // presets that are not built in.
    const auto presets = loadWidthPresets();
    widthPresets.loaded(presets);
    customWidths.loaded(loadCustomWidths(presets));
    // Any number: 0 or less keeps a new window's own width.
    newWindowWidth.loaded(readNumber("newWindowWidth"));
    centerMode.loaded(readRaw("centerMode", CenterMode::never));
    focusAcrossDisplayEdges.loaded(readBool("focusAcrossDisplayEdges.v1"));
    focusFollowsMouse.loaded(readBool("focusFollowsMouse"));
    focusFollowsMouseDelay.loaded(clamped(readNumber("focusFollowsMouseDelay"), 0.05, 1.0));
    mouseFollowsFocus.loaded(readBool("mouseFollowsFocus"));
    acceptsURLCommands.loaded(readBool("acceptsURLCommands.v1"));
    swipeEnabled.loaded(readBool("swipeEnabled"));
    // Three is the only alternative to four, so a stored 2 or 5 loads as 4.
    swipeFingers.loaded(readInteger("swipeFingers") == 3 ? 3 : 4);
    swipeSensitivity.loaded(readNumber("swipeSensitivity"));
    invertSwipe.loaded(readBool("invertSwipe"));
    modifierScroll.loaded(readBool("modifierScroll"));
    swipeRelease.loaded(readRaw("swipeRelease", SwipeRelease::snap));
    appRules.loaded(loadAppRules());
    bindings.loaded(loadBindings());
    showMinimap.loaded(readBool("showMinimap"));
    showFocusBorder.loaded(readBool("showFocusBorder"));
    focusBorderWidth.loaded(clamped(readNumber("focusBorderWidth"), 1, 8));
    focusIndicatorStyle.loaded(readRaw("focusIndicatorStyle", FocusIndicatorStyle::outline));
    {
        // A text that does not parse is put aside and the accent colour is used, as it is when
        // there is no text at all.
        std::optional<IndicatorColor> color;
        if (auto text = readText("indicatorColor")) {
            color = IndicatorColor::parse(*text);
            if (!color) keepUnreadable("indicatorColor", "not a colour");
        }
        indicatorColor.loaded(color.value_or(IndicatorColor::accent()));
    }
    appearance.loaded(readRaw("appearance", AppAppearance::system));
    {
        // "AppleLanguages" is only written; a code outside the offered ones reads as none and
        // stays stored until the property is next assigned.
        auto code = readText("language");
        language.loaded(code && isInterfaceLanguage(*code) ? code : std::nullopt);
    }
    tutorialState.loaded(loadTutorialState(existingUser));
    showEdgeArrows.loaded(readBool("showEdgeArrows"));
    dimInactive.loaded(readBool("dimInactive"));
    dimAmount.loaded(clamped(readNumber("dimAmount"), 0.1, 0.8));
    carouselMode.loaded(readBool("carouselMode"));
    carouselCenterWidth.loaded(clamped(readNumber("carouselCenterWidth"), 0.5, 0.95));
    carouselSideHeight.loaded(clamped(readNumber("carouselSideHeight"), 0.4, 0.9));
}

// ---- load rules with migrations --------------------------------------------------------------

std::vector<std::string> AppSettings::loadManagedDisplays(const std::optional<std::string>& defaultDisplayID) {
    // A stored list is returned as it is, even an empty one, so a user who manages no display does
    // not get the first one seeded again.
    const std::string key = "managedDisplayIDs.v1";
    if (auto stored = storedValue(key)) {
        if (auto ids = stringsOf(*stored)) return *ids;
        // Kept aside, the key is absent: the first display is seeded as for a new database.
        keepUnreadable(key, "not a list of display ids");
    }
    // Nothing is written without a display, so the key stays absent and a later start that knows a
    // display can still seed it.
    if (!defaultDisplayID) return {};
    std::vector<std::string> ids{*defaultDisplayID};
    // Written at once, so the seeded display remains the stored choice even if another display
    // comes first at the next start.
    write(key, textArray(ids));
    return ids;
}

std::vector<double> AppSettings::loadWidthPresets() {
    // The reader lets zero and out-of-range numbers through, and they are dropped one by one here:
    // {0, 0.5, 1.2} gives {0.5}.
    std::vector<double> kept;
    for (double w : readNumberList("widthPresets", usableListWidth).value_or(std::vector<double>{})) {
        if (w > 0 && w <= 1) kept.push_back(w);
    }
    // The list is never empty. When nothing usable is left, as with {0, 1.5}, the result is the
    // single width 0.5 and not the registered five.
    if (kept.empty()) return {0.5};
    return kept;
}

// Merges the stored custom widths with the presets into one ascending list without built-in widths
// or duplicates. With stored {0.62, 0.41} and the preset 0.41, neither of them built in, the
// result is {0.41, 0.62}, and it is written back because the order changed.
std::vector<double> AppSettings::loadCustomWidths(const std::vector<double>& presets) {
    std::vector<double> kept;
    for (double w : readNumberList("customWidths.v1", usableListWidth).value_or(std::vector<double>{})) {
        if (w > 0 && w <= 1) kept.push_back(w);
    }
    std::vector<double> taken;
    auto consider = [&](double w) {
        // A width counts as built in or taken when sameWidth says so, not by exact equality.
        for (double b : kBuiltInWidths) {
            if (sameWidth(w, b)) return;
        }
        if (containsSameWidth(taken, w)) return;
        taken.push_back(w);
    };
    // Custom widths go first, so where a preset is the same width as a custom one, the custom
    // number is the one kept.
    for (double w : kept) consider(w);
    for (double w : presets) consider(w);
    std::sort(taken.begin(), taken.end());
    // The comparison is with the filtered list, not the stored one. Dropping an out-of-range
    // member alone therefore causes no write, while a merge, a removed duplicate or a new order
    // does.
    if (taken != kept) persistWidthList("customWidths.v1", taken);
    return taken;
}

std::vector<AppRule> AppSettings::loadAppRules() {
    const std::string key = "appRules.v1";
    // An empty stored list counts as decoded, so a user who removed every rule does not get the
    // floating ones back. Cleaned rules are written back only when cleaning changed something.
    if (auto decoded = readRecord<std::vector<AppRule>>(key)) {
        auto rules = sanitizedRules(*decoded);
        if (rules != *decoded) writeRecord(key, platform::toJson(rules));
        return rules;
    }
    std::vector<std::string> ids;
    // Reached when the rules are absent or were put aside. The value is the user's older list or,
    // failing that, the registered one; a value that is no list of texts gives no rules.
    if (auto v = storedValue("floatingBundleIDs")) ids = stringsOf(*v).value_or(std::vector<std::string>{});
    std::vector<AppRule> rules;
    for (auto& id : ids) rules.push_back(AppRule::floatingRule(std::move(id)));
    rules = sanitizedRules(rules);
    // Writing the result, even an empty one, ends the migration: the next load finds "appRules.v1"
    // and no longer looks at the older list.
    writeRecord(key, platform::toJson(rules));
    return rules;
}

// Unlike loadAppRules, this stores nothing when it falls back on the default bindings.
Bindings AppSettings::loadBindings() {
    // Undecodable data stays stored until the next change of the bindings replaces it.
    return readRecord<Bindings>("bindings.v1").value_or(defaultBindings());
}

// The flag comes from load, which works it out before loadManagedDisplays can write its key; taken
// later, it would make a new user look like an existing one. It matters only while no readable
// state is stored, because the state chosen here is written at once.
TutorialState AppSettings::loadTutorialState(bool existingUser) {
    const std::string key = "tutorial.v1";
    if (auto text = readText(key)) {
        if (auto state = fromRaw<TutorialState>(*text)) return *state;
        keepUnreadable(key, "not a tutorial state");
    }
    const TutorialState state = existingUser ? TutorialState::notOffered : TutorialState::pending;
    write(key, rawValue(state));
    return state;
}

// ---- readers ------------------------------------------------------------------------------

std::optional<platform::Value> AppSettings::storedValue(std::string_view key) const { return defaults_->objectForKey(key); }

// Goes through one place so that each reader gives only the key and the reason, and the log
// wording stays the same for all.
void AppSettings::keepUnreadable(std::string_view key, std::string_view why) {
    platform::keepUnreadableValue(*defaults_, key, why, "the default", log_);
}

// Each reader takes the user's value when it reads as its kind; otherwise the value is kept aside
// (which clears the key) and the registered value is read, as the log says.

bool AppSettings::readBool(std::string_view key) {
    // Only the user's own value is examined. Once an unreadable one is put aside, the typed getter
    // below finds the registered value.
    if (auto v = defaults_->userValue(key)) {
        if (auto b = platform::readableBool(*v)) return *b;
        keepUnreadable(key, "not a Boolean");
    }
    return defaults_->boolForKey(key);
}

std::int64_t AppSettings::readInteger(std::string_view key) {
    if (auto v = defaults_->userValue(key)) {
        if (auto i = platform::readableInteger(*v)) return *i;
        keepUnreadable(key, "not an integer within 64 bits");
    }
    return defaults_->integerForKey(key);
}

double AppSettings::readNumber(std::string_view key) {
    if (auto v = defaults_->userValue(key)) {
        if (auto d = platform::readableDouble(*v)) return *d;
        keepUnreadable(key, "not a finite number");
    }
    return defaults_->doubleForKey(key);
}

std::optional<std::string> AppSettings::readText(std::string_view key) {
    // Does not return early: with the bad value gone, the getter gives the registered text, or
    // none when the key has no registered one.
    if (auto v = defaults_->userValue(key); v && !platform::defaultsString(*v)) keepUnreadable(key, "not a text");
    return defaults_->stringForKey(key);
}

template <class E>
E AppSettings::readRaw(std::string_view key, E fallback) {
    // After an unknown word the fallback argument is returned, not the registered text. The
    // fallbacks passed in load therefore have to agree with those in registerFallbacks.
    if (auto text = readText(key)) {
        if (auto v = fromRaw<E>(*text)) return *v;
        keepUnreadable(key, "no known value");
    }
    return fallback;
}

template <class T>
std::optional<T> AppSettings::readRecord(std::string_view key) {
    // None means either absent or unreadable, and the caller picks the default for both. Only the
    // unreadable case is put aside and logged.
    auto v = storedValue(key);
    if (!v) return std::nullopt;
    const platform::Bytes* data = v->data();
    if (!data) {
        keepUnreadable(key, "not data");
        return std::nullopt;
    }
    std::string error;
    auto json = platform::parseJson(platform::textOf(*data), &error);
    std::optional<T> record;
    if (json) {
        // Bindings have their own stored form, written with encodeBindings, so they need the
        // matching decoder instead of the general one.
        if constexpr (std::is_same_v<T, Bindings>) {
            record = decodeStoredBindings(*json, &error);
        } else {
            record = platform::fromJson<T>(*json, &error);
        }
    }
    // One error text serves both steps, so the log gives the parser's message for broken JSON and
    // the decoder's for a record of the wrong shape.
    if (!record) keepUnreadable(key, error);
    return record;
}

std::optional<std::vector<double>> AppSettings::readNumberList(std::string_view key, bool (*usable)(double)) {
    auto v = storedValue(key);
    if (!v) return std::nullopt;
    const platform::ValueArray* a = v->array();
    std::vector<double> out;
    for (std::size_t i = 0; a && i < a->size(); ++i) {
        auto d = (*a)[i].numberValue();
        // One bad member refuses the whole list instead of being skipped: {0.5, "x"} is
        // unreadable, while {0, 0.5} passes with usableListWidth. Clearing the pointer marks the
        // failure for the tests after the loop.
        if (!d || !std::isfinite(*d) || !usable(*d)) {
            a = nullptr;
            break;
        }
        out.push_back(*d);
    }
    if (a) return out;
    // This test also ends the recursion below: the second call no longer finds a user value, so it
    // returns the registered list or none.
    if (!defaults_->hasValue(key)) return std::nullopt;  // a registered value is always readable
    // The array is asked for again because the pointer is null in both failures, and the reason
    // should tell them apart.
    keepUnreadable(key, v->array() ? "a member is not a usable number" : "not a list");
    // The registered list, when the key has one.
    return readNumberList(key, usable);
}

// ---- writers --------------------------------------------------------------------------------

void AppSettings::write(std::string_view key, platform::Value value) { defaults_->set(key, std::move(value)); }

void AppSettings::writeRecord(std::string_view key, const platform::Json& json) {
    // A record that could not be read back is not written; the property keeps its value.
    if (holdsNonFiniteNumber(json)) {
        // Returning here leaves the record stored earlier in place, so the next start loads that
        // one.
        log_.error("The setting {} holds a number that cannot be stored; it was not written", key);
        return;
    }
    write(key, platform::bytesOf(platform::dumpJson(json)));
}

// Widths are stored as a plain array of numbers, not as JSON data, because readNumberList expects
// an array.
void AppSettings::persistWidthList(std::string_view key, const std::vector<double>& widths) {
    write(key, numberArray(widths));
}

// Keeps two keys in step: "language" is the one load reads, and "AppleLanguages" is the system's
// list of preferred languages, here with a single entry. With no code both are removed, so the
// system's own order applies again and the property loads as none.
void AppSettings::writeLanguage(const std::optional<std::string>& code) {
    if (code) {
        write("language", *code);
        write("AppleLanguages", ValueArray{Value(*code)});
    } else {
        defaults_->remove("language");
        defaults_->remove("AppleLanguages");
    }
}

}  // namespace sliverine
