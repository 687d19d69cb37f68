#pragma once
// A point in wall-clock time: seconds since 2001-01-01 00:00:00 UTC. Stored as a JSON number,
// it compares equal after a round trip.

#include <compare>

#include "platform/foundation/Json.hpp"

namespace platform {

struct Date {
    double sinceReferenceDate = 0;
    friend auto operator<=>(const Date&, const Date&) = default;
    /// Seconds from the Unix epoch to the reference date.
    static constexpr double kUnixToReference = 978307200.0;
    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - kUnixToReference}; }
    double unixSeconds() const { return sinceReferenceDate + kUnixToReference; }
};

template <>
struct JsonCodec<Date> {
    static Json encode(const Date& d) { return d.sinceReferenceDate; }
    static std::optional<Date> decode(const Json& j, JsonContext& ctx) {
        auto v = JsonCodec<double>::decode(j, ctx);
        if (!v) return std::nullopt;
        return Date{*v};
    }
};

}  // namespace platform
