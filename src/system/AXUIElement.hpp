#pragma once
// Typed reads of Accessibility attributes with one rule for errors: the plain readers turn every
// error into an absent value; `buttonState` keeps "this element has no such value" (a definite
// no) apart from a failure (undetermined).
//
// Every function messages the application behind the element and blocks until it answers or the
// messaging timeout passes. They hold no state and may run on any queue, never with a lock held.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/AXElement.hpp"
#include "platform/ax/AXError.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/geometry/Geometry.hpp"

namespace sliverine::AXUIElement {

/// The type of an attribute value, as the platform's type ids tell them apart.
enum class TypeID {
    boolean,
    number,
    text,
    data,
    date,
    array,
    dictionary,
    url,
    /// An Accessibility element.
    uiElement,
    /// An Accessibility value: a point, a size or a rectangle.
    axValue,
    /// Any other object.
    object,
};

TypeID typeID(const platform::Value& value);

/// The error codes that mean "the element has no such value" rather than a failure.
bool isNoValueError(platform::AXError error);

/// The attribute as text; absent on any error, without a value, or for a value of another type.
std::optional<std::string> copyString(const platform::AXElement& element, std::string_view attribute);
/// The attribute as a Boolean; absent on any error, without a value, or for another type.
std::optional<bool> copyBool(const platform::AXElement& element, std::string_view attribute);
/// The attribute when its type is `expected`; absent on any error, without a value, or for another type.
std::optional<platform::Value> copyTyped(const platform::AXElement& element, std::string_view attribute, TypeID expected);
/// `copyTyped` with the element type.
std::optional<platform::AXElement> copyElement(const platform::AXElement& element, std::string_view attribute);
/// `copyTyped` with the Accessibility value type (points and sizes).
std::optional<platform::Value> copyValue(const platform::AXElement& element, std::string_view attribute);
/// The attribute as a list of elements; empty on any error, for a value that is no array, or for
/// an array that holds anything but elements.
std::vector<platform::AXElement> copyElements(const platform::AXElement& element, std::string_view attribute);

/// The element's frame from "AXPosition" (a point) and "AXSize" (a size), in the global
/// top-left-origin space; absent unless both are read and unpacked.
std::optional<platform::Rect> frame(const platform::AXElement& element);

/// Tri-state test of a title-bar button named by `attribute`: true when the button exists, is
/// enabled and has the expected subrole (or none); false when it is missing or disabled or has
/// another subrole; absent when the application could not tell.
std::optional<bool> buttonState(const platform::AXElement& element, std::string_view attribute,
                                std::string_view expectedSubrole);

}  // namespace sliverine::AXUIElement
