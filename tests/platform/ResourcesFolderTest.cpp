// The resources folder a person names with SLIVERINE_RESOURCES holds the scenes too, and a name
// that is not a folder is refused in one line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/sim/Scene.hpp"
#include "support/ScratchFolder.hpp"

namespace {

/// Sets an environment variable for the length of a test.
struct ResourcesEnvironment {
    ResourcesEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ResourcesEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ResourcesFolder, HoldsTheDefaultSceneAndMustBeAFolder) {
    testsupport::ScratchFolder scratch;
    ResourcesEnvironment noScene("SLIVERINE_SCENE", "");
    {
        ResourcesEnvironment resources("SLIVERINE_RESOURCES", scratch.path().string());
        EXPECT_EQ(platform::sim::defaultScenePath(), scratch.path() / "scenes" / "default.json");
        EXPECT_FALSE(platform::sim::resourcesFolderProblem());
    }
    {
        ResourcesEnvironment resources("SLIVERINE_RESOURCES", (scratch.path() / "missing").string());
        EXPECT_EQ(platform::sim::resourcesFolderProblem(),
                  "SLIVERINE_RESOURCES names \"" + (scratch.path() / "missing").string() + "\", which is not a folder");
    }
    {
        ResourcesEnvironment unset("SLIVERINE_RESOURCES", "");
        EXPECT_FALSE(platform::sim::resourcesFolderProblem());
        EXPECT_EQ(platform::sim::defaultScenePath().filename(), "default.json");
        EXPECT_NE(platform::sim::defaultScenePath().parent_path().parent_path(), scratch.path());
    }
}

}  // namespace
