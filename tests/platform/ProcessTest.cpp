#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/Process.hpp"

using namespace platform;

namespace {

// Sets one environment variable for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(Process, IdsAndEnvironment) {
    EXPECT_EQ(processIdentifier(), static_cast<std::int32_t>(::getpid()));
    EXPECT_EQ(realUserID(), static_cast<std::uint32_t>(::getuid()));
    ScopedVariable set("SLIVERINE_TEST_VALUE", "a=b");
    ScopedVariable unset("SLIVERINE_TEST_ABSENT", std::nullopt);
    ScopedVariable empty("SLIVERINE_TEST_EMPTY", "");
    EXPECT_EQ(environmentValue("SLIVERINE_TEST_VALUE"), "a=b");
    EXPECT_EQ(environmentValue("SLIVERINE_TEST_ABSENT"), std::nullopt);
    EXPECT_EQ(environmentValue("SLIVERINE_TEST_EMPTY"), "");  // set but empty is not absent
}

TEST(Process, DirectoriesFollowTheContextThenTheEnvironment) {
    ScopedVariable home("HOME", "/home/ada");
    {
        ScopedVariable xdg("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ(bundleIdentifier(), "org.sliverine.Sliverine");
        EXPECT_EQ(homeDirectory(), "/home/ada");
        EXPECT_EQ(configDirectory(), "/srv/config");
    }
    {
        ScopedVariable xdg("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
        EXPECT_EQ(configDirectory(), "/home/ada/.config");
    }
    ScopedVariable xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedVariable tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(configDirectory(), "/home/ada/.config");
    EXPECT_EQ(temporaryDirectory(), "/var/tmp");

    const auto before = processContextGeneration();
    {
        ScopedVariable xdgSet("XDG_CONFIG_HOME", "/srv/config");
        ScopedProcessContext world(ProcessContext{"org.sliverine.Tests", "/tmp/world-home", std::nullopt, "/tmp/world-tmp"});
        EXPECT_GT(processContextGeneration(), before);
        EXPECT_EQ(bundleIdentifier(), "org.sliverine.Tests");
        EXPECT_EQ(homeDirectory(), "/tmp/world-home");
        EXPECT_EQ(configDirectory(), "/tmp/world-home/.config");  // the world's home, not the real XDG_CONFIG_HOME
        EXPECT_EQ(temporaryDirectory(), "/tmp/world-tmp");
        {
            ScopedProcessContext inner(ProcessContext{"org.sliverine.Inner", std::nullopt, "/tmp/cfg", std::nullopt});
            EXPECT_EQ(configDirectory(), "/tmp/cfg");
            EXPECT_EQ(homeDirectory(), "/home/ada");
        }
        EXPECT_EQ(bundleIdentifier(), "org.sliverine.Tests");
    }
    EXPECT_EQ(bundleIdentifier(), "org.sliverine.Sliverine");
    EXPECT_EQ(homeDirectory(), "/home/ada");
}
