/*
 * Runs a shortcut recording from start to outcome. setRecording() installs the key monitor and
 * suspends the hot keys, handleRecordedKey() filters the presses, and commitShortcut() turns an
 * accepted one into a notice, a new binding or a pending question. alertActions() supplies the
 * answers to that question. Recording ends only after the commit, because the registration test
 * inside it relies on the hot keys still being suspended.
 */
#include "settings_ui/ShortcutRecorder.hpp"

#include <algorithm>
#include <array>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Localization.hpp"
#include "platform/foundation/LocalizedFormat.hpp"
#include "platform/input/HotKeys.hpp"

namespace sliverine {

namespace forms = platform::forms;
using platform::localized;
using platform::localizedFormat;

namespace {

constexpr std::uint16_t kEscape = 53;
/// F1 to F20: accepted without command, option or control.
constexpr std::array<std::uint16_t, 20> kFunctionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                                      103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
/// Shift, control, option and command in an event's modifier flags.
constexpr std::uint64_t kRecordedFlags = 0x1E0000;
/// Command, option and control in a combination's modifiers (shift alone does not count).
constexpr std::uint32_t kCommandOptionControl = KeyCombo::commandMask | KeyCombo::optionMask | KeyCombo::controlMask;

}  // namespace

std::string PendingShortcut::alertTitle() const {
    const std::string keys = combo.displayText();
    return registrationStatus ? localizedFormat("%@ can't be used", keys) : localizedFormat("%@ is already in use", keys);
}

std::string PendingShortcut::alertMessage() const {
    const std::string keys = combo.displayText();
    // A refusal by the hot-key service leaves nothing to decide, so it is reported alone, even if
    // conflicts were found too.
    if (registrationStatus) {
        return localizedFormat("macOS didn't accept %@ as a global shortcut (error %lld). Another app may have reserved it. Choose a "
                               "different shortcut.",
                               keys, static_cast<long long>(*registrationStatus));
    }
    // Both conflicts can hold at once; the alert then shows two paragraphs with a blank line
    // between them.
    std::vector<std::string> paragraphs;
    if (conflicts.action) {
        const std::string other = title(*conflicts.action);
        // The arguments fill the placeholders in order. If B holds the keys and they were recorded
        // for A, the text asks whether to use them for A instead and says that B keeps its other
        // shortcuts.
        paragraphs.push_back(localizedFormat("“%@” uses %@. Use it for “%@” instead? “%@” keeps its other shortcuts.", other, keys,
                                             title(action), other));
    }
    if (conflicts.isSystemShortcut) {
        paragraphs.push_back(localizedFormat("macOS also uses %@ for one of its keyboard shortcuts (System Settings › Keyboard › Keyboard "
                                             "Shortcuts) and usually handles it before Sliverine.",
                                             keys));
    }
    std::string text;
    for (const auto& p : paragraphs) text += (text.empty() ? "" : "\n\n") + p;
    return text;
}

std::shared_ptr<ShortcutRecorder> ShortcutRecorder::make(AppSettings& settings, std::shared_ptr<SettingsServices> services) {
    return std::shared_ptr<ShortcutRecorder>(new ShortcutRecorder(settings, std::move(services)));
}

ShortcutRecorder::~ShortcutRecorder() {
    // The monitor's handler lets events pass once the recorder is gone; removing it also gives
    // the program its key presses back at once, and the hot keys return.
    if (recording_ || monitor_) stopRecording();
}

void ShortcutRecorder::suspendHotKeys(bool on) {
    if (auto hotKeys = services_->hotKeys()) hotKeys->setSuspended(on, HotKeySuspension::recording);
}

void ShortcutRecorder::setRecording(std::optional<Action> action) {
    // With nothing recording, a call with no action ends here and leaves monitor and suspension
    // untouched; that is why stop() also calls stopRecording().
    if (action == recording_) return;
    // Stored first, since recordingChanged() reads it to decide whether to start.
    recording_ = action;
    recordingChanged();
    changed();
}

// Leaves recording_ alone and can be called repeatedly: without a monitor it just ends the
// suspension.
void ShortcutRecorder::stopRecording() {
    if (monitor_) platform::LocalEventMonitor::remove(monitor_);
    monitor_.reset();
    suspendHotKeys(false);
}

void ShortcutRecorder::recordingChanged() {
    // Tearing down first means that switching from one command straight to another never leaves
    // two monitors installed.
    stopRecording();
    if (!recording_) return;
    suspendHotKeys(true);
    // The old notice goes when a recording starts, not when one ends. Otherwise the "already
    // assigned" notice from commitShortcut() would be wiped by the setRecording() call that
    // follows it.
    notice_.reset();
    // Taken once per recording; commitShortcut() compares against this copy.
    refreshSystemShortcuts();
    const Action action = *recording_;
    std::weak_ptr<ShortcutRecorder> weak = weak_from_this();
    // The closure carries its own copy of the action, so a press is committed to the command this
    // monitor was installed for.
    monitor_ = platform::LocalEventMonitor::add(platform::eventMaskBit(platform::EventType::keyDown),
                                                [weak, action](const platform::AppEvent& event) -> std::optional<platform::AppEvent> {
                                                    auto self = weak.lock();
                                                    if (!self) return event;
                                                    return self->handleRecordedKey(event, action);
                                                });
}

std::optional<platform::AppEvent> ShortcutRecorder::handleRecordedKey(const platform::AppEvent& event, Action action) {
    // Tested before the modifiers, so Escape cancels in any combination and can't itself be
    // recorded. Returning no event swallows the press.
    if (event.keyCode() == kEscape) {
        setRecording(std::nullopt);
        return std::nullopt;
    }
    // The mask drops other flag bits, such as Caps Lock, so they don't become part of the
    // combination.
    const auto combo = KeyCombo::fromEvent(event.keyCode(), event.modifierFlags() & kRecordedFlags);
    // A press that gives no combination is swallowed and the recording goes on.
    if (!combo) return std::nullopt;
    const bool functionKey = std::find(kFunctionKeys.begin(), kFunctionKeys.end(), event.keyCode()) != kFunctionKeys.end();
    // Shift with a letter beeps and keeps recording, as shift alone doesn't count; shift with F5
    // passes, because F5 is in the function key list.
    if ((combo->modifiers & kCommandOptionControl) == 0 && !functionKey) {
        platform::Application::shared().beep();
        return std::nullopt;
    }
    // Commit before ending the recording: setRecording() brings the hot keys back, and the
    // program's own registrations could then affect the test in commitShortcut().
    commitShortcut(*combo, action);
    setRecording(std::nullopt);
    return std::nullopt;
}

void ShortcutRecorder::commitShortcut(const KeyCombo& combo, Action action) {
    const ShortcutConflicts conflicts = settings_.conflicts(combo, action, systemShortcuts_);
    // The command already has this combination, so a notice is enough and no question is raised.
    if (conflicts.alreadyAssigned) {
        notice_ = localizedFormat("%@ is already assigned to “%@”.", combo.displayText(), title(action));
        changed();
        return;
    }
    // Ask the hot-key service whether the combination can be registered at all. The program's
    // own hot keys are suspended now, so a combination another command holds passes.
    platform::HotKeyRef ref;
    // Registers under the probe's own id and undoes it at once; only the status matters.
    const platform::OSStatus status = platform::registerEventHotKey(combo.keyCode, combo.modifiers, {kProbeSignature, 1},
                                                                    platform::applicationEventTarget(), 0, &ref);
    if (ref) platform::unregisterEventHotKey(ref);
    // Checked ahead of the conflicts: if the service refuses the keys, asking whether to reassign
    // them is pointless.
    if (status != platform::noErr) {
        pending_ = PendingShortcut{platform::Uuid::random(), combo, action, conflicts, status};
        changed();
        return;
    }
    if (!conflicts.action && !conflicts.isSystemShortcut) {
        // No conflict, so the binding is added without asking. Neither pending_ nor notice_
        // changes here, so there is no changed() call.
        settings_.addBinding(combo, action);
        return;
    }
    // The missing status tells the alert texts and buttons that this is a question, not a refusal.
    pending_ = PendingShortcut{platform::Uuid::random(), combo, action, conflicts, std::nullopt};
    changed();
}

std::vector<forms::AlertButton> ShortcutRecorder::alertActions() {
    if (!pending_) return {};
    if (pending_->registrationStatus) return {{localized("OK"), forms::ButtonRole::cancel, {}}};
    // The buttons work on a copy, so they still act on the right combination after clearPending()
    // has emptied pending_.
    const PendingShortcut p = *pending_;
    AppSettings* settings = &settings_;
    std::vector<forms::AlertButton> buttons;
    // With only a system conflict the binding is simply added. If another command holds the keys,
    // with or without a system conflict, the button calls assignBinding() instead.
    if (!p.conflicts.action) {
        buttons.push_back({localized("Use Anyway"), forms::ButtonRole::normal, [settings, p] { settings->addBinding(p.combo, p.action); }});
    } else {
        buttons.push_back({localizedFormat("Use for “%@”", title(p.action)), forms::ButtonRole::normal,
                           [settings, p] { settings->assignBinding(p.combo, p.action); }});
    }
    buttons.push_back({localized("Cancel"), forms::ButtonRole::cancel, {}});
    return buttons;
}

void ShortcutRecorder::restoreDefaults() {
    setRecording(std::nullopt);
    notice_.reset();
    // Needed even after setRecording(), which returns without notifying when nothing was
    // recording, and which notifies before the notice is cleared.
    changed();
    settings_.bindings = defaultBindings();
}

}  // namespace sliverine
