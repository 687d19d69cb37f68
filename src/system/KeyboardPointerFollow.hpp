#pragma once
// A pending request to move the pointer onto a window after a keyboard focus change.

#include <cstdint>
#include <optional>

#include "platform/geometry/Geometry.hpp"

namespace sliverine {

struct KeyboardPointerFollow {
    struct Request {
        /// The window the pointer should move onto.
        std::uint32_t window = 0;
        /// Where the pointer was when the request was made.
        platform::Point origin;
        /// Media-clock seconds after which the request lapses.
        double deadline = 0;

        friend bool operator==(const Request&, const Request&) = default;
    };

    std::optional<Request> request;

    friend bool operator==(const KeyboardPointerFollow&, const KeyboardPointerFollow&) = default;
};

}  // namespace sliverine
