#pragma once
// Notification centres: the program's default centre and the workspace centre (applications
// launching, activating, hiding, quitting; Space changes).
//
// A notification has a name, an optional sender and a user-info dictionary. Observers register
// for one name (or every name) and optionally one sender. Posting is allowed from any thread;
// delivery always happens on the main queue, in posting order, to the observers registered when
// the notification was posted, in registration order. An observer removed before delivery
// receives nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/PropertyList.hpp"

namespace platform {

struct Notification {
    std::string name;
    /// The object the notification is about (an application, a screen, a menu); may be null.
    OpaqueRef sender;
    ValueDictionary userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    static NotificationCenter& workspaceCenter();

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    struct State;

    /// A registration; removing it (or destroying the token) ends delivery to it.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        ~Observation() { remove(); }
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;

        void remove();
        bool isActive() const;

    private:
        friend class NotificationCenter;
        Observation(std::weak_ptr<State> center, std::uint64_t id) : center_(std::move(center)), id_(id) {}
        std::weak_ptr<State> center_;
        std::uint64_t id_ = 0;
    };

    /// Observes notifications named `name` (every name when nullopt) from `sender` (any sender
    /// when null) until the returned token is removed or destroyed.
    [[nodiscard]] Observation addObserver(std::optional<std::string> name, OpaqueRef sender, Handler handler);
    /// Observes on behalf of `owner` until `removeObserver(owner)`; the handler should hold
    /// its owner weakly.
    void addObserver(const void* owner, std::optional<std::string> name, OpaqueRef sender, Handler handler);
    /// Removes every registration made on behalf of `owner`.
    void removeObserver(const void* owner);

    void post(Notification notification);
    void post(std::string name, OpaqueRef sender = nullptr, ValueDictionary userInfo = {});

private:
    std::uint64_t add(const void* owner, std::optional<std::string> name, OpaqueRef sender, Handler handler);
    std::shared_ptr<State> state_;
};

}  // namespace platform
