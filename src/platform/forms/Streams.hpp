#pragma once
// Streams that a view's `onReceive` hook listens to while the view is shown: a notification of a
// notification centre, or any publisher (observable settings, timers).

#include <memory>
#include <string>

#include "platform/forms/Node.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Publisher.hpp"

namespace platform::forms {

/// The notifications of one name posted in a centre (delivered on the main queue).
inline Subscribe notification(std::string name, NotificationCenter& center = NotificationCenter::defaultCenter()) {
    return [name = std::move(name), &center](std::function<void()> f) -> std::shared_ptr<void> {
        return std::make_shared<NotificationCenter::Observation>(
            center.addObserver(name, nullptr, [f = std::move(f)](const Notification&) { f(); }));
    };
}

/// Every value of a publisher. A publisher that hands a subscriber its current value at once
/// (a published property) runs the hook once when the view appears.
template <class T>
Subscribe publisher(Publisher<T> source) {
    return [source = std::move(source)](std::function<void()> f) -> std::shared_ptr<void> {
        return std::make_shared<Subscription>(source.sink([f = std::move(f)](const T&) { f(); }));
    };
}

}  // namespace platform::forms
