#pragma once
// Accessibility elements: the system-wide element, application elements and the elements an
// application hands out (windows, buttons). Elements are values: copies refer to the same
// element, equal elements stand for the same user-interface object, and an element can travel
// inside a property-list value (the "AXWindows" array, "AXParent").
//
// Every call messages the application behind the element and blocks the calling thread until
// it answers or the messaging timeout passes (then it fails with `cannotComplete`). Elements are
// usable from any thread; never call them with a lock held.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AXError.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace platform {

namespace detail {
class AXElementRef;
}

class AXElement {
public:
    /// The null element: every call on it fails with `illegalArgument`.
    AXElement() = default;
    /// The element standing for the whole system; its messaging timeout is the default of
    /// every element that has none of its own.
    static AXElement systemWide();
    /// The element of an application's process.
    static AXElement application(std::int32_t pid);
    /// The element a value carries, or nullopt when it carries none.
    static std::optional<AXElement> fromValue(const Value& value);
    /// The element as a property-list value (an object reference).
    Value toValue() const;

    bool isNull() const { return !ref_; }

    /// Reads an attribute. On success `value` holds the value, or nothing when the attribute
    /// succeeded without a value. On an error `value` is cleared.
    AXError copyAttributeValue(std::string_view attribute, std::optional<Value>& value) const;
    AXError copyAttributeNames(std::vector<std::string>& names) const;
    AXError setAttributeValue(std::string_view attribute, const Value& value) const;
    AXError isAttributeSettable(std::string_view attribute, bool& settable) const;
    AXError performAction(std::string_view action) const;
    /// How long calls on this element wait for the application, in seconds; 0 goes back to the
    /// default. On the system-wide element it sets the default for every element.
    AXError setMessagingTimeout(double seconds) const;
    AXError processIdentifier(std::int32_t& pid) const;

    friend bool operator==(const AXElement& a, const AXElement& b);
    std::size_t hash() const;
    /// For logs, e.g. "window 123 of 501".
    std::string description() const;

    explicit AXElement(std::shared_ptr<const detail::AXElementRef> ref) : ref_(std::move(ref)) {}
    const std::shared_ptr<const detail::AXElementRef>& ref() const { return ref_; }

private:
    std::shared_ptr<const detail::AXElementRef> ref_;
};

/// Whether this process may use the Accessibility interface.
bool axIsProcessTrusted();
/// The option key that asks the system to prompt for the permission when it is missing.
inline constexpr std::string_view kAXTrustedCheckOptionPrompt = "AXTrustedCheckOptionPrompt";
/// Whether the process is trusted; with the prompt option set to true and no trust yet, the
/// system shows its permission prompt (it does not wait for the answer).
bool axIsProcessTrustedWithOptions(const ValueDictionary& options);

/// The private lookup from a window element to its window-server number. It is not part of the
/// public interface: resolve it by name once; it may be missing (null).
using AXWindowNumberFunction = AXError (*)(const AXElement& element, std::uint32_t* number);
AXWindowNumberFunction axResolveWindowNumberFunction();

}  // namespace platform

template <>
struct std::hash<platform::AXElement> {
    std::size_t operator()(const platform::AXElement& e) const noexcept { return e.hash(); }
};
