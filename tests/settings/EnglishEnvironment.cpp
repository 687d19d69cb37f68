// The settings tests compare English texts; they run with the English interface.
#include <gtest/gtest.h>

#include "platform/foundation/Localization.hpp"

namespace {

class EnglishEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::setLanguage(std::string("en")); }
};

[[maybe_unused]] ::testing::Environment* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishEnvironment);

}  // namespace
