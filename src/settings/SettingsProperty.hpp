#pragma once
// One observable setting: a published value of the settings object that writes itself back to
// the defaults database on every assignment.

#include <functional>
#include <utility>

#include "platform/foundation/Publisher.hpp"

namespace sliverine {

class AppSettings;

template <class T>
class SettingsProperty {
public:
    using Writer = std::function<void(const T&)>;

    SettingsProperty(platform::ObservableObject& owner, T initial, Writer write)
        : published_(owner, std::move(initial)), write_(std::move(write)) {}
    SettingsProperty(const SettingsProperty&) = delete;
    SettingsProperty& operator=(const SettingsProperty&) = delete;

    const T& get() const { return published_.get(); }
    operator const T&() const { return published_.get(); }

    /// Emits the object-wide will-change stream, then this property's stream, stores the value
    /// and writes its key, in this order. Equal values are published and written too; nothing
    /// is checked or clamped.
    void set(T value) {
        published_.set(std::move(value));
        if (write_) write_(published_.get());
    }
    SettingsProperty& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    /// The current value to a new subscriber, then every assigned value before it is stored.
    platform::Publisher<T> publisher() const { return published_.publisher(); }

private:
    friend class AppSettings;
    /// The value found at load, or found again once another process changed it: published when
    /// it differs from the current one, never written.
    void loaded(T value) {
        if (!(published_.get() == value)) published_.set(std::move(value));
    }

    platform::Published<T> published_;
    Writer write_;
};

}  // namespace sliverine
