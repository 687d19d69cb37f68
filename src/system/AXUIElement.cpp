/*
 * Reads Accessibility attributes and checks their type before handing them on. The plain readers
 * go through `read`, which folds every error into an absent value, and then narrow the result by
 * kind or by a cast to an element. `buttonState` asks for the button and its enabled state
 * directly, because it needs the error code to tell a definite no from an undetermined answer.
 * Each function returns at the first answer that settles the result, which spares further messages
 * to the application.
 */
#include "system/AXUIElement.hpp"

namespace sliverine::AXUIElement {

using platform::AXElement;
using platform::AXError;
using platform::Value;

TypeID typeID(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::boolean:
            return TypeID::boolean;
        // Integers and reals share one type, so a value that `copyTyped` returns for `number` may
        // be either.
        case Value::Kind::integer:
        case Value::Kind::real:
            return TypeID::number;
        case Value::Kind::text:
            return TypeID::text;
        case Value::Kind::data:
            return TypeID::data;
        case Value::Kind::date:
            return TypeID::date;
        case Value::Kind::array:
            return TypeID::array;
        case Value::Kind::dictionary:
            return TypeID::dictionary;
        case Value::Kind::point:
        case Value::Kind::size:
        case Value::Kind::rect:
            return TypeID::axValue;
        case Value::Kind::url:
            return TypeID::url;
        case Value::Kind::object:
            // Elements arrive as plain objects; only the attempted conversion tells them from
            // other objects.
            return AXElement::fromValue(value) ? TypeID::uiElement : TypeID::object;
    }
    return TypeID::object;
}

bool isNoValueError(AXError error) { return error == AXError::noValue || error == AXError::attributeUnsupported; }

namespace {

// The attribute's value; absent on any error and on success without a value.
std::optional<Value> read(const AXElement& element, std::string_view attribute) {
    std::optional<Value> value;
    if (element.copyAttributeValue(attribute, value) != AXError::success) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> copyString(const AXElement& element, std::string_view attribute) {
    auto value = read(element, attribute);
    if (!value || !value->text()) return std::nullopt;
    return *value->text();
}

std::optional<bool> copyBool(const AXElement& element, std::string_view attribute) {
    auto value = read(element, attribute);
    if (!value) return std::nullopt;
    return value->boolValue();
}

std::optional<Value> copyTyped(const AXElement& element, std::string_view attribute, TypeID expected) {
    auto value = read(element, attribute);
    if (!value || typeID(*value) != expected) return std::nullopt;
    return value;
}

std::optional<AXElement> copyElement(const AXElement& element, std::string_view attribute) {
    auto value = copyTyped(element, attribute, TypeID::uiElement);
    if (!value) return std::nullopt;
    return AXElement::fromValue(*value);
}

std::optional<Value> copyValue(const AXElement& element, std::string_view attribute) {
    // Points, sizes and rectangles all pass this check, so callers still have to unpack the shape
    // they need, as `frame` does.
    return copyTyped(element, attribute, TypeID::axValue);
}

std::vector<AXElement> copyElements(const AXElement& element, std::string_view attribute) {
    auto value = read(element, attribute);
    if (!value || !value->array()) return {};
    std::vector<AXElement> out;
    out.reserve(value->array()->size());
    for (const Value& item : *value->array()) {
        auto e = AXElement::fromValue(item);
        // One foreign item makes the whole answer unusable, as a typed cast of the array would.
        if (!e) return {};
        out.push_back(std::move(*e));
    }
    return out;
}

std::optional<platform::Rect> frame(const AXElement& element) {
    // Position and size are two separate reads: a window that moves or resizes in between can
    // yield a frame that mixes two moments.
    auto position = copyValue(element, "AXPosition");
    if (!position) return std::nullopt;
    auto origin = position->point();
    if (!origin) return std::nullopt;
    auto sizeValue = copyValue(element, "AXSize");
    if (!sizeValue) return std::nullopt;
    auto size = sizeValue->size();
    if (!size) return std::nullopt;
    return platform::Rect(*origin, *size);
}

std::optional<bool> buttonState(const AXElement& element, std::string_view attribute, std::string_view expectedSubrole) {
    std::optional<Value> value;
    const AXError error = element.copyAttributeValue(attribute, value);
    if (error != AXError::success) {
        // A missing button is a definite no, while a failure such as a timeout leaves the answer
        // open.
        if (isNoValueError(error)) return false;
        return std::nullopt;
    }
    if (!value) return false;
    auto button = AXElement::fromValue(*value);
    if (!button) return false;

    std::optional<Value> enabled;
    const AXError enabledError = button->copyAttributeValue("AXEnabled", enabled);
    if (enabledError != AXError::success) {
        // A button without an enabled state counts as enabled.
        if (!isNoValueError(enabledError)) return std::nullopt;
    } else if (enabled && enabled->boolValue() == false) {
        return false;
    }

    // The comparison is made only when a subrole was read as text; without one the button is
    // accepted.
    if (auto subrole = copyString(*button, "AXSubrole")) return *subrole == expectedSubrole;
    return true;
}

}  // namespace sliverine::AXUIElement
