/*
 * Keeps each numbered field in both integer and double form, converted when it is set, so either
 * getter is a plain lookup.
 */
#include "platform/input/Event.hpp"

#include <cmath>

namespace platform {

namespace {
std::int64_t truncatedOrZero(double v) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Casting a double that does not fit is undefined behaviour, so the test comes first. Exactly
    // -2^63 does fit, hence the strict comparison.
    if (!std::isfinite(v) || v >= limit || v < -limit) return 0;
    return static_cast<std::int64_t>(v);
}
}  // namespace

std::int64_t Event::integerValueField(EventField field) const {
    auto it = fields_.find(static_cast<std::uint32_t>(field));
    return it == fields_.end() ? 0 : it->second.integer;
}

double Event::doubleValueField(EventField field) const {
    auto it = fields_.find(static_cast<std::uint32_t>(field));
    return it == fields_.end() ? 0.0 : it->second.real;
}

void Event::setIntegerValueField(EventField field, std::int64_t value) {
    fields_[static_cast<std::uint32_t>(field)] = FieldValue{value, static_cast<double>(value)};
}

void Event::setDoubleValueField(EventField field, double value) {
    // Setting -2.7 stores the integer -2 beside the unrounded -2.7.
    fields_[static_cast<std::uint32_t>(field)] = FieldValue{truncatedOrZero(value), value};
}

}  // namespace platform
