#pragma once
// The version of the operating system the program runs on. The simulated world decides it
// (15.0.0 unless a test sets another).

#include <compare>
#include <cstdint>
#include <string>

namespace platform {

struct OperatingSystemVersion {
    std::int64_t majorVersion = 15;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;

    friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
    friend auto operator<=>(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

OperatingSystemVersion operatingSystemVersion();
/// Whether the system's version is this one or later, compared part by part.
bool isOperatingSystemAtLeast(OperatingSystemVersion version);

}  // namespace platform
