#pragma once
// Records a key combination for a command: while it records, the program's global hot keys are
// suspended and a local key monitor takes every key press of the program. A press with command,
// option or control (or a function key) is checked against the other commands, the system's own
// shortcuts and the hot-key service, then added, or held for the person to decide in an alert.
// Main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/forms/Node.hpp"
#include "platform/foundation/Uuid.hpp"
#include "platform/input/LocalEventMonitor.hpp"
#include "settings/AppSettings.hpp"
#include "settings_ui/SettingsServices.hpp"

namespace sliverine {

/// A recorded combination waiting for the person's answer.
struct PendingShortcut {
    platform::Uuid id;
    KeyCombo combo;
    Action action = Action::focusLeft;
    ShortcutConflicts conflicts;
    /// The status the hot-key service refused the combination with; none when it accepted it.
    std::optional<std::int32_t> registrationStatus;

    std::string alertTitle() const;
    std::string alertMessage() const;
};

class ShortcutRecorder : public std::enable_shared_from_this<ShortcutRecorder> {
public:
    /// The signature and id of the registration test.
    static constexpr std::uint32_t kProbeSignature = platform::fourCharCode("SLVP");

    static std::shared_ptr<ShortcutRecorder> make(AppSettings& settings, std::shared_ptr<SettingsServices> services);
    /// Stops a recording that still runs: the monitor goes and the hot keys come back.
    ~ShortcutRecorder();
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    const std::optional<Action>& recording() const { return recording_; }
    /// Starts recording for a command (another command's recording stops first), or stops.
    void setRecording(std::optional<Action> action);
    /// Ends any recording: monitor removed, nothing recording, the suspension ended.
    void stop() { setRecording(std::nullopt); stopRecording(); }

    /// The key monitor's handler: swallows every press while the recorder lives.
    std::optional<platform::AppEvent> handleRecordedKey(const platform::AppEvent& event, Action action);
    void commitShortcut(const KeyCombo& combo, Action action);

    /// The alert's buttons for the pending combination.
    std::vector<platform::forms::AlertButton> alertActions();
    void clearPending() {
        pending_.reset();
        changed();
    }
    /// Ends a recording, forgets the notice and puts back the default bindings.
    void restoreDefaults();
    void refreshSystemShortcuts() { systemShortcuts_ = KeyCombo::systemHotKeys(); }

    const std::optional<PendingShortcut>& pending() const { return pending_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::unordered_set<KeyCombo>& systemShortcuts() const { return systemShortcuts_; }
    const platform::LocalEventMonitorRef& monitor() const { return monitor_; }

    /// After every change of the recording, the pending combination or the notice (the view
    /// redraws).
    std::function<void()> onChange;

private:
    ShortcutRecorder(AppSettings& settings, std::shared_ptr<SettingsServices> services)
        : settings_(settings), services_(std::move(services)) {}
    void recordingChanged();
    void stopRecording();
    void suspendHotKeys(bool on);
    void changed() {
        if (onChange) onChange();
    }

    AppSettings& settings_;
    std::shared_ptr<SettingsServices> services_;
    std::optional<Action> recording_;
    platform::LocalEventMonitorRef monitor_;
    std::optional<PendingShortcut> pending_;
    std::optional<std::string> notice_;
    std::unordered_set<KeyCombo> systemShortcuts_;
};

}  // namespace sliverine
