/*
 * Exercises the settings database against real files in temporary folders: typed reads, refused
 * values, and how it copes with damaged files, blocked folders, links, and writers that are killed
 * or run side by side. Most tests take the same path: set changes the values in memory, flush
 * brings them to disk and reports the outcome, and a second Defaults on the same folder shows what
 * was stored. Where a test reopens without a flush, the first object has left its scope, which
 * writes its changes too. A LogCapture has to exist before the call whose messages it is to check.
 */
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
        // mkdtemp replaces the trailing X characters in place, so it needs a writable string, and
        // path can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "sliverine-defaults-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        // The error codes keep file system errors from being thrown out of a destructor. Write
        // permission is needed to delete entries, so it is added first, but for the top folder
        // only: a test that locks a subfolder must unlock it itself.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// A file that cannot be opened reads as empty text, so a test notices it by the content and not by
// an exception. Binary mode keeps the bytes as they are on disk.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Missing parent folders are created and old content is replaced. The stream is a temporary,
// closed at the end of its statement, so the text is in the file before the caller goes on.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Gives bare names, sorted because a directory iterator promises no order. The folder must exist,
// or the iterator throws.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Picks out the files the database has moved aside, by the mark in their names. Unlike filesIn it
// returns full paths, ready for reading or removing.
std::vector<fs::path> unreadableFilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& f : filesIn(dir))
        if (f.string().find(".unreadable-") != std::string::npos) out.push_back(dir / f);
    return out;
}

// The fixture makes only home. dir() does not exist until a test or a write creates it, so a test
// can start from nothing, plant a file of its own, or block the place with a plain file. Each
// open() builds a separate database that knows only what is on disk at that moment.
class DefaultsTest : public ::testing::Test {
protected:
    TempDir home;
    fs::path dir() const { return home.path / "org.sliverine.Tests"; }
    Defaults open() const { return Defaults(dir(), "org.sliverine.Tests"); }
};

}  // namespace

TEST_F(DefaultsTest, ValuesSurviveAReopenAndTheFileIsReadable) {
    // One third has no finite binary or decimal form, so equality after the reopen shows that
    // doubles are written with enough digits to come back exactly.
    const ValueDictionary rules{{"bundleID", "com.example.Editor"}, {"widths", ValueArray{0.5, 1.0 / 3}}};
    {
        Defaults db = open();
        EXPECT_FALSE(fs::exists(db.filePath()));  // nothing is written before the first change
        EXPECT_EQ(db.set("enabled", false), Defaults::WriteResult::ok);
        // This is 2^53 + 1, which a double cannot hold. If integers went through double on the
        // way, it would come back as 9007199254740992.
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
    // Eight keys were set and one was removed again, which leaves seven.
    EXPECT_EQ(db.userValues().size(), 7u);

    const std::string text = readFile(db.filePath());
    // The written 8.0 carries the kind of the value: as a plain 8 it would be read back as an
    // integer, and the comparison with Value(8.0) above would fail. The match also fixes the
    // indentation by two spaces and one member per line.
    EXPECT_NE(text.find("\n  \"innerGap\": 8.0,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"language\": \"zh-Hans\""), std::string::npos) << text;
    // Only the owner may read or write the file; the mask leaves out the special mode bits.
    EXPECT_EQ(fs::status(db.filePath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesIn(dir()), std::vector<fs::path>{"defaults.json"});  // no temporary file left
}

TEST_F(DefaultsTest, RegisteredValuesAreFallbacksAndNeverWritten) {
    Defaults db = open();
    db.registerDefaults({{"animationSpeed", 1.8}, {"enabled", true}, {"floatingBundleIDs", ValueArray{"com.example.Calculator"}}});
    EXPECT_EQ(db.doubleForKey("animationSpeed"), 1.8);
    EXPECT_TRUE(db.boolForKey("enabled"));
    EXPECT_EQ(db.arrayForKey("floatingBundleIDs"), (ValueArray{"com.example.Calculator"}));
    // hasValue asks about stored values alone, so it is false here although boolForKey has just
    // given the registered true.
    EXPECT_FALSE(db.hasValue("enabled"));
    EXPECT_EQ(db.integerForKey("never registered"), 0);
    EXPECT_FALSE(db.objectForKey("never registered"));

    // A stored false must win over a registered true, so the lookup has to go by whether a value
    // is present and not by whether it is true.
    db.set("enabled", false);
    EXPECT_FALSE(db.boolForKey("enabled"));
    EXPECT_TRUE(db.hasValue("enabled"));
    // A stored value of another kind shadows the registered one; the typed read then converts it.
    db.set("floatingBundleIDs", "com.example.Other");
    // Text is not turned into an array, and the read does not go on to the registered array
    // either: it gives nothing until the stored value is removed.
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
    // Each row holds a stored value and what the four typed reads make of it. Fractions are cut
    // towards zero, so 2.9 gives 2 and -2.9 gives -2. Truth follows the full number and not the
    // cut one: "-0.5" is true although its integer is 0. Spaces around a text are ignored when it
    // is read as a number or a truth value, but the string read returns them unchanged.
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
        {std::numeric_limits<double>::infinity(), true, 0, std::numeric_limits<double>::infinity(), std::nullopt},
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
        // NaN is not equal to itself, so an ordinary comparison would fail on the correct result.
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(defaultsDouble(c.stored))) << what;
        else
            EXPECT_EQ(defaultsDouble(c.stored), c.asDouble) << what;
        EXPECT_EQ(defaultsString(c.stored), c.asString) << what;
    }
}

TEST(DefaultsReading, StrictReadsGiveNoValueWhereTheTypedReadsFallBack) {
    // An empty optional means that the value cannot be expressed in that type, which the typed
    // reads cannot tell from a real 0 or false. The types are judged separately: 1e300 is true and
    // a double but has no integer, while "1e999" is too large even for a double and gives nothing
    // at all.
    struct Case {
        Value stored;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInteger;
        std::optional<double> asDouble;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {true, true, 1, 1},
        {-3, true, -3, -3},
        {2.9, true, 2, 2.9},
        {1e300, true, std::nullopt, 1e300},
        {nan, std::nullopt, std::nullopt, std::nullopt},
        {-std::numeric_limits<double>::infinity(), true, std::nullopt, std::nullopt},
        {" 42 ", true, 42, 42},
        {"no", false, 0, 0},
        {"1e999", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999", true, std::nullopt, 1e20},
        {"banana", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {Bytes{1}, std::nullopt, std::nullopt, std::nullopt},
        {ValueArray{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string what = c.stored.description();
        EXPECT_EQ(readableBool(c.stored), c.asBool) << what;
        EXPECT_EQ(readableInteger(c.stored), c.asInteger) << what;
        // The double reads are left out of the comparison that follows because there the rule does
        // not hold: defaultsDouble passes NaN and infinity through, while readableDouble gives
        // nothing for them.
        EXPECT_EQ(readableDouble(c.stored), c.asDouble) << what;
        // The typed reads are these with false and 0 in place of none.
        EXPECT_EQ(defaultsBool(c.stored), c.asBool.value_or(false)) << what;
        EXPECT_EQ(defaultsInteger(c.stored), c.asInteger.value_or(0)) << what;
    }
}

TEST_F(DefaultsTest, TypedReadsOfTheDatabaseUseTheConversions) {
    Defaults db = open();
    db.set("swipeFingers", "3");
    db.set("enabled", "NO");
    db.set("widthPresets", ValueArray{0.5});
    EXPECT_EQ(db.integerForKey("swipeFingers"), 3);
    EXPECT_FALSE(db.boolForKey("enabled"));
    // An array is not converted into data, a dictionary or a string. These reads answer with an
    // empty optional, the same as for a key that is absent.
    EXPECT_FALSE(db.dataForKey("widthPresets"));
    EXPECT_FALSE(db.dictionaryForKey("widthPresets"));
    EXPECT_FALSE(db.stringForKey("widthPresets"));
    EXPECT_FALSE(db.stringForKey("absent"));
}

TEST_F(DefaultsTest, ValuesThatCannotBeStoredAreRefused) {
    Defaults db = open();
    // An earlier value that can be stored is needed to show that a refused set leaves the old
    // value in place and does not clear the key.
    db.set("frame", 1);
    LogCapture log;
    EXPECT_EQ(db.set("frame", Rect(0, 0, 10, 10)), Defaults::WriteResult::notStorable);
    // The array itself could be stored and its element could not, so the refusal must look inside
    // containers.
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
    // The second leftover has the name that belongs to this very process, so the later write may
    // find its temporary name already taken and has to succeed all the same.
    writeFile(dir() / ("defaults.json." + std::to_string(processIdentifier()) + ".tmp"), "");

    LogCapture log;
    Defaults db = open();
    // Reading either leftover would show up here: the first holds 99.0 and the second nothing at
    // all.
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
        // This first state must be on disk before the first fork, so that every round has a
        // payload to compare and a counter to go on from.
        Defaults db = open();
        db.set("payload", payload);
        db.set("counter", 0);
    }
    // The fixed seed gives the same series of delays in each run, though the moment at which a
    // kill meets the writer still varies with the machine.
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
            // The loop has no exit, so the child ends by the parent's SIGKILL and never runs on
            // into the parent's part of the test. Counting goes on from the stored number: if the
            // file holds 40, this child starts with 41.
            for (std::int64_t i = db.integerForKey("counter") + 1;; ++i) {
                db.set("counter", i);
                db.set("payload", payload);
                // The byte is sent once, after a flush has finished. Setting the descriptor to -1
                // then keeps later passes from flushing or writing to the closed pipe, so the
                // database works at its own pace when the kill comes.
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
        // The parent has closed its own writing end before this read. If it were still open, a
        // child that died early would leave the read waiting forever, where now it returns 0 and
        // the assertion fails.
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer never wrote";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 80000)(random)));
        ::kill(child, SIGKILL);
        // Waiting for the child does more than clear it away: once it has ended, it can no longer
        // change the file while the parent opens it below.
        int status = 0;
        ::waitpid(child, &status, 0);

        LogCapture log;
        Defaults db = open();
        EXPECT_TRUE(log.entries().empty()) << "round " << round;
        EXPECT_EQ(db.dataForKey("payload"), payload) << "round " << round;
        const std::int64_t counter = db.integerForKey("counter");
        // The counter may never go back. A smaller number would mean that an older state had
        // replaced a newer one, even if the file were whole.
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
    // The first two texts fail in the parser. The third is valid JSON, but keys need an object at
    // the top. The last puts 300 arrays inside an object, which is over the limit of 256 levels.
    const Case cases[] = {
        {"not JSON", "{\"enabled\": tru", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"not an object", "[1, 2]", "does not hold an object"},
        {"nested too deep", "{\"a\": " + std::string(300, '[') + std::string(300, ']') + "}", "deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This home and dir hide those of the fixture. Each case needs its own folder, or the
        // files moved aside by earlier cases would spoil the count of one.
        TempDir home;
        const fs::path dir = home.path / "org.sliverine.Tests";
        writeFile(dir / "defaults.json", c.content);

        LogCapture log;
        Defaults db(dir, "org.sliverine.Tests");
        // The registered value is true because an absent key reads as false: only so does the next
        // check show that the fallback is in use.
        db.registerDefaults({{"enabled", true}});
        EXPECT_TRUE(db.boolForKey("enabled"));
        EXPECT_TRUE(db.userValues().empty());

        const auto aside = unreadableFilesIn(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), c.content);  // kept as it was
        EXPECT_FALSE(fs::exists(dir / "defaults.json"));
        const auto entries = log.entries();
        // One damaged file gives one message, and that message must hold both the reason and the
        // path where the old content can be found.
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
    // Opening is what moves the file aside, so a database that is made and dropped at once is
    // enough. The two opens follow each other closely, and a name built from the time alone could
    // be the same for both, which would lose the first file.
    writeFile(dir() / "defaults.json", "garbage 1");
    { Defaults db = open(); }
    writeFile(dir() / "defaults.json", "garbage 2");
    { Defaults db = open(); }
    const auto aside = unreadableFilesIn(dir());
    ASSERT_EQ(aside.size(), 2u);
    // The contents go into a set because the order of the two names does not matter, only that
    // both texts are still there.
    std::set<std::string> contents{readFile(aside[0]), readFile(aside[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"garbage 1", "garbage 2"}));
}

TEST_F(DefaultsTest, AFileThatCannotBeMovedAsideIsNeverOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind the superuser";
    writeFile(dir() / "defaults.json", "garbage");
    // Without write permission on the folder nothing in it can be renamed or created, while the
    // file can still be read and found damaged.
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    LogCapture log;
    Defaults db = open();
    EXPECT_TRUE(log.contains("cannot be moved aside"));
    // Here set itself reports the failure, unlike in the test of a blocked folder, where set
    // returns ok and flush brings the bad news.
    EXPECT_EQ(db.set("enabled", true), Defaults::WriteResult::writeFailed);
    EXPECT_TRUE(db.boolForKey("enabled"));  // kept in memory for this run
    // The permissions must come back before the fixture ends, since TempDir unlocks only its top
    // folder and could not empty this one.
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
        // Two reasons are accepted because a plain file in place of a folder can be reported as
        // either of them.
        EXPECT_TRUE(log.contains(std::strerror(EEXIST)) || log.contains(std::strerror(ENOTDIR)));
        // Nothing new: no new attempt, and nothing new logged.
        const auto logged = log.entries().size();
        EXPECT_EQ(db.flush(), Defaults::WriteResult::writeFailed);
        EXPECT_EQ(db.doubleForKey("innerGap"), 3.0);
        EXPECT_LE(log.entries().size(), logged + 1);
    }
    // With the plain file gone, the folder can be created. The next write carries the complete
    // state and not just the latest change, so innerGap, set while the way was blocked, arrives
    // together with outerGap.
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
            // Each thread has a key of its own with rising numbers, so a lost write shows as a
            // final value below 40. The key shared by all threads adds writes that compete for the
            // same entry.
            const std::string key = "writer." + std::to_string(t);
            for (int i = 1; i <= kWrites; ++i) {
                EXPECT_EQ(db.set(key, i), Defaults::WriteResult::ok);
                // A thread must see its own change at once, without waiting for the file.
                EXPECT_GE(db.integerForKey(key), i);
                db.set("shared", t);
            }
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    Defaults reopened = open();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(reopened.integerForKey("writer." + std::to_string(t)), kWrites);
    // Which thread writes last is open, so the value on disk is compared with the one in memory
    // and not with a fixed number.
    EXPECT_EQ(reopened.objectForKey("shared"), db.objectForKey("shared"));  // the last write is on disk
    EXPECT_EQ(reopened.userValues(), db.userValues());
}

TEST(DefaultsStandard, FollowsTheInstalledProcessContext) {
    TempDir first;
    TempDir second;
    {
        // The second field names a folder under which .config is added. The context further down
        // fills the third field instead, and that folder is used directly, with no .config in
        // between.
        ScopedProcessContext context(ProcessContext{"org.sliverine.Tests", first.path, std::nullopt, std::nullopt});
        EXPECT_EQ(configDirectory(), first.path / ".config");
        auto db = Defaults::standard();
        // While the context stays the same, both calls must return the same object, so that all
        // callers share one set of values.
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
    // A value stored under the first context must not show here: the new context has to lead to
    // another database and not to the object handed out before.
    EXPECT_FALSE(db->hasValue("enabled"));
}

TEST_F(DefaultsTest, AFileIsReadKeyByKeyAndUnreadableValuesAreKeptAsTheyWere) {
    // Each member after innerGap tests one way of being unreadable. A null has no value, and an
    // array holding one is rejected whole. The name list.unreadable is already taken, so the array
    // must move on to list.unreadable.2. The big number is 2^63, one more than a signed 64-bit
    // integer can hold, and the blob is marked as data but is not base64.
    writeFile(dir() / "defaults.json", R"({
  "enabled": false,
  "innerGap": 4.0,
  "unknown": null,
  "list": [1, null],
  "list.unreadable": "kept earlier",
  "big": 9223372036854775808,
  "blob": {"$data": "!!!"}
})");
    {
        LogCapture log;
        Defaults db = open();
        EXPECT_FALSE(db.boolForKey("enabled"));
        EXPECT_EQ(db.doubleForKey("innerGap"), 4.0);
        for (const char* gone : {"unknown", "list", "big", "blob"}) EXPECT_FALSE(db.objectForKey(gone)) << gone;
        EXPECT_EQ(db.stringForKey("list.unreadable"), "kept earlier");  // never replaced
        // The file as a whole parses, so it stays in place: only files that cannot be read at all
        // are moved aside.
        EXPECT_TRUE(unreadableFilesIn(dir()).empty());
        for (const char* said : {"list cannot be read", "kept as list.unreadable.2", "big cannot be read",
                                 "kept as big.unreadable", "blob cannot be read", "not valid base64"})
            EXPECT_TRUE(log.contains(said)) << said;
        ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    }
    // The file is brought in line at once: the values kept aside stand as they were written.
    auto json = parseJson(readFile(dir() / "defaults.json"));
    ASSERT_TRUE(json);
    // The null under unknown stays under its own name, while the other three move to new ones.
    // Parsed JSON is compared, so the order of members and the spacing play no part.
    EXPECT_EQ(*json, *parseJson(R"({"enabled": false, "innerGap": 4.0, "unknown": null, "list.unreadable": "kept earlier",
                                   "list.unreadable.2": [1, null], "big.unreadable": 9223372036854775808,
                                   "blob.unreadable": {"$data": "!!!"}})"));
    {
        LogCapture log;
        Defaults db = open();
        EXPECT_TRUE(log.entries().empty());  // nothing is kept aside twice
        // A change of a kept member replaces it like any value.
        db.set("unknown", 1);
        db.remove("blob.unreadable");
    }
    json = parseJson(readFile(dir() / "defaults.json"));
    EXPECT_EQ((*json)["unknown"], 1);
    EXPECT_FALSE(json->contains("blob.unreadable"));
    // A kept value that nobody touched must survive a later write of the file, although no typed
    // read can show it.
    EXPECT_TRUE(json->contains("big.unreadable"));
}

TEST_F(DefaultsTest, KeepingAsideNeverReplacesAValueKeptEarlier) {
    Defaults db = open();
    db.registerDefaults({{"rules", "registered"}});
    db.set("rules", "first");
    // keepAside moves the stored value to a new key and returns that key's name. It takes the
    // first free one, so a second call for rules ends in .2 and "first" is not overwritten.
    EXPECT_EQ(db.keepAside("rules"), "rules.unreadable");
    EXPECT_FALSE(db.hasValue("rules"));
    EXPECT_EQ(db.stringForKey("rules"), "registered");  // the fallback shows again
    db.set("rules", "second");
    LogCapture log;
    const Log owner("org.sliverine.Tests", "settings");
    EXPECT_EQ(keepUnreadableValue(db, "rules", "not a list", "the default", owner), "rules.unreadable.2");
    EXPECT_TRUE(log.contains("The stored value rules cannot be read (not a list); it is kept as rules.unreadable.2 and the "
                             "default is used"));
    // Now rules has only its registered value, which is not something to keep aside: the call
    // returns nothing and logs nothing, and the count of messages stays at one.
    EXPECT_EQ(keepUnreadableValue(db, "rules", "not a list", "the default", owner), std::nullopt);  // nothing left
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(db.stringForKey("rules.unreadable"), "first");
    EXPECT_EQ(db.stringForKey("rules.unreadable.2"), "second");
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    EXPECT_EQ(open().userValues(), db.userValues());
}

TEST_F(DefaultsTest, DeeplyNestedFilesAreUnreadableNotACrash) {
    // The loop variable hides the fixture's open(), hence this->open() below. Arrays and objects
    // are both tried because each can nest without end.
    for (const char* open : {"[", "{\"a\":"}) {
        SCOPED_TRACE(open);
        std::string text = "{\"junk\": ";
        for (int i = 0; i < 5000; ++i) text += open;
        writeFile(dir() / "defaults.json", text);  // not even closed: the depth is seen first
        LogCapture log;
        Defaults db = this->open();
        EXPECT_TRUE(db.userValues().empty());
        EXPECT_TRUE(log.contains("deeper than"));
        EXPECT_EQ(unreadableFilesIn(dir()).size(), 1u);
        // The file moved aside is removed so that the second round again finds exactly one.
        for (const auto& f : unreadableFilesIn(dir())) fs::remove(f);
    }
    // As deep as allowed still reads.
    std::string text = "{\"deep\": ";
    // Starting at 1 leaves out one level, which the outer object takes up. With the limit of 256
    // there are 255 arrays inside one object, the deepest text that still reads.
    for (std::size_t i = 1; i < kMaxNestingDepth; ++i) text += "[";
    for (std::size_t i = 1; i < kMaxNestingDepth; ++i) text += "]";
    writeFile(dir() / "defaults.json", text + "}");
    EXPECT_TRUE(open().hasValue("deep"));
}

TEST_F(DefaultsTest, ASymbolicLinkAtTheFileStaysAndItsTargetIsWritten) {
    const fs::path target = home.path / "dotfiles" / "sliverine.json";
    writeFile(target, R"({"innerGap": 2.0})");
    // The link is created directly and not through writeFile, so its folder has to be made first.
    fs::create_directories(dir());
    fs::create_symlink(target, dir() / "defaults.json");
    {
        Defaults db = open();
        EXPECT_EQ(db.doubleForKey("innerGap"), 2.0);
        db.set("innerGap", 6.0);
        ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    }
    // Renaming a finished temporary file onto the link's own path would put a plain file in its
    // place and cut the tie to the dotfiles folder. The new content has to go to the target
    // instead.
    EXPECT_TRUE(fs::is_symlink(dir() / "defaults.json"));
    EXPECT_NE(readFile(target).find("\"innerGap\": 6.0"), std::string::npos);
    EXPECT_EQ(filesIn(target.parent_path()), std::vector<fs::path>{"sliverine.json"});  // no temporary file left
    EXPECT_EQ(open().doubleForKey("innerGap"), 6.0);
}

TEST_F(DefaultsTest, ALinkWhoseTargetIsNotThereYetIsWrittenThrough) {
    // A person's dotfile manager on a new machine: the link is there, the file it names is not.
    const fs::path dotfiles = home.path / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(dir());
    // A relative target counts from the folder that holds the link and not from the current
    // directory, so a writer has to resolve it from dir().
    fs::create_symlink("../dotfiles/sliverine.json", dir() / "defaults.json");
    {
        LogCapture log;
        Defaults db = open();
        // A link to nowhere is treated like a file that is not there yet: the database starts
        // empty and logs no complaint.
        EXPECT_TRUE(db.userValues().empty());
        db.set("innerGap", 6.0);
        ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
        EXPECT_TRUE(log.entries().empty());
    }
    EXPECT_TRUE(fs::is_symlink(dir() / "defaults.json"));
    EXPECT_NE(readFile(dotfiles / "sliverine.json").find("\"innerGap\": 6.0"), std::string::npos);
    EXPECT_EQ(open().doubleForKey("innerGap"), 6.0);

    // A link into a folder that is not there: the folder is not made up, and that is said once.
    fs::remove(dir() / "defaults.json");
    const fs::path missing = home.path / "elsewhere" / "sliverine.json";
    fs::create_symlink(missing, dir() / "defaults.json");
    LogCapture log;
    Defaults db = open();
    // Each pass stores a new value and fails again, but the same cause is logged only once. The
    // last value, 2.0, waits in memory for the write that succeeds at the end.
    for (int i = 0; i < 3; ++i) {
        db.set("outerGap", double(i));
        EXPECT_EQ(db.flush(), Defaults::WriteResult::writeFailed);
    }
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_TRUE(fs::is_symlink(dir() / "defaults.json"));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].message.find(missing.parent_path().string() + " does not exist"), std::string::npos)
        << log.entries()[0].message;
    // Once the folder is there, the next write carries every change.
    fs::create_directories(missing.parent_path());
    db.set("innerGap", 1.0);
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    EXPECT_TRUE(fs::is_symlink(dir() / "defaults.json"));
    const Defaults reopened = open();
    EXPECT_EQ(reopened.doubleForKey("outerGap"), 2.0);
    EXPECT_EQ(reopened.doubleForKey("innerGap"), 1.0);
}

TEST_F(DefaultsTest, AFileMadeUnreadableWhileOpenIsKeptAsideByTheNextWrite) {
    Defaults db = open();
    db.set("innerGap", 4.0);
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    // Another hand leaves the file broken: a look leaves it as it is and the values stay.
    writeFile(dir() / "defaults.json", "{\"innerGap\": 9.0,");
    // Looking at the broken file must neither drop the values in memory nor move the file, since
    // whoever is editing it may not be finished.
    db.synchronize();
    EXPECT_EQ(db.doubleForKey("innerGap"), 4.0);
    EXPECT_TRUE(unreadableFilesIn(dir()).empty());

    LogCapture log;
    // Now there is something to write, and writing would destroy the foreign text. It is therefore
    // moved aside first, and the values in memory, 4.0 and not the broken file's 9.0, take its
    // place.
    db.set("outerGap", 2.0);
    ASSERT_EQ(db.flush(), Defaults::WriteResult::ok);
    const auto aside = unreadableFilesIn(dir());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), "{\"innerGap\": 9.0,");
    EXPECT_TRUE(log.contains("moved them to " + aside[0].string() + " and writing the settings of this run in its place"));
    const Defaults reopened = open();
    EXPECT_EQ(reopened.doubleForKey("innerGap"), 4.0);
    EXPECT_EQ(reopened.doubleForKey("outerGap"), 2.0);
}

TEST_F(DefaultsTest, TemporaryFilesOfWritersThatNoLongerRunAreRemovedAtOpen) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running the exit handlers and stream flushes it inherited from
    // the test process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // a pid that runs no more
    const fs::path stale = dir() / ("defaults.json." + std::to_string(child) + ".tmp");
    const fs::path mine = dir() / ("defaults.json." + std::to_string(processIdentifier()) + ".tmp");
    // This name has the right beginning and end, but no process number in the middle, so it cannot
    // be tied to a writer and must be left alone.
    const fs::path other = dir() / "defaults.json.notes.tmp";
    writeFile(stale, "{");
    writeFile(mine, "{");
    writeFile(other, "{");
    Defaults db = open();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(mine));  // a writer of this process may be at work
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(DefaultsTest, MessagesSayWhy) {
    writeFile(dir() / "defaults.json", "{\n  \"enabled\": tru\n}");
    {
        LogCapture log;
        Defaults db = open();
        EXPECT_TRUE(log.contains("parse error at line 3, column")) << (log.entries().empty() ? "" : log.entries()[0].message);
    }
    // A folder that cannot be made is said once, with the system's reason, until it changes.
    for (const auto& f : filesIn(dir())) fs::remove(dir() / f);
    fs::remove(dir());
    writeFile(dir(), "in the way");
    LogCapture log;
    Defaults db = open();
    for (int i = 0; i < 3; ++i) {
        db.set("innerGap", double(i));
        EXPECT_EQ(db.flush(), Defaults::WriteResult::writeFailed);
    }
    std::size_t said = 0;
    // The comparison counts as 1 or 0, so the sum is the number of messages with this text. Three
    // failed flushes must give just one.
    for (const auto& e : log.entries()) said += e.message.find("Cannot create") != std::string::npos;
    EXPECT_EQ(said, 1u);
    ASSERT_TRUE(db.lastWriteError());
    EXPECT_NE(db.lastWriteError()->find(dir().string()), std::string::npos);
    fs::remove(dir());
    // No set comes before this flush: the changes still waiting are enough for a new attempt, and
    // its success clears the stored error.
    EXPECT_EQ(db.flush(), Defaults::WriteResult::ok);
    EXPECT_FALSE(db.lastWriteError());
}
