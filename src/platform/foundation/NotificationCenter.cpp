/*
 * Keeps a list of registrations behind a mutex and hands posted notifications to the matching
 * ones. Posting copies the matching entries under the lock, then queues one closure that calls
 * their handlers with the lock released, so a handler may itself post, register or remove. An
 * entry is shared by the list and by deliveries still in the queue, and its active flag lets a
 * removal reach those deliveries. Tokens refer to the shared state weakly, so one may outlive its
 * centre.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runtime/Runtime.hpp"

namespace platform {

namespace {
// The other fields are filled in before the entry joins the list and stay unchanged afterwards.
// The flag alone changes later, and a delivery reads it without the mutex, hence the atomic.
struct Entry {
    std::uint64_t id;
    const void* owner;
    std::optional<std::string> name;
    OpaqueRef sender;
    NotificationCenter::Handler handler;
    std::atomic<bool> active{true};

    // An unset name or a null sender places no limit on that part. Posting calls this with the
    // mutex held, so a sender's equals must not call back into the same centre.
    bool matches(const Notification& n) const {
        return (!name || *name == n.name) && (!sender || sameObject(sender, n.sender));
    }
};
}  // namespace

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;  // in registration order
    // Starts at 1 because a token uses id 0 to mean that it holds no registration.
    std::uint64_t nextId = 1;

    void removeIf(const std::function<bool(const Entry&)>& pred) {
        std::lock_guard lock(mutex);
        auto it = std::remove_if(entries.begin(), entries.end(), [&](const std::shared_ptr<Entry>& e) {
            if (!pred(*e)) return false;
            // Clearing the flag stops deliveries already queued, which hold the entry themselves
            // and would not notice that it left the list.
            e->active.store(false);
            return true;
        });
        entries.erase(it, entries.end());
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter;  // lives as long as the process
    return *center;
}

NotificationCenter& NotificationCenter::workspaceCenter() {
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // The old registration must end first: once id_ is overwritten, nothing could remove it
        // any more.
        remove();
        center_ = std::move(other.center_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void NotificationCenter::Observation::remove() {
    if (id_ == 0) return;
    if (auto center = center_.lock()) {
        const std::uint64_t id = id_;
        center->removeIf([id](const Entry& e) { return e.id == id; });
    }
    // Forgetting the id turns a second call into a no-op, which matters because the destructor
    // calls this again after an explicit removal.
    id_ = 0;
    center_.reset();
}

bool NotificationCenter::Observation::isActive() const {
    if (id_ == 0) return false;
    auto center = center_.lock();
    if (!center) return false;
    std::lock_guard lock(center->mutex);
    return std::any_of(center->entries.begin(), center->entries.end(), [&](const auto& e) { return e->id == id_; });
}

std::uint64_t NotificationCenter::add(const void* owner, std::optional<std::string> name, OpaqueRef sender, Handler handler) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t id = state_->nextId++;
    auto e = std::make_shared<Entry>();
    e->id = id;
    e->owner = owner;
    e->name = std::move(name);
    e->sender = std::move(sender);
    e->handler = std::move(handler);
    state_->entries.push_back(std::move(e));
    return id;
}

NotificationCenter::Observation NotificationCenter::addObserver(std::optional<std::string> name, OpaqueRef sender, Handler handler) {
    return Observation(state_, add(nullptr, std::move(name), std::move(sender), std::move(handler)));
}

void NotificationCenter::addObserver(const void* owner, std::optional<std::string> name, OpaqueRef sender, Handler handler) {
    add(owner, std::move(name), std::move(sender), std::move(handler));
}

void NotificationCenter::removeObserver(const void* owner) {
    // Registrations held by a token store a null owner, so a null here would match and remove them
    // all.
    if (!owner) return;
    state_->removeIf([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::post(Notification notification) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& e : state_->entries)
            if (e->matches(notification)) targets.push_back(e);
    }
    if (targets.empty()) return;
    // The notification is moved only after matching has read its name and sender. All handlers of
    // this post then share the one constant object.
    auto n = std::make_shared<const Notification>(std::move(notification));
    mainQueue()->async([targets = std::move(targets), n] {
        // The flag is read just before each call, so a handler can still cancel an observer that
        // comes later in the same delivery. Removal does not wait for a handler that is already
        // running.
        for (const auto& e : targets)
            if (e->active.load()) e->handler(*n);
    });
}

void NotificationCenter::post(std::string name, OpaqueRef sender, ValueDictionary userInfo) {
    post(Notification{std::move(name), std::move(sender), std::move(userInfo)});
}

}  // namespace platform
