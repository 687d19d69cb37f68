#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "platform/foundation/Defaults.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "sliverine-defaults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> unreadableFilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& f : filesIn(dir))
        if (f.string().find(".unreadable-") != std::string::npos) out.push_back(dir / f);
    return out;
}

class DefaultsTest : public ::testing::Test {
protected:
    TempDir home;
    fs::path dir() const { return home.path / "org.sliverine.Tests"; }
    Defaults open() const { return Defaults(dir(), "org.sliverine.Tests"); }
};

}  // namespace

TEST_F(DefaultsTest, ValuesSurviveAReopenAndTheFileIsReadable) {
    const ValueDictionary rules{{"bundleID", "com.example.Editor"}, {"widths", ValueArray{0.5, 1.0 / 3}}};
    {
        Defaults db = open();
        EXPECT_FALSE(fs::exists(db.filePath()));  // nothing is written before the first change
        EXPECT_EQ(db.set("enabled", false), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("workspaceCount.v1", std::int64_t{9007199254740993}), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("innerGap", 8.0), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("language", "zh-Hans"), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("appRules.v1", bytesOf(R"([{"bundleID":"com.example.Editor"}])")), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("rules", rules), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("launched", Date{725000000.25}), Defaults::WriteResult::ok);
        EXPECT_EQ(db.set("gone", 1), Defaults::WriteResult::ok);
        EXPECT_EQ(db.remove("gone"), Defaults::WriteResult::ok);
        EXPECT_EQ(db.filePath(), dir() / "defaults.json");
    }
    Defaults db = open();
    EXPECT_TRUE(db.hasValue("enabled"));
    EXPECT_FALSE(db.boolForKey("enabled"));
    EXPECT_EQ(db.objectForKey("workspaceCount.v1"), Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(db.objectForKey("innerGap"), Value(8.0));  // still a double, not the integer 8
    EXPECT_EQ(db.stringForKey("language"), "zh-Hans");
    EXPECT_EQ(textOf(*db.dataForKey("appRules.v1")), R"([{"bundleID":"com.example.Editor"}])");
    EXPECT_EQ(db.dictionaryForKey("rules"), rules);
    EXPECT_EQ(db.objectForKey("launched"), Value(Date{725000000.25}));
    EXPECT_FALSE(db.hasValue("gone"));
    EXPECT_EQ(db.userValues().size(), 7u);

    const std::string text = readFile(db.filePath());
    EXPECT_NE(text.find("\n  \"innerGap\": 8.0,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"language\": \"zh-Hans\""), std::string::npos) << text;
    EXPECT_EQ(fs::status(db.filePath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesIn(dir()), std::vector<fs::path>{"defaults.json"});  // no temporary file left
}

TEST_F(DefaultsTest, RegisteredValuesAreFallbacksAndNeverWritten) {
    Defaults db = open();
    db.registerDefaults({{"animationSpeed", 1.8}, {"enabled", true}, {"floatingBundleIDs", ValueArray{"com.example.Calculator"}}});
    EXPECT_EQ(db.doubleForKey("animationSpeed"), 1.8);
    EXPECT_TRUE(db.boolForKey("enabled"));
    EXPECT_EQ(db.arrayForKey("floatingBundleIDs"), (ValueArray{"com.example.Calculator"}));
    EXPECT_FALSE(db.hasValue("enabled"));
    EXPECT_EQ(db.integerForKey("never registered"), 0);
    EXPECT_FALSE(db.objectForKey("never registered"));

    db.set("enabled", false);
    EXPECT_FALSE(db.boolForKey("enabled"));
    EXPECT_TRUE(db.hasValue("enabled"));
    // A stored value of another kind shadows the registered one; the typed read then converts it.
    db.set("floatingBundleIDs", "com.example.Other");
    EXPECT_FALSE(db.arrayForKey("floatingBundleIDs"));
    db.remove("floatingBundleIDs");
    EXPECT_EQ(db.arrayForKey("floatingBundleIDs"), (ValueArray{"com.example.Calculator"}));

    db.registerDefaults({{"animationSpeed", 2.0}});  // a later registration replaces the earlier one
    EXPECT_EQ(db.doubleForKey("animationSpeed"), 2.0);

    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    const std::string text = readFile(db.filePath());
    EXPECT_EQ(text.find("animationSpeed"), std::string::npos) << text;
    EXPECT_EQ(open().userValues(), (ValueDictionary{{"enabled", false}}));
}

TEST(DefaultsReading, TypedReadsConvertStoredValues) {
    struct Case {
        Value stored;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
        std::optional<std::string> asString;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {true, true, 1, 1, std::nullopt},
        {false, false, 0, 0, std::nullopt},
        {0, false, 0, 0, "0"},
        {-3, true, -3, -3, "-3"},
        {2.9, true, 2, 2.9, "2.9"},
        {-2.9, true, -2, -2.9, "-2.9"},
        {8.0, true, 8, 8, "8.0"},
        {0.0, false, 0, 0, "0.0"},
        {nan, false, 0, nan, std::nullopt},
        {1e300, true, 0, 1e300, "1e+300"},  // beyond 64 bits: no integer
        {"YES", true, 1, 1, "YES"},
        {"yes", true, 1, 1, "yes"},
        {" true\n", true, 1, 1, " true\n"},
        {"True", true, 1, 1, "True"},
        {"NO", false, 0, 0, "NO"},
        {"false", false, 0, 0, "false"},
        {"1", true, 1, 1, "1"},
        {"0", false, 0, 0, "0"},
        {" 42 ", true, 42, 42, " 42 "},
        {"+7", true, 7, 7, "+7"},
        {"-0.5", true, 0, -0.5, "-0.5"},
        {"1e3", true, 1000, 1000, "1e3"},
        {"9223372036854775807", true, 9223372036854775807, 9223372036854775807.0, "9223372036854775807"},
        {"99999999999999999999", true, 0, 1e20, "99999999999999999999"},
        {"0x10", false, 0, 0, "0x10"},
        {"inf", false, 0, 0, "inf"},
        {"nan", false, 0, 0, "nan"},
        {"1,5", false, 0, 0, "1,5"},  // decimal texts are read in the C locale
        {"4 windows", false, 0, 0, "4 windows"},
        {"", false, 0, 0, ""},
        {"y", false, 0, 0, "y"},
        {Bytes{1}, false, 0, 0, std::nullopt},
        {ValueArray{1}, false, 0, 0, std::nullopt},
        {Date{5}, false, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string what = c.stored.description();
        EXPECT_EQ(defaultsBool(c.stored), c.asBool) << what;
        EXPECT_EQ(defaultsInteger(c.stored), c.asInteger) << what;
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(defaultsDouble(c.stored))) << what;
        else
            EXPECT_EQ(defaultsDouble(c.stored), c.asDouble) << what;
        EXPECT_EQ(defaultsString(c.stored), c.asString) << what;
    }
}

TEST_F(DefaultsTest, TypedReadsOfTheDatabaseUseTheConversions) {
    Defaults db = open();
    db.set("swipeFingers", "3");
    db.set("enabled", "NO");
    db.set("widthPresets", ValueArray{0.5});
    EXPECT_EQ(db.integerForKey("swipeFingers"), 3);
    EXPECT_FALSE(db.boolForKey("enabled"));
    EXPECT_FALSE(db.dataForKey("widthPresets"));
    EXPECT_FALSE(db.dictionaryForKey("widthPresets"));
    EXPECT_FALSE(db.stringForKey("widthPresets"));
    EXPECT_FALSE(db.stringForKey("absent"));
}

TEST_F(DefaultsTest, ValuesThatCannotBeStoredAreRefused) {
    Defaults db = open();
    db.set("frame", 1);
    LogCapture log;
    EXPECT_EQ(db.set("frame", Rect(0, 0, 10, 10)), Defaults::WriteResult::notStorable);
    EXPECT_EQ(db.set("list", ValueArray{Url{"https://example.org"}}), Defaults::WriteResult::notStorable);
    EXPECT_TRUE(log.contains("cannot be stored"));
    EXPECT_EQ(db.objectForKey("frame"), Value(1));
    EXPECT_FALSE(db.hasValue("list"));
}

TEST_F(DefaultsTest, LeftoverTemporaryFilesNeverReplaceTheGoodFile) {
    {
        Defaults db = open();
        db.set("innerGap", 12.0);
        db.set("enabled", true);
    }
    // What a crash leaves behind: a half-written temporary file of this or another process.
    writeFile(dir() / "defaults.json.4242.tmp", R"({"innerGap": 99.0, "enab)");
    writeFile(dir() / ("defaults.json." + std::to_string(processIdentifier()) + ".tmp"), "");

    LogCapture log;
    Defaults db = open();
    EXPECT_EQ(db.doubleForKey("innerGap"), 12.0);
    EXPECT_TRUE(db.boolForKey("enabled"));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(db.set("innerGap", 4.0), Defaults::WriteResult::ok);
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    EXPECT_EQ(open().doubleForKey("innerGap"), 4.0);
    EXPECT_TRUE(unreadableFilesIn(dir()).empty());
}

TEST_F(DefaultsTest, ACrashAtAnyPointKeepsAWholeState) {
    // A child process writes as fast as it can and is killed at a random moment; the file must
    // then hold one whole state, never a torn one.
    const Bytes payload(64 * 1024, 0x5a);
    {
        Defaults db = open();
        db.set("payload", payload);
        db.set("counter", 0);
    }
    std::mt19937 random(7);
    std::int64_t last = 0;
    for (int round = 0; round < 12; ++round) {
        // The child reports its first whole write through a pipe, so that a slow start on a busy
        // machine cannot end every round before anything was written.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            Defaults db = open();
            for (std::int64_t i = db.integerForKey("counter") + 1;; ++i) {
                db.set("counter", i);
                db.set("payload", payload);
                if (ready[1] >= 0) {
                    db.flush();
                    const char byte = 1;
                    (void)!::write(ready[1], &byte, 1);
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer never wrote";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 80000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        LogCapture log;
        Defaults db = open();
        EXPECT_TRUE(log.entries().empty()) << "round " << round;
        EXPECT_EQ(db.dataForKey("payload"), payload) << "round " << round;
        const std::int64_t counter = db.integerForKey("counter");
        EXPECT_GE(counter, last) << "round " << round;
        last = counter;
    }
    EXPECT_GT(last, 0);
    EXPECT_TRUE(unreadableFilesIn(dir()).empty());
}

TEST_F(DefaultsTest, AnUnreadableFileIsMovedAsideAndDefaultsUsed) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {"not JSON", "{\"enabled\": tru", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"not an object", "[1, 2]", "does not hold an object"},
        {"bad data", R"({"enabled": false, "appRules.v1": {"$data": "%%%"}})", "appRules.v1.$data: not valid base64"},
        {"bad integer", R"({"workspaceCount.v1": 18446744073709551615})", "workspaceCount.v1: integer out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const fs::path dir = home.path / "org.sliverine.Tests";
        writeFile(dir / "defaults.json", c.content);

        LogCapture log;
        Defaults db(dir, "org.sliverine.Tests");
        db.registerDefaults({{"enabled", true}});
        EXPECT_TRUE(db.boolForKey("enabled"));
        EXPECT_TRUE(db.userValues().empty());

        const auto aside = unreadableFilesIn(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.content);  // kept as it was
        EXPECT_FALSE(fs::exists(dir / "defaults.json"));
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, LogLevel::error);
        EXPECT_EQ(entries[0].subsystem, "org.sliverine.Tests");
        EXPECT_NE(entries[0].message.find(c.reason), std::string::npos) << entries[0].message;
        EXPECT_NE(entries[0].message.find(aside[0].string()), std::string::npos) << entries[0].message;

        // The next change starts a new file and leaves the old one aside.
        EXPECT_EQ(db.set("enabled", false), Defaults::WriteResult::ok);
        ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
        EXPECT_FALSE(Defaults(dir, "org.sliverine.Tests").boolForKey("enabled"));
        EXPECT_EQ(unreadableFilesIn(dir).size(), 1u);
    }
}

TEST_F(DefaultsTest, SecondUnreadableFileInTheSameSecondGetsItsOwnName) {
    LogCapture log;
    writeFile(dir() / "defaults.json", "garbage 1");
    { Defaults db = open(); }
    writeFile(dir() / "defaults.json", "garbage 2");
    { Defaults db = open(); }
    const auto aside = unreadableFilesIn(dir());
    ASSERT_EQ(aside.size(), 2u);
    std::set<std::string> contents{readFile(aside[0]), readFile(aside[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"garbage 1", "garbage 2"}));
}

TEST_F(DefaultsTest, AFileThatCannotBeMovedAsideIsNeverOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind the superuser";
    writeFile(dir() / "defaults.json", "garbage");
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    LogCapture log;
    Defaults db = open();
    EXPECT_TRUE(log.contains("cannot be moved aside"));
    EXPECT_EQ(db.set("enabled", true), Defaults::WriteResult::writeFailed);
    EXPECT_TRUE(db.boolForKey("enabled"));  // kept in memory for this run
    fs::permissions(dir(), fs::perms::owner_all);
    EXPECT_EQ(readFile(dir() / "defaults.json"), "garbage");
}

TEST_F(DefaultsTest, AFailedWriteIsReportedAndCarriedByTheNextOne) {
    // The database's directory is blocked by a plain file.
    writeFile(dir(), "in the way");
    Defaults db = open();
    {
        LogCapture log;
        // The change costs the caller no file work, so it cannot fail there.
        EXPECT_EQ(db.set("innerGap", 3.0), Defaults::WriteResult::ok);
        EXPECT_EQ(db.flush(), Defaults::WriteResult::writeFailed);
        EXPECT_TRUE(log.contains("Cannot create"));
        EXPECT_TRUE(log.contains(std::strerror(EEXIST)) || log.contains(std::strerror(ENOTDIR)));
        // Nothing new: no new attempt, and nothing new logged.
        const auto logged = log.entries().size();
        EXPECT_EQ(db.flush(), Defaults::WriteResult::writeFailed);
        EXPECT_EQ(db.doubleForKey("innerGap"), 3.0);
        EXPECT_LE(log.entries().size(), logged + 1);
    }
    fs::remove(dir());
    EXPECT_EQ(db.set("outerGap", 5.0), Defaults::WriteResult::ok);
    EXPECT_EQ(db.flush(), Defaults::WriteResult::ok);
    Defaults reopened = open();
    EXPECT_EQ(reopened.doubleForKey("innerGap"), 3.0);
    EXPECT_EQ(reopened.doubleForKey("outerGap"), 5.0);
}

TEST_F(DefaultsTest, ConcurrentWritersLoseNothing) {
    Defaults db = open();
    constexpr int kThreads = 4;
    constexpr int kWrites = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&db, t] {
            const std::string key = "writer." + std::to_string(t);
            for (int i = 1; i <= kWrites; ++i) {
                EXPECT_EQ(db.set(key, i), Defaults::WriteResult::ok);
                EXPECT_GE(db.integerForKey(key), i);
                db.set("shared", t);
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    Defaults reopened = open();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(reopened.integerForKey("writer." + std::to_string(t)), kWrites);
    EXPECT_EQ(reopened.objectForKey("shared"), db.objectForKey("shared"));  // the last write is on disk
    EXPECT_EQ(reopened.userValues(), db.userValues());
}

TEST(DefaultsStandard, FollowsTheInstalledProcessContext) {
    TempDir first;
    TempDir second;
    {
        ScopedProcessContext context(ProcessContext{"org.sliverine.Tests", first.path, std::nullopt, std::nullopt});
        EXPECT_EQ(configDirectory(), first.path / ".config");
        auto db = Defaults::standard();
        EXPECT_EQ(db, Defaults::standard());
        EXPECT_EQ(db->bundleIdentifier(), "org.sliverine.Tests");
        EXPECT_EQ(db->filePath(), first.path / ".config" / "org.sliverine.Tests" / "defaults.json");
        db->set("enabled", true);
        db->flush();
        EXPECT_TRUE(fs::exists(db->filePath()));
    }
    ScopedProcessContext context(ProcessContext{std::string(builtInBundleIdentifier()), std::nullopt, second.path, std::nullopt});
    auto db = Defaults::standard();
    EXPECT_EQ(db->bundleIdentifier(), "org.sliverine.Sliverine");
    EXPECT_EQ(db->filePath(), second.path / "org.sliverine.Sliverine" / "defaults.json");
    EXPECT_FALSE(db->hasValue("enabled"));
}
