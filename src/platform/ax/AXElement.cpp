/*
 * Turns calls on an element handle into requests to the simulated accessibility service.
 * Attribute, action and process calls bundle the element's identity, the desktop token it was made
 * under and its own timeout into one call record, and the service's error code comes back
 * unchanged. A null handle is answered here with illegalArgument before the service is reached.
 * Calls with an output parameter reset it first, so no stale result survives a failure.
 */
#include "platform/ax/AXElement.hpp"

#include <cmath>
#include <string>

#include "platform/ax/AXElementRef.hpp"
#include "platform/sim/Accessibility.hpp"
#include "platform/sim/World.hpp"

namespace platform {

namespace detail {

// The timeout takes no part in equality, so two references to one element with different timeouts
// still compare equal. The cast gives null for another kind of object, which makes the answer
// false.
bool AXElementRef::equals(const OpaqueObject& other) const {
    const auto* o = dynamic_cast<const AXElementRef*>(&other);
    return o && o->id == id && o->desktop == desktop;
}

// Mixes the same two fields that equals compares, so equal references hash alike. The
// multiplication spreads small tokens over the high bits before the xor and may wrap; token 0
// leaves the id's hash as it is.
std::size_t AXElementRef::hash() const { return id.hash() ^ (static_cast<std::size_t>(desktop) * 0x9e3779b97f4a7c15ull); }

Value elementValue(const sim::ElementId& id, std::uint64_t desktop) {
    return Value(OpaqueRef(std::make_shared<const AXElementRef>(id, desktop)));
}

}  // namespace detail

namespace {

// Token 0 stands in when there is no current world, so elements can still be built then.
std::uint64_t currentDesktop() {
    sim::World* world = sim::World::current();
    return world ? world->desktop().token() : 0;
}

AXElement make(const sim::ElementId& id) {
    return AXElement(std::make_shared<const detail::AXElementRef>(id, currentDesktop()));
}

// Reads the timeout once per call, so a later change affects only later calls. Relaxed order is
// enough because the number publishes no other data.
sim::AXCall callOf(const detail::AXElementRef& ref) {
    return sim::AXCall{ref.id, ref.desktop, ref.timeout.load(std::memory_order_relaxed)};
}

}  // namespace

AXElement AXElement::systemWide() { return make(sim::ElementId{}); }

// Only builds the identity; nothing here checks that a process with this pid exists.
AXElement AXElement::application(std::int32_t pid) {
    sim::ElementId id;
    id.kind = sim::ElementKind::application;
    id.pid = pid;
    return make(id);
}

std::optional<AXElement> AXElement::fromValue(const Value& value) {
    auto ref = value.objectAs<detail::AXElementRef>();
    if (!ref) return std::nullopt;
    return AXElement(std::move(ref));
}

Value AXElement::toValue() const { return Value(OpaqueRef(ref_)); }

AXError AXElement::copyAttributeValue(std::string_view attribute, std::optional<Value>& value) const {
    value.reset();
    if (!ref_) return AXError::illegalArgument;
    return sim::Accessibility::copy(callOf(*ref_), attribute, value);
}

AXError AXElement::copyAttributeNames(std::vector<std::string>& names) const {
    names.clear();
    if (!ref_) return AXError::illegalArgument;
    return sim::Accessibility::names(callOf(*ref_), names);
}

AXError AXElement::setAttributeValue(std::string_view attribute, const Value& value) const {
    if (!ref_) return AXError::illegalArgument;
    return sim::Accessibility::set(callOf(*ref_), attribute, value);
}

AXError AXElement::isAttributeSettable(std::string_view attribute, bool& settable) const {
    settable = false;
    if (!ref_) return AXError::illegalArgument;
    return sim::Accessibility::settable(callOf(*ref_), attribute, settable);
}

AXError AXElement::performAction(std::string_view action) const {
    if (!ref_) return AXError::illegalArgument;
    return sim::Accessibility::perform(callOf(*ref_), action);
}

AXError AXElement::setMessagingTimeout(double seconds) const {
    // Written as a negated comparison so that NaN is refused too, since NaN >= 0 is false;
    // isfinite then refuses infinity.
    if (!ref_ || !(seconds >= 0) || !std::isfinite(seconds)) return AXError::illegalArgument;
    if (ref_->id.kind == sim::ElementKind::systemWide) return sim::Accessibility::setDefaultTimeout(seconds);
    // The reference is const but this field is mutable, so the new timeout is seen by every copy
    // of the element that shares the reference.
    ref_->timeout.store(seconds, std::memory_order_relaxed);
    return AXError::success;
}

AXError AXElement::processIdentifier(std::int32_t& pid) const {
    pid = 0;
    if (!ref_) return AXError::illegalArgument;
    return sim::Accessibility::pid(callOf(*ref_), pid);
}

bool operator==(const AXElement& a, const AXElement& b) {
    // Two null elements are equal, a null and a real one are not; past this line both pointers can
    // be followed.
    if (!a.ref_ || !b.ref_) return !a.ref_ && !b.ref_;
    return a.ref_->equals(*b.ref_);
}

std::size_t AXElement::hash() const { return ref_ ? ref_->hash() : 0; }

std::string AXElement::description() const {
    if (!ref_) return "null element";
    const auto& id = ref_->id;
    switch (id.kind) {
        case sim::ElementKind::systemWide:
            return "system-wide element";
        case sim::ElementKind::application:
            return "application " + std::to_string(id.pid);
        case sim::ElementKind::window:
            return "window " + std::to_string(id.window) + " of " + std::to_string(id.pid);
        case sim::ElementKind::button:
            return "button of window " + std::to_string(id.window) + " of " + std::to_string(id.pid);
    }
    return "element";
}

bool axIsProcessTrusted() { return sim::Accessibility::trusted(); }

bool axIsProcessTrustedWithOptions(const ValueDictionary& options) {
    bool prompt = false;
    // A missing option, or one that yields no boolean, counts as no prompt.
    if (auto it = options.find(kAXTrustedCheckOptionPrompt); it != options.end()) prompt = it->second.boolValue().value_or(false);
    return sim::Accessibility::trustedWithPrompt(prompt);
}

namespace {
AXError windowNumberOf(const AXElement& element, std::uint32_t* number) {
    if (!number) return AXError::illegalArgument;
    *number = 0;
    if (!element.ref()) return AXError::illegalArgument;
    return sim::Accessibility::windowNumber(callOf(*element.ref()), *number);
}
}  // namespace

AXWindowNumberFunction axResolveWindowNumberFunction() {
    return sim::Accessibility::windowNumberLookupAvailable() ? &windowNumberOf : nullptr;
}

}  // namespace platform
