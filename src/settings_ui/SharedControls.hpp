#pragma once
// Controls and bindings that every tab of the settings window uses.

#include <functional>
#include <string>
#include <utility>

#include "platform/forms/Node.hpp"
#include "settings/SettingsProperty.hpp"

namespace sliverine {

/// A two-way binding to a setting: reads the published value, writes (and stores) on change.
template <class T>
platform::forms::Binding<T> bind(SettingsProperty<T>& property) {
    return {[&property] { return property.get(); }, [&property](T v) { property.set(std::move(v)); }};
}

/// A binding to one field of a record setting; a change assigns the whole record.
template <class Record, class Field>
platform::forms::Binding<Field> bindField(SettingsProperty<Record>& property, Field Record::*field) {
    return {[&property, field] { return property.get().*field; },
            [&property, field](Field v) {
                Record r = property.get();
                r.*field = std::move(v);
                property.set(std::move(r));
            }};
}

/// A slider for one numeric setting with its value text beside it (no label of its own; the
/// caller puts it into a labelled row).
platform::forms::Node valueSlider(platform::forms::Binding<double> value, double lower, double upper, double step,
                                  std::string text);
/// A labelled row holding a value slider; the slider answers to the row's label.
platform::forms::Node valueSliderRow(std::string label, platform::forms::Binding<double> value, double lower, double upper,
                                     double step, std::string text);

/// A picker row for a width: its width label, standing for the width itself.
platform::forms::Choice<double> widthOptionRow(double width);

/// A picker row for a value of an enumeration, titled by `title`.
template <class E, class TitleFunction>
platform::forms::Choice<E> enumOptionRow(E value, TitleFunction&& title) {
    return platform::forms::Choice<E>(title(value), value);
}

}  // namespace sliverine

namespace sliverine {

/// A note row inside a section: caption font, secondary colour, wrapping as needed.
platform::forms::Node noteText(std::string text);
/// A footer text in the callout font and the secondary colour.
platform::forms::Node calloutText(std::string text);

}  // namespace sliverine
