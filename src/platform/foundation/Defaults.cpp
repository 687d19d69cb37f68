/*
 * Keeps settings in memory and mirrors them to one file that several processes may share. Setters
 * change the maps under mutex_, number the change and wake the writer thread, which merges the
 * file's present content with the keys not written yet and replaces the file by a rename. Between
 * writes the same thread looks for changes made by others and tells the observers which keys
 * differ. File work and observer calls run without mutex_, so reads and setters do not wait for
 * the disk. Typed reads take the user's value first, then the registered one, and convert it.
 */
#include "platform/foundation/Defaults.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>

#include "platform/foundation/Log.hpp"
#include "platform/foundation/Process.hpp"

namespace platform {

namespace {

constexpr const char* kFileName = "defaults.json";

Log logFor(const std::string& bundleID) { return Log(bundleID, "defaults"); }

std::string_view trimAscii(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A decimal number in the C locale: sign, digits, fraction, exponent. Nothing else.
bool looksDecimal(std::string_view s) {
    if (s.empty()) return false;
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    return digit;
}

// "42" sets both integer and real, "1.5" only real, and "1e400", which no double can hold,
// neither. 9223372036854775808 is one too large for the integer and sets only real.
struct TextNumber {
    std::optional<std::int64_t> integer;  // when the text is a whole number within 64 bits
    std::optional<double> real;           // every decimal text
    std::optional<bool> word;             // "YES"/"true"/"NO"/"false"
};

TextNumber readText(std::string_view raw) {
    TextNumber out;
    std::string_view s = trimAscii(raw);
    // from_chars takes no leading plus sign.
    std::string_view digits = (!s.empty() && s.front() == '+') ? s.substr(1) : s;
    // The filter keeps out "inf" and "nan", which from_chars would accept for a double. It does
    // not check the grammar: "1-2" passes, but from_chars stops at the minus sign, and a number
    // counts only when the whole text was used.
    if (looksDecimal(digits)) {
        std::int64_t i = 0;
        auto [pi, ei] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        if (ei == std::errc() && pi == digits.data() + digits.size()) out.integer = i;
        double d = 0;
        auto [pd, ed] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
        if (ed == std::errc() && pd == digits.data() + digits.size() && std::isfinite(d)) out.real = d;
        if (out.integer || out.real) return out;
    }
    if (equalsIgnoringCase(s, "yes") || equalsIgnoringCase(s, "true")) out.word = true;
    if (equalsIgnoringCase(s, "no") || equalsIgnoringCase(s, "false")) out.word = false;
    return out;
}

/// The whole part of a number, when it is finite and within 64 bits (exclusive at 2^63).
std::optional<std::int64_t> wholePart(double d) {
    // The bounds are 2^63 and -2^63, both exact as doubles. A cast of a value outside them would
    // be undefined, so the test must come first. Truncation goes towards zero: -1.9 gives -1.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(d));
}

std::string utcStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

std::string errnoText(int e) { return std::strerror(e); }

// The temporary file lies beside its target because a rename cannot cross file systems. The
// process number in the name, as in "defaults.json.4711.tmp", keeps two processes apart and lets
// removeStaleTemporaryFiles find out whether the writer still runs.
std::filesystem::path temporaryPath(const std::filesystem::path& target, int pid) {
    return target.parent_path() / (target.filename().string() + "." + std::to_string(pid) + ".tmp");
}

/// One read of the stored file: its state and text, or why it cannot be read.
struct StoredFile {
    bool exists = false;
    struct stat status {};
    std::string text;
    std::string problem;  // empty: read
};

/// Reads the file (through symbolic links) and the state of what was read, from one descriptor,
/// so that the two always belong together. A file that is not there (or whose folder is not)
/// does not exist; one that cannot be opened or read has a problem.
StoredFile readStoredFile(const std::filesystem::path& path) {
    StoredFile out;
    // Not blocking: a pipe put in the file's place is refused below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Any other error is reported as an existing file with a problem, so that callers do not
        // take a file they may not open for an empty database.
        if (errno != ENOENT && errno != ENOTDIR) {
            out.exists = true;
            out.problem = "it cannot be read: " + errnoText(errno);
        }
        return out;
    }
    out.exists = true;
    // The state is taken before the content, so a write that lands during the read is not covered
    // by the stamp and shows up as a difference at the next look.
    if (::fstat(fd, &out.status) != 0) {
        out.problem = "it cannot be read: " + errnoText(errno);
    } else if (!S_ISREG(out.status.st_mode)) {
        out.problem = "it is not a regular file";
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                out.problem = "it cannot be read: " + errnoText(errno);
                break;
            }
            if (n == 0) break;
            out.text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

/// An exclusive lock on a folder, held while a process reads, merges and replaces the file in it.
class FolderLock {
public:
    // The folder is locked rather than the file, because each write puts a new file in place by a
    // rename: a lock on the old file would not hold back a process that opens the new one. The
    // lock is advisory and binds only processes that also take it.
    explicit FolderLock(const std::filesystem::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    /// The system's error when the lock could not be taken, else 0.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Writes all of `text` to `fd`; false on any failure.
bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno still holds the cause here; mergeAndWrite reads it right after the call.
            return false;
        }
        // One write may take fewer bytes than asked; the rest goes in the next round.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// ---- conversions --------------------------------------------------------------------------

// The typed reads are the strict conversions with false and 0 in place of no value; a double
// reads as itself even when it is not finite.
bool defaultsBool(const Value& v) { return readableBool(v).value_or(false); }

std::int64_t defaultsInteger(const Value& v) { return readableInteger(v).value_or(0); }

double defaultsDouble(const Value& v) {
    if (auto d = v.doubleValue()) return *d;
    return readableDouble(v).value_or(0);
}

// Text, integers and finite reals have a string form; a boolean, like the remaining kinds, gives
// none.
std::optional<std::string> defaultsString(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::text: return *v.text();
        case Value::Kind::integer: return std::to_string(*v.integerValue());
        case Value::Kind::real: {
            const double d = *v.doubleValue();
            // JSON has no notation for infinities and NaN.
            if (!std::isfinite(d)) return std::nullopt;
            return dumpJson(Json(d));  // shortest text that reads back as the same double
        }
        default: return std::nullopt;
    }
}

// Numeric text goes by its number, not by its being there: "0" and "0.0" are false, "2" is true.
// Other text must be one of the four words in any case, or there is no value. NaN has no truth
// value, while an infinity is true.
std::optional<bool> readableBool(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::boolean: return *v.boolValue();
        case Value::Kind::integer: return *v.integerValue() != 0;
        case Value::Kind::real:
            if (std::isnan(*v.doubleValue())) return std::nullopt;
            return *v.doubleValue() != 0;
        case Value::Kind::text: {
            auto t = readText(*v.text());
            if (t.integer) return *t.integer != 0;
            if (t.real) return *t.real != 0;
            return t.word;
        }
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> readableInteger(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::boolean: return *v.boolValue() ? 1 : 0;
        case Value::Kind::integer: return *v.integerValue();
        case Value::Kind::real: return wholePart(*v.doubleValue());
        case Value::Kind::text: {
            auto t = readText(*v.text());
            // The integer is asked first because it is exact; a double would round large numbers.
            // "1e3" has no integer reading and comes through the real as 1000, and "1.9" gives 1.
            if (t.integer) return *t.integer;
            if (t.real) return wholePart(*t.real);
            if (t.word) return *t.word ? 1 : 0;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::optional<double> readableDouble(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::boolean: return *v.boolValue() ? 1 : 0;
        // Above 2^53 neighbouring integers can become the same double.
        case Value::Kind::integer: return static_cast<double>(*v.integerValue());
        case Value::Kind::real:
            if (!std::isfinite(*v.doubleValue())) return std::nullopt;
            return *v.doubleValue();
        case Value::Kind::text: {
            auto t = readText(*v.text());
            if (t.real) return *t.real;
            if (t.word) return *t.word ? 1 : 0;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// Renames the stored value through keepAside, so that the key falls back to its registered default
// while the old value survives under the returned name. A key without a user value gives nothing
// back and logs nothing.
std::optional<std::string> keepUnreadableValue(Defaults& defaults, std::string_view key, std::string_view why,
                                               std::string_view instead, const Log& log) {
    auto name = defaults.keepAside(key);
    if (name)
        log.error("The stored value {} cannot be read ({}); it is kept as {} and {} is used", std::string(key),
                  std::string(why), *name, std::string(instead));
    return name;
}

// ---- the database -------------------------------------------------------------------------

std::shared_ptr<Defaults> Defaults::standard() {
    static std::mutex mutex;
    static std::shared_ptr<Defaults> current;
    static std::uint64_t generation = 0;
    std::lock_guard lock(mutex);
    const std::uint64_t g = processContextGeneration();
    // A new context generation gets a database of its own, built from the folder and identifier as
    // they are now. Whoever still holds the former one keeps it alive. The mutex is held during
    // construction, so two first callers cannot make two databases on the same file.
    if (!current || generation != g) {
        const std::string bundleID = platform::bundleIdentifier();
        current = std::make_shared<Defaults>(configDirectory() / bundleID, bundleID);
        generation = g;
    }
    return current;
}

Defaults::Defaults(std::filesystem::path directory, std::string bundleIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier)), directory_(std::move(directory)), file_(directory_ / kFileName) {
    // Loading must finish before the thread starts: known_ is used without the mutex, here by load
    // and later by the thread's own steps, and writable_ decides whether there is a thread at all.
    load();
    // The database's own thread writes changes and looks for other processes' changes; a file
    // that is never written is not looked at either.
    if (writable_) writer_ = std::thread([this] { writerLoop(); });
}

namespace {

// Device and inode tell a replaced file from an edited one, and the two times catch a change that
// keeps the size. Times are in nanoseconds: 2 seconds and 5 nanoseconds make 2000000005.
template <class Stamp>
Stamp stampOf(const struct stat& st) {
    Stamp s;
    s.exists = true;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

// Fills the maps from the file before the thread exists. A file that cannot be read is moved aside
// and the database starts empty; known_ then keeps its initial state.
void Defaults::load() {
    removeStaleTemporaryFiles();
    StoredFile stored = readStoredFile(file_);
    if (!stored.exists) return;  // nothing stored yet
    DefaultsFileContents contents;
    std::string problem = stored.problem;
    if (problem.empty()) {
        contents = readDefaultsFile(stored.text);
        problem = contents.problem;
    }
    if (!problem.empty()) {
        std::string error;
        const auto target = writeTarget(error);
        // When the link cannot be followed or the file cannot be moved, writing is switched off
        // for this database. Values then live in memory only, and setters answer writeFailed.
        if (!target || !moveAside(*target, problem, "starting from defaults")) writable_ = false;
        return;
    }
    known_ = stampOf<FileStamp>(stored.status);
    std::lock_guard lock(mutex_);
    // Nothing is unwritten yet, so the file's values are taken as they are. Values that were kept
    // aside on reading count as changes, which the thread writes once it starts.
    absorbLocked(std::move(contents));
}

// Merges what a file holds into memory and returns the keys whose values differ afterwards; mutex_
// must be held. The file wins except for the keys in unwritten_. With a=1 and b=2 in memory, b
// unwritten, and a=5, b=9, c=3 in the file, the result is a=5, b=2, c=3 and the changed keys are a
// and c.
std::vector<std::string> Defaults::absorbLocked(DefaultsFileContents contents) {
    ValueDictionary values = std::move(contents.values);
    RawMembers raw = std::move(contents.raw);
    for (const auto& [key, ignored] : unwritten_) {
        // The file's entry goes first: a key that is then found in neither map was removed here,
        // and it stays removed although the file still has it.
        values.erase(key);
        raw.erase(key);
        if (auto it = user_.find(key); it != user_.end())
            values.insert_or_assign(key, it->second);
        else if (auto r = raw_.find(key); r != raw_.end())
            raw.insert_or_assign(key, r->second);
    }
    std::vector<std::string> changed;
    // The old values are compared with the merged ones, so this must run before user_ is replaced
    // below. Raw members are not compared and are not reported.
    for (const auto& [key, value] : user_) {
        auto it = values.find(key);
        if (it == values.end() || !(it->second == value)) changed.push_back(key);
    }
    for (const auto& [key, value] : values)
        if (!user_.contains(key)) changed.push_back(key);
    user_ = std::move(values);
    raw_ = std::move(raw);
    const Log log = logFor(bundleIdentifier_);
    // Both the old key and the new name are marked as changed, so the next merge drops the one and
    // carries the other into the file.
    for (const auto& kept : contents.keptAside) {
        log.error("The stored value {} cannot be read ({}); it is kept as {} in {} and the key reads as absent", kept.key,
                  kept.why, kept.name, file_.string());
        // The file is brought in line, so that nobody keeps them aside again.
        changedLocked({kept.key, kept.name});
    }
    return changed;
}

bool Defaults::moveAside(const std::filesystem::path& target, const std::string& problem, std::string_view instead) {
    // Keep the unreadable file for the person to look at; never delete it.
    const Log log = logFor(bundleIdentifier_);
    const std::filesystem::path folder = target.parent_path();
    const std::string base = target.filename().string() + ".unreadable-" + utcStamp();
    std::error_code ec;
    std::filesystem::path aside = folder / base;
    // The stamp counts whole seconds, so another file put aside within the same second gets "-2",
    // then "-3". Without this the rename would replace the earlier one.
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n) aside = folder / (base + "-" + std::to_string(n));
    std::filesystem::rename(target, aside, ec);
    if (ec) {
        log.error("The stored settings in {} cannot be read ({}) and cannot be moved aside ({}); leaving the file as it "
                  "is, so changes will not be saved",
                  target.string(), problem, ec.message());
        // Both load and mergeAndWrite answer this by clearing writable_, so that the unreadable
        // file is not overwritten.
        return false;
    }
    log.error("The stored settings in {} cannot be read ({}); moved them to {} and {}", target.string(), problem,
              aside.string(), std::string(instead));
    return true;
}

// Registered values stay in memory and are not written to the file. A later registration replaces
// an earlier one for the same key and leaves other keys alone; observers are not told.
void Defaults::registerDefaults(const ValueDictionary& values) {
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : values) registered_.insert_or_assign(k, v);
}

std::optional<Value> Defaults::userValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto it = user_.find(key); it != user_.end()) return it->second;
    return std::nullopt;
}

// The user's value hides the registered one. A copy is returned, so the typed reads below convert
// it after the lock is released.
std::optional<Value> Defaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto it = user_.find(key); it != user_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

// A missing key and a value that has no boolean reading both give false; objectForKey tells the
// two apart.
bool Defaults::boolForKey(std::string_view key) const {
    auto v = objectForKey(key);
    return v ? defaultsBool(*v) : false;
}

std::int64_t Defaults::integerForKey(std::string_view key) const {
    auto v = objectForKey(key);
    return v ? defaultsInteger(*v) : 0;
}

double Defaults::doubleForKey(std::string_view key) const {
    auto v = objectForKey(key);
    return v ? defaultsDouble(*v) : 0;
}

std::optional<std::string> Defaults::stringForKey(std::string_view key) const {
    auto v = objectForKey(key);
    return v ? defaultsString(*v) : std::nullopt;
}

// Data, arrays and dictionaries are not converted. A stored value of another kind gives nothing,
// even when a registered default of the right kind lies behind it.
std::optional<Bytes> Defaults::dataForKey(std::string_view key) const {
    auto v = objectForKey(key);
    if (!v || !v->data()) return std::nullopt;
    return *v->data();
}

std::optional<ValueArray> Defaults::arrayForKey(std::string_view key) const {
    auto v = objectForKey(key);
    if (!v || !v->array()) return std::nullopt;
    return *v->array();
}

std::optional<ValueDictionary> Defaults::dictionaryForKey(std::string_view key) const {
    auto v = objectForKey(key);
    if (!v || !v->dictionary()) return std::nullopt;
    return *v->dictionary();
}

// Counts only what the user's map holds: a key with just a registered default or a raw member
// answers false.
bool Defaults::hasValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return user_.find(key) != user_.end();
}

ValueDictionary Defaults::userValues() const {
    std::lock_guard lock(mutex_);
    return user_;
}

Defaults::WriteResult Defaults::set(std::string_view key, Value value) {
    // Checked before anything changes, so a refused value leaves the old one in place.
    if (!value.isPersistent()) {
        logFor(bundleIdentifier_).error("Not storing {}: a {} cannot be stored", std::string(key), kindName(value.kind()));
        return WriteResult::notStorable;
    }
    std::optional<Value> replaced;  // declared first: it is freed after the lock is released
    std::lock_guard lock(mutex_);
    if (auto it = user_.find(key); it != user_.end())
        replaced = std::exchange(it->second, std::move(value));
    else
        user_.emplace(std::string(key), std::move(value));
    // The key must not stand in both maps, or the file text would be made from two entries for it.
    if (auto it = raw_.find(key); it != raw_.end()) raw_.erase(it);
    // On a database that cannot write this gives writeFailed, yet the new value is already in
    // memory and is read from now on.
    return changedLocked({key});
}

Defaults::WriteResult Defaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    bool changed = false;
    if (auto it = user_.find(key); it != user_.end()) {
        user_.erase(it);
        changed = true;
    }
    if (auto it = raw_.find(key); it != raw_.end()) {
        raw_.erase(it);
        changed = true;
    }
    // Removing a key that is not there counts no change, so it causes no write.
    if (!changed) return WriteResult::ok;
    return changedLocked({key});
}

// Moves a user value to a free name within one hold of the lock, so that no reader sees it under
// both names or under neither.
std::optional<std::string> Defaults::keepAside(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = user_.find(key);
    if (it == user_.end()) return std::nullopt;
    // A name is taken when either map has it; checking user_ alone could hide a raw member.
    std::string name = unreadableName(key, [&](const std::string& n) { return user_.contains(n) || raw_.contains(n); });
    Value value = std::move(it->second);
    user_.erase(it);
    user_.emplace(name, std::move(value));
    changedLocked({key, name});
    return name;
}

std::optional<std::string> Defaults::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return writeError_;
}

// Numbers the change and notes that number for each key; mutex_ must be held. If key k is change 7
// and is set again as change 8 while 7 is being written, its entry says 8 and survives the
// clean-up for 7. A call with two keys gives both the same number, so they are written together.
Defaults::WriteResult Defaults::changedLocked(std::initializer_list<std::string_view> keys) {
    ++changes_;
    for (std::string_view key : keys) {
        if (auto it = unwritten_.find(key); it != unwritten_.end())
            it->second = changes_;
        else
            unwritten_.emplace(std::string(key), changes_);
    }
    if (!writable_) return WriteResult::writeFailed;
    wake_.notify_one();
    return WriteResult::ok;
}

// Waits until the thread has served this request, then judges by what was written. An observer
// must not call this with changes pending: it runs on the writer thread, which would wait for
// itself.
Defaults::WriteResult Defaults::flush() {
    std::unique_lock lock(mutex_);
    if (written_ >= changes_) return WriteResult::ok;
    if (!writable_ || !writer_.joinable()) return WriteResult::writeFailed;
    // A round serves the requests it counted at its start, so a round already under way does not
    // end this wait.
    const std::uint64_t request = ++flushRequests_;
    const std::uint64_t wanted = changes_;
    wake_.notify_one();
    done_.wait(lock, [&] { return flushesServed_ >= request; });
    return written_ >= wanted ? WriteResult::ok : WriteResult::writeFailed;
}

// Returns after a round that began later than this call. That round tells the observers before it
// reports itself served, so they have heard of the changes by then. Like flush, it must not be
// called from an observer. A database without a thread looks at nothing.
void Defaults::synchronize() {
    std::unique_lock lock(mutex_);
    if (!writer_.joinable()) return;
    const std::uint64_t request = ++lookRequests_;
    wake_.notify_one();
    done_.wait(lock, [&] { return looksServed_ >= request || stopping_; });
}

// Asks for a look as synchronize does, but does not wait for it.
void Defaults::checkSoon() {
    {
        std::lock_guard lock(mutex_);
        if (!writer_.joinable()) return;
        ++lookRequests_;
    }
    wake_.notify_one();
}

// Observers have a mutex of their own, so adding one does not touch the lock on the values.
// Identifiers only grow and are not reused after a removal.
std::uint64_t Defaults::addObserver(Observer observer) {
    std::lock_guard lock(observersMutex_);
    observers_.emplace(++nextObserver_, std::move(observer));
    return nextObserver_;
}

// A round that has already copied the list may still call the observer after this returns, so what
// the observer uses must outlive that call.
void Defaults::removeObserver(std::uint64_t id) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

void Defaults::tell(const std::vector<std::string>& keys) {
    std::vector<Observer> observers;
    {
        std::lock_guard lock(observersMutex_);
        // The calls are made on copies and without the lock, so an observer may add or remove
        // observers itself.
        for (const auto& [id, o] : observers_) observers.push_back(o);
    }
    for (const auto& o : observers) o(keys);
}

Defaults::~Defaults() {
    {
        // The flag is set under the mutex; otherwise it could fall between the thread's test and
        // its sleep, and the wake-up would be lost until the interval ends.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The thread makes a last attempt at unwritten changes before it ends, so this can wait for
    // the disk.
    if (writer_.joinable()) writer_.join();
}

// Each round copies the counters under the lock, does its file work without it, then records the
// result and wakes those who wait. A round either writes or looks, and a write also takes in what
// others changed.
void Defaults::writerLoop() {
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kCheckInterval));
    std::unique_lock lock(mutex_);
    for (;;) {
        // A change not tried yet, a flush, a look asked for, or the last chance before the
        // database goes: a write that failed is tried again only then, not in a loop. Otherwise
        // the thread looks at the file now and then.
        wake_.wait_for(lock, interval, [&] {
            return stopping_ || changes_ > attempted_ || flushRequests_ > flushesServed_ || lookRequests_ > looksServed_;
        });
        // After a failed write with changes_ 5, attempted_ 5 and written_ 3, timed rounds only
        // look at the file. A sixth change, a flush or the end of the database makes it try again.
        const bool write = writable_ && written_ < changes_ && (stopping_ || changes_ > attempted_ || flushRequests_ > flushesServed_);
        // Only changes up to this number count as written afterwards. A later one may already be
        // in the copy that is saved; it is then simply written once more.
        const std::uint64_t target = changes_;
        const std::uint64_t flushes = flushRequests_;
        const std::uint64_t looks = lookRequests_;
        if (stopping_ && !write) {
            flushesServed_ = flushes;
            looksServed_ = looks;
            done_.notify_all();
            return;
        }
        // Copied while the lock is held, since the comparison below runs without it.
        const std::optional<std::string> lastError = writeError_;
        lock.unlock();
        std::vector<std::string> changed;
        std::string error;
        if (write)
            error = mergeAndWrite(changed);
        else
            pickUp(changed);
        // The lock is free here, so observers can read and set values.
        if (!changed.empty()) tell(changed);
        const bool ok = error.empty();
        // A failure is logged when its reason is new, not again for every change that retries it.
        if (!ok && error != lastError) logFor(bundleIdentifier_).error("{}", error);
        lock.lock();
        if (write) {
            if (ok)
                writeError_.reset();
            else
                writeError_ = std::move(error);
            // This moves on after a failure too, which is what stops the loop from retrying at
            // once.
            attempted_ = target;
            if (ok && target > written_) {
                written_ = target;
                std::erase_if(unwritten_, [&](const auto& entry) { return entry.second <= target; });
            }
        }
        flushesServed_ = flushes;
        looksServed_ = looks;
        done_.notify_all();
        // When stopping, a failure ends the thread without another try. Changes that came in
        // during a successful write get one more round.
        if (stopping_ && (written_ >= changes_ || !ok || !writable_)) return;
    }
}

// Follows links from file_ to the path that must be replaced, because a rename onto a link would
// replace the link itself. The path ends at the first name that is not a link, whether or not a
// file is there.
std::optional<std::filesystem::path> Defaults::writeTarget(std::string& error) const {
    // A symbolic link at the file (a person's dotfile manager) stays: what it leads to is written,
    // also when that file does not exist yet.
    std::filesystem::path target = file_;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        // At most 40 links are followed, so links that lead to each other end in an error instead
        // of an endless loop.
        if (ec || hops == 40) {
            error = "Cannot write the settings to " + file_.string() + ": its link cannot be followed: " +
                    (ec ? ec.message() : errnoText(ELOOP));
            return std::nullopt;
        }
        // A relative link counts from the folder it lies in: "../dots/d.json" at
        // /home/u/app/defaults.json becomes /home/u/dots/d.json once normalised.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.lexically_normal();
}

// Takes in the file when its stamp differs from the last known one. It takes no folder lock, since
// writers replace the file in one step.
void Defaults::pickUp(std::vector<std::string>& changed) {
    const StoredFile stored = readStoredFile(file_);
    const FileStamp stamp = stored.exists && stored.problem.empty() ? stampOf<FileStamp>(stored.status) : FileStamp{};
    // Nothing new, or the same unreadable state as last time, which needs no second parse.
    if (stamp == known_ || (stamp.exists && stamp == unreadable_)) return;
    if (!stored.problem.empty()) return;  // read again when a write wants it
    DefaultsFileContents contents;
    // A file that has gone gives empty contents, so the merge drops the stored values here too,
    // except for unwritten keys.
    if (stored.exists) {
        contents = readDefaultsFile(stored.text);
        // Perhaps half written by a person's editor: the next write looks again and keeps it aside
        // if it still cannot be read.
        if (!contents.problem.empty()) {
            unreadable_ = stamp;
            return;
        }
    }
    std::lock_guard lock(mutex_);
    changed = absorbLocked(std::move(contents));
    known_ = stamp;
}

// Performs one write and returns an empty text on success, else the reason. The order matters:
// lock the folder, read and merge, copy the values, write and sync a temporary file, then rename
// it over the target.
std::string Defaults::mergeAndWrite(std::vector<std::string>& changed) {
    std::string error;
    const auto target = writeTarget(error);
    if (!target) return error;
    const std::filesystem::path folder = target->parent_path();
    std::error_code ec;
    if (*target == file_) {
        // The database's folder and the configuration folder above it are made when missing,
        // never the folders above those: a home that is gone (or was never there) is not made up.
        const std::filesystem::path above = directory_.parent_path().parent_path();
        if (!above.empty() && !std::filesystem::is_directory(above, ec))
            return "Cannot create " + directory_.string() + " for the settings: " + above.string() + " is not a folder";
        std::filesystem::create_directories(directory_, ec);
        if (ec) return "Cannot create " + directory_.string() + " for the settings: " + ec.message();
    } else if (!std::filesystem::is_directory(folder, ec)) {
        // A link's target is made, never the folders it names.
        return "Cannot write the settings to " + target->string() + ", where " + file_.string() + " leads: the folder " +
               folder.string() + " does not exist";
    }

    // Other processes wait while this one reads, merges and replaces the file.
    const FolderLock folderLock(folder);
    if (folderLock.error()) return "Cannot write the settings to " + target->string() + ": " + errnoText(folderLock.error());
    // Read again under the folder lock, as another process may have replaced the file since the
    // last look. Skipping this would lose its changes.
    const StoredFile stored = readStoredFile(*target);
    const FileStamp stamp = stored.exists && stored.problem.empty() ? stampOf<FileStamp>(stored.status) : FileStamp{};
    // An unchanged stamp means memory already holds the file's values. A file with a problem has
    // an empty stamp, which could equal known_, so it is tested separately.
    if (!(stamp == known_) || (stored.exists && !stored.problem.empty())) {
        DefaultsFileContents contents;
        std::string problem = stored.problem;
        if (stored.exists && problem.empty()) {
            contents = readDefaultsFile(stored.text);
            problem = contents.problem;
        }
        if (!problem.empty()) {
            // This process's values take the unreadable file's place; the file is kept aside.
            if (!moveAside(*target, problem, "writing the settings of this run in its place")) {
                std::lock_guard lock(mutex_);
                // No further write is tried, and later changes are answered with writeFailed.
                writable_ = false;
                return "Cannot write the settings to " + target->string() + ": the unreadable file there cannot be moved aside";
            }
            // The target is free now. Nothing is merged, so memory keeps the values it had.
            known_ = FileStamp{};
        } else {
            std::lock_guard lock(mutex_);
            changed = absorbLocked(std::move(contents));
            known_ = stamp;
        }
    }

    // The values are copied under the lock (data, arrays and dictionaries are shared, not copied)
    // and written out after it, so that readers and writers of the database wait for no encoding.
    ValueDictionary user;
    RawMembers raw;
    {
        std::lock_guard lock(mutex_);
        user = user_;
        raw = raw_;
    }
    const std::string text = defaultsFileText(user, raw);
    const std::filesystem::path temp = temporaryPath(*target, processIdentifier());
    // Only the owner may read the new file. A leftover of the same name is emptied first, and a
    // symbolic link in its place is refused rather than followed.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return "Cannot write the settings to " + temp.string() + ": " + errnoText(errno);
    bool ok = writeAll(fd, text);
    // Saved at once, because later calls may overwrite errno.
    int e = errno;
    // The content must reach the disk before the rename does, or a crash could leave the new name
    // with missing content.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        e = errno;
    }
    // Closing can report a delayed write error. An earlier failure keeps its own cause.
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    // The rename replaces the file in one step, so a reader finds either the old text or the whole
    // new one.
    if (ok && ::rename(temp.c_str(), target->c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return "Cannot write the settings to " + target->string() + ": " + errnoText(e);
    }
    // Make the rename itself durable.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened or synced does not make
    // the write fail.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    struct stat written {};
    // Taken while the folder is still locked, so the next look does not mistake this write for
    // someone else's. If the state cannot be read, the empty stamp makes the next look read the
    // file again.
    known_ = ::stat(target->c_str(), &written) == 0 ? stampOf<FileStamp>(written) : FileStamp{};
    return {};
}

// Runs once, from load. A folder that is missing or cannot be listed ends the loop quietly.
void Defaults::removeStaleTemporaryFiles() const {
    // "<file>.<pid>.tmp" of a writer that no longer runs is what a crash during a write left.
    const std::string prefix = file_.filename().string() + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must lie between the prefix and ".tmp". In
        // "defaults.json.4711.tmp" the prefix has 14 characters and the suffix 4, which leaves 4
        // of the 22 for "4711".
        if (name.size() <= prefix.size() + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        const std::string_view digits = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
        int pid = 0;
        auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The middle must be a positive number as a whole. Zero or a negative number would make
        // kill address process groups instead of one process.
        if (err != std::errc() || p != digits.data() + digits.size() || pid <= 0) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // that it is gone; a process of another user gives a different error, and its file stays.
        if (pid == processIdentifier() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code removed;
        std::filesystem::remove(it->path(), removed);
    }
}

}  // namespace platform
