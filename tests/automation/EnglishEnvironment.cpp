// The automation layer' tests read English texts and formats.
#include <gtest/gtest.h>

#include "platform/foundation/Localization.hpp"

namespace {

class EnglishEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::setLanguage(std::string("en")); }
};

[[maybe_unused]] ::testing::Environment* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishEnvironment);

}  // namespace
