#pragma once
// Settings stored for the program before a test starts it, as a person who used it before has them.

#include <filesystem>
#include <string>

#include "platform/foundation/Defaults.hpp"

namespace testsupport {

/// Stores in the settings under `configDirectory` that the tutorial was completed, so that the
/// start shows none and the hot keys work from the first key on (a first start shows the
/// tutorial, which takes the keys).
inline bool storeTutorialCompleted(const std::filesystem::path& configDirectory) {
    platform::Defaults stored(configDirectory / SLIVERINE_BUNDLE_ID, SLIVERINE_BUNDLE_ID);
    return stored.set("tutorial.v1", platform::Value(std::string("completed"))) == platform::Defaults::WriteResult::ok &&
           stored.flush() == platform::Defaults::WriteResult::ok;
}

}  // namespace testsupport
