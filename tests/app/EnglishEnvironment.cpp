// The application layer's tests read English texts unless a test chooses another language.
#include <gtest/gtest.h>

#include "platform/foundation/Localization.hpp"

namespace {

class EnglishEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::setLanguage(std::string("en")); }
};

[[maybe_unused]] ::testing::Environment* const kEnglish = ::testing::AddGlobalTestEnvironment(new EnglishEnvironment);

}  // namespace
