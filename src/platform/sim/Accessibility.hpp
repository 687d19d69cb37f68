#pragma once
// The desktop's side of the Accessibility interface: what each element answers, what writes do
// to the windows, observers and their registrations, the trust state and the private
// element-to-number lookup. `platform/ax` forwards to these; the current world answers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AXError.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/sim/Desktop.hpp"

namespace platform::sim {

/// One call on an element: the element, the desktop it came from and its own timeout (0: the
/// default).
struct AXCall {
    ElementId element;
    std::uint64_t desktop = 0;
    double timeout = 0;
};

class Accessibility {
public:
    static AXError copy(const AXCall& call, std::string_view attribute, std::optional<Value>& value);
    static AXError names(const AXCall& call, std::vector<std::string>& names);
    static AXError set(const AXCall& call, std::string_view attribute, const Value& value);
    static AXError settable(const AXCall& call, std::string_view attribute, bool& settable);
    static AXError perform(const AXCall& call, std::string_view action);
    /// Sets the default messaging timeout (0: back to the system's default).
    static AXError setDefaultTimeout(double seconds);
    static AXError pid(const AXCall& call, std::int32_t& pid);

    static bool trusted();
    /// The trust check with the prompt option: counts a prompt when not trusted.
    static bool trustedWithPrompt(bool prompt);
    static bool windowNumberLookupAvailable();
    static AXError windowNumber(const AXCall& call, std::uint32_t& number);

    using Deliver = std::function<void(const ElementId& element, const std::string& name, const std::shared_ptr<void>& context)>;
    /// Creates an observer of a process; `serial` and `desktop` identify it afterwards.
    static AXError createObserver(std::int32_t pid, Deliver deliver, std::uint64_t& serial, std::uint64_t& desktop);
    /// Ends an observer and all of its registrations.
    static void releaseObserver(std::uint64_t desktop, std::uint64_t serial);
    static void setObserverSource(std::uint64_t desktop, std::uint64_t serial, bool added);
    static AXError addNotification(std::uint64_t observerDesktop, std::uint64_t serial, const AXCall& call,
                                   std::string_view name, std::weak_ptr<void> context);
    static AXError removeNotification(std::uint64_t observerDesktop, std::uint64_t serial, const AXCall& call,
                                      std::string_view name);
};

}  // namespace platform::sim
