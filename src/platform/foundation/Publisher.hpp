#pragma once
// Publish/subscribe for observable settings and other change streams.
//
// A `Publisher<T>` describes a stream of values; `sink` subscribes a handler and returns a
// `Subscription` that ends delivery when cancelled or destroyed. Operators make new publishers
// from old ones, with state of their own for every subscription:
//   dropFirst(n)          skips the first n values
//   removeDuplicates()    skips a value equal to the one passed on before it
//   debounce(s, queue)    passes on the latest value once none has come for s seconds, on queue
//   receiveOn(queue)      passes every value on asynchronously on queue
// Sources: `PassthroughSubject<T>` (values as sent), `CurrentValueSubject<T>` (also hands a new
// subscriber the current value), and `Published<T>`, a property of an `ObservableObject`: every
// assignment first emits the object's will-change stream, then the property's own stream, and
// only then stores the value, so a handler that runs at once still reads the old value.
//
// Handlers run without any lock held. Sending may happen on any thread; a handler runs on the
// sending thread unless debounce or receiveOn moves it to a queue.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/runtime/Runtime.hpp"

namespace platform {

/// Ends delivery when cancelled or destroyed. Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

/// The value of a stream that only says "something happened".
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <class T>
class Publisher {
public:
    using Handler = std::function<void(const T&)>;
    using SubscribeFunction = std::function<Subscription(Handler)>;

    explicit Publisher(SubscribeFunction subscribe) : subscribe_(std::move(subscribe)) {}

    [[nodiscard]] Subscription sink(Handler handler) const { return subscribe_(std::move(handler)); }

    Publisher dropFirst(std::size_t count = 1) const {
        auto upstream = subscribe_;
        return Publisher([upstream, count](Handler downstream) {
            struct State {
                std::mutex mutex;
                std::size_t remaining;
            };
            auto state = std::make_shared<State>();
            state->remaining = count;
            return upstream([state, downstream = std::move(downstream)](const T& v) {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->remaining > 0) {
                        --state->remaining;
                        return;
                    }
                }
                downstream(v);
            });
        });
    }

    Publisher removeDuplicates() const {
        auto upstream = subscribe_;
        return Publisher([upstream](Handler downstream) {
            struct State {
                std::mutex mutex;
                std::optional<T> last;
            };
            auto state = std::make_shared<State>();
            return upstream([state, downstream = std::move(downstream)](const T& v) {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->last && *state->last == v) return;
                    state->last = v;
                }
                downstream(v);
            });
        });
    }

    Publisher debounce(double seconds, QueueRef queue) const {
        auto upstream = subscribe_;
        return Publisher([upstream, seconds, queue](Handler downstream) {
            struct State {
                std::mutex mutex;
                bool cancelled = false;
                std::optional<T> latest;
                WorkItemRef pending;
                Handler downstream;
            };
            auto state = std::make_shared<State>();
            state->downstream = std::move(downstream);
            std::weak_ptr<State> weak = state;
            auto up = std::make_shared<Subscription>(upstream([weak, seconds, queue](const T& v) {
                auto s = weak.lock();
                if (!s) return;
                std::lock_guard lock(s->mutex);
                if (s->cancelled) return;
                s->latest = v;
                if (s->pending) s->pending->cancel();
                s->pending = queue->asyncAfter(seconds, [weak] {
                    auto s = weak.lock();
                    if (!s) return;
                    std::optional<T> value;
                    {
                        std::lock_guard lock(s->mutex);
                        if (s->cancelled) return;
                        value = std::exchange(s->latest, std::nullopt);
                        s->pending.reset();
                    }
                    if (value) s->downstream(*value);
                });
            }));
            return Subscription([state, up] {
                up->cancel();
                std::lock_guard lock(state->mutex);
                state->cancelled = true;
                if (state->pending) state->pending->cancel();
            });
        });
    }

    Publisher receiveOn(QueueRef queue) const {
        auto upstream = subscribe_;
        return Publisher([upstream, queue](Handler downstream) {
            struct State {
                std::mutex mutex;
                bool cancelled = false;
                Handler downstream;
            };
            auto state = std::make_shared<State>();
            state->downstream = std::move(downstream);
            std::weak_ptr<State> weak = state;
            auto up = std::make_shared<Subscription>(upstream([weak, queue](const T& v) {
                queue->async([weak, v] {
                    auto s = weak.lock();
                    if (!s) return;
                    {
                        std::lock_guard lock(s->mutex);
                        if (s->cancelled) return;
                    }
                    s->downstream(v);
                });
            }));
            return Subscription([state, up] {
                up->cancel();
                std::lock_guard lock(state->mutex);
                state->cancelled = true;
            });
        });
    }

private:
    SubscribeFunction subscribe_;
};

namespace detail {

/// The subscribers of one source, in subscription order.
template <class T>
class SubscriberList : public std::enable_shared_from_this<SubscriberList<T>> {
public:
    using Handler = std::function<void(const T&)>;

    Subscription add(Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->handler = std::move(handler);
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        }
        std::weak_ptr<SubscriberList> weakList = this->shared_from_this();
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([weakList, weakEntry] {
            auto list = weakList.lock();
            auto e = weakEntry.lock();
            if (!list || !e) return;
            std::lock_guard lock(list->mutex_);
            e->active = false;
            std::erase(list->entries_, e);
        });
    }

    void send(const T& value) {
        std::vector<std::shared_ptr<Entry>> targets;
        {
            std::lock_guard lock(mutex_);
            targets = entries_;
        }
        for (const auto& e : targets) {
            {
                std::lock_guard lock(mutex_);
                if (!e->active) continue;  // cancelled by an earlier handler
            }
            e->handler(value);
        }
    }

private:
    struct Entry {
        Handler handler;
        bool active = true;
    };
    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace detail

template <class T>
class PassthroughSubject {
public:
    void send(const T& value) { list_->send(value); }
    Publisher<T> publisher() const {
        auto list = list_;
        return Publisher<T>([list](typename Publisher<T>::Handler h) { return list->add(std::move(h)); });
    }

private:
    std::shared_ptr<detail::SubscriberList<T>> list_ = std::make_shared<detail::SubscriberList<T>>();
};

/// Holds a value; a new subscriber receives it at once, then every value sent.
template <class T>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }
    /// Stores the value, then sends it.
    void send(T value) {
        {
            std::lock_guard lock(state_->mutex);
            state_->value = value;
        }
        state_->list->send(value);
    }
    Publisher<T> publisher() const {
        auto state = state_;
        return Publisher<T>([state](typename Publisher<T>::Handler h) {
            T current = [&] {
                std::lock_guard lock(state->mutex);
                return state->value;
            }();
            h(current);
            return state->list->add(std::move(h));
        });
    }

private:
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        std::mutex mutex;
        T value;
        std::shared_ptr<detail::SubscriberList<T>> list = std::make_shared<detail::SubscriberList<T>>();
    };
    std::shared_ptr<State> state_;
};

/// An object whose properties announce their changes on one object-wide stream.
class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    /// One event before every assignment of any published property.
    Publisher<Unit> objectWillChange() const { return willChange_.publisher(); }
    void sendObjectWillChange() { willChange_.send(Unit{}); }

private:
    PassthroughSubject<Unit> willChange_;
};

/// A property of an observable object with a stream of its own. Its publisher hands a new
/// subscriber the current value, then every assigned value before it is stored. Read, assign
/// and subscribe on one queue (the main queue), like the object that owns it.
template <class T>
class Published {
public:
    Published(ObservableObject& owner, T initial) : owner_(owner), state_(std::make_shared<State>(std::move(initial))) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return state_->value; }
    operator const T&() const { return state_->value; }

    /// Emits the owner's will-change stream, then this property's stream, then stores.
    void set(T value) {
        owner_.sendObjectWillChange();
        state_->list->send(value);
        state_->value = std::move(value);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    Publisher<T> publisher() const {
        auto state = state_;
        return Publisher<T>([state](typename Publisher<T>::Handler h) {
            h(state->value);
            return state->list->add(std::move(h));
        });
    }

private:
    // Shared with the publishers, which may outlive the property.
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        T value;
        std::shared_ptr<detail::SubscriberList<T>> list = std::make_shared<detail::SubscriberList<T>>();
    };
    ObservableObject& owner_;
    std::shared_ptr<State> state_;
};

}  // namespace platform
