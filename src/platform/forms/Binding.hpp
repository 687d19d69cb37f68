#pragma once
// A two-way binding to a piece of state: a getter and a setter.

#include <functional>
#include <utility>

namespace platform::forms {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    /// A binding that always reads `value` and ignores writes.
    static Binding constant(T value) {
        return Binding{[value] { return value; }, [](T) {}};
    }
    /// A binding to a variable that outlives it.
    static Binding to(T& variable) {
        return Binding{[&variable] { return variable; }, [&variable](T v) { variable = std::move(v); }};
    }
    /// A binding whose value is mapped on the way in and out.
    template <class U>
    Binding<U> map(std::function<U(const T&)> out, std::function<T(const U&)> in) const {
        auto self = *this;
        return Binding<U>{[self, out] { return out(self.get()); }, [self, in](U v) { self.set(in(v)); }};
    }
};

}  // namespace platform::forms
