#pragma once
// The colour a view is drawn in, named by its role so that it follows the appearance.

#include "platform/graphics/Color.hpp"

namespace platform::forms {

struct Ink {
    enum class Kind { primary, secondary, tertiary, accent, red, orange, yellow, green, blue, white, windowBackground, custom };
    Kind kind = Kind::primary;
    Color custom;
    double opacity = 1;

    friend bool operator==(const Ink&, const Ink&) = default;

    static Ink primary() { return {}; }
    static Ink secondary() { return {Kind::secondary, {}, 1}; }
    static Ink tertiary() { return {Kind::tertiary, {}, 1}; }
    static Ink accent() { return {Kind::accent, {}, 1}; }
    static Ink red() { return {Kind::red, {}, 1}; }
    static Ink orange() { return {Kind::orange, {}, 1}; }
    static Ink yellow() { return {Kind::yellow, {}, 1}; }
    static Ink green() { return {Kind::green, {}, 1}; }
    static Ink blue() { return {Kind::blue, {}, 1}; }
    static Ink white() { return {Kind::white, {}, 1}; }
    static Ink windowBackground() { return {Kind::windowBackground, {}, 1}; }
    static Ink of(Color c) { return {Kind::custom, c, 1}; }

    Ink withOpacity(double o) const { Ink i = *this; i.opacity = o; return i; }

    /// The colour in a look. The primary ink is the label colour at full strength (opaque black
    /// or white), so that opacity-modified primary fills come out as expected.
    Color resolve(const SystemLook& look) const {
        Color c;
        switch (kind) {
            case Kind::primary: c = look.appearance == Appearance::dark ? Color::white(1) : Color::black(); break;
            case Kind::secondary: c = look.color(SystemColor::secondaryLabel); break;
            case Kind::tertiary: c = look.color(SystemColor::tertiaryLabel); break;
            case Kind::accent: c = look.color(SystemColor::accent); break;
            case Kind::red: c = look.color(SystemColor::red); break;
            case Kind::orange: c = look.color(SystemColor::orange); break;
            case Kind::yellow: c = look.color(SystemColor::yellow); break;
            case Kind::green: c = look.color(SystemColor::green); break;
            case Kind::blue: c = look.color(SystemColor::blue); break;
            case Kind::white: c = Color::white(1); break;
            case Kind::windowBackground: c = look.color(SystemColor::windowBackground); break;
            case Kind::custom: c = custom; break;
        }
        return c.withAlpha(c.alpha * opacity);
    }
};

}  // namespace platform::forms
