#include "platform/foundation/Defaults.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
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

std::filesystem::path temporaryPath(const std::filesystem::path& target, int pid) {
    return target.parent_path() / (target.filename().string() + "." + std::to_string(pid) + ".tmp");
}

/// Reads a whole file; the system's reason when it cannot.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoText(errno);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return errnoText(e);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::nullopt;
}

// Writes all of `text` to `fd`; false on any failure.
bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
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

std::optional<std::string> defaultsString(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::text: return *v.text();
        case Value::Kind::integer: return std::to_string(*v.integerValue());
        case Value::Kind::real: {
            const double d = *v.doubleValue();
            if (!std::isfinite(d)) return std::nullopt;
            return dumpJson(Json(d));  // shortest text that reads back as the same double
        }
        default: return std::nullopt;
    }
}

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
    if (!current || generation != g) {
        const std::string bundleID = platform::bundleIdentifier();
        current = std::make_shared<Defaults>(configDirectory() / bundleID, bundleID);
        generation = g;
    }
    return current;
}

Defaults::Defaults(std::filesystem::path directory, std::string bundleIdentifier)
    : bundleIdentifier_(std::move(bundleIdentifier)), directory_(std::move(directory)), file_(directory_ / kFileName) {
    load();
}

void Defaults::load() {
    const Log log = logFor(bundleIdentifier_);
    removeStaleTemporaryFiles();
    std::error_code ec;
    const auto status = std::filesystem::status(file_, ec);  // through a symbolic link
    if (status.type() == std::filesystem::file_type::not_found) return;  // nothing stored yet

    std::string problem;
    std::string text;
    if (ec) {
        problem = "it cannot be reached: " + ec.message();
    } else if (status.type() != std::filesystem::file_type::regular) {
        problem = "it is not a regular file";
    } else if (auto error = readWholeFile(file_, text)) {
        problem = "it cannot be read: " + *error;
    }
    DefaultsFileContents contents;
    if (problem.empty()) {
        contents = readDefaultsFile(text);
        problem = contents.problem;
    }
    if (problem.empty()) {
        user_ = std::move(contents.values);
        raw_ = std::move(contents.raw);
        for (const auto& kept : contents.keptAside)
            log.error("The stored value {} cannot be read ({}); it is kept as {} in {} and the key reads as absent",
                      kept.key, kept.why, kept.name, file_.string());
        // The file is brought in line at once, so the next start does not keep them aside again.
        if (!contents.keptAside.empty()) {
            std::lock_guard lock(mutex_);
            changedLocked();
        }
        return;
    }

    // Keep the unreadable file for the person to look at; never delete it.
    const std::string base = file_.filename().string() + ".unreadable-" + utcStamp();
    std::filesystem::path aside = directory_ / base;
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n) aside = directory_ / (base + "-" + std::to_string(n));
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        writable_ = false;
        log.error("The stored settings in {} cannot be read ({}) and cannot be moved aside ({}); starting from defaults "
                  "and leaving the file as it is, so changes will not be saved",
                  file_.string(), problem, ec.message());
        return;
    }
    log.error("The stored settings in {} cannot be read ({}); moved them to {} and starting from defaults", file_.string(),
              problem, aside.string());
}

void Defaults::registerDefaults(const ValueDictionary& values) {
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : values) registered_.insert_or_assign(k, v);
}

std::optional<Value> Defaults::userValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto it = user_.find(key); it != user_.end()) return it->second;
    return std::nullopt;
}

std::optional<Value> Defaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto it = user_.find(key); it != user_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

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

bool Defaults::hasValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return user_.find(key) != user_.end();
}

ValueDictionary Defaults::userValues() const {
    std::lock_guard lock(mutex_);
    return user_;
}

Defaults::WriteResult Defaults::set(std::string_view key, Value value) {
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
    if (auto it = raw_.find(key); it != raw_.end()) raw_.erase(it);
    return changedLocked();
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
    if (!changed) return WriteResult::ok;
    return changedLocked();
}

std::optional<std::string> Defaults::keepAside(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = user_.find(key);
    if (it == user_.end()) return std::nullopt;
    std::string name = unreadableName(key, [&](const std::string& n) { return user_.contains(n) || raw_.contains(n); });
    Value value = std::move(it->second);
    user_.erase(it);
    user_.emplace(name, std::move(value));
    changedLocked();
    return name;
}

std::optional<std::string> Defaults::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return writeError_;
}

Defaults::WriteResult Defaults::changedLocked() {
    ++changes_;
    if (!writable_) return WriteResult::writeFailed;
    if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
    wake_.notify_one();
    return WriteResult::ok;
}

Defaults::WriteResult Defaults::flush() {
    std::unique_lock lock(mutex_);
    if (written_ >= changes_) return WriteResult::ok;
    if (!writable_ || !writer_.joinable()) return WriteResult::writeFailed;
    const std::uint64_t request = ++flushRequests_;
    const std::uint64_t wanted = changes_;
    wake_.notify_one();
    done_.wait(lock, [&] { return flushesServed_ >= request; });
    return written_ >= wanted ? WriteResult::ok : WriteResult::writeFailed;
}

Defaults::~Defaults() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void Defaults::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A change not tried yet, a flush, or the last chance before the database goes: a write
        // that failed is tried again only then, not in a loop.
        wake_.wait(lock, [&] { return stopping_ || changes_ > attempted_ || flushRequests_ > flushesServed_; });
        if (written_ >= changes_) {
            flushesServed_ = flushRequests_;
            done_.notify_all();
            if (stopping_) return;
            continue;
        }
        const std::uint64_t target = changes_;
        const std::uint64_t requests = flushRequests_;
        ValueDictionary snapshot = user_;  // arrays, dictionaries and data are shared, not copied
        RawMembers raw = raw_;
        const std::optional<std::string> lastError = writeError_;
        lock.unlock();
        std::string error = writeFile(snapshot, raw);
        const bool ok = error.empty();
        // A failure is logged when its reason is new, not again for every change that retries it.
        if (!ok && error != lastError) logFor(bundleIdentifier_).error("{}", error);
        snapshot.clear();
        raw.clear();
        lock.lock();
        if (ok)
            writeError_.reset();
        else
            writeError_ = std::move(error);
        attempted_ = target;
        if (ok && target > written_) written_ = target;
        flushesServed_ = requests;
        done_.notify_all();
        if (stopping_ && (written_ >= changes_ || !ok)) return;
    }
}

std::string Defaults::writeFile(const ValueDictionary& values, const RawMembers& raw) {
    const std::string text = defaultsFileText(values, raw);

    // A symbolic link at the file (a person's dotfile manager) stays: its target is written.
    std::error_code ec;
    std::filesystem::path target = file_;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file_, ec))) {
        target = std::filesystem::weakly_canonical(file_, ec);
        if (ec) return "Cannot write the settings to " + file_.string() + ": its link cannot be followed: " + ec.message();
    } else {
        // The database's folder and the configuration folder above it are made when missing,
        // never the folders above those: a home that is gone (or was never there) is not made up.
        const std::filesystem::path above = directory_.parent_path().parent_path();
        if (!above.empty() && !std::filesystem::is_directory(above, ec))
            return "Cannot create " + directory_.string() + " for the settings: " + above.string() + " is not a folder";
        std::filesystem::create_directories(directory_, ec);
        if (ec) return "Cannot create " + directory_.string() + " for the settings: " + ec.message();
    }
    const std::filesystem::path folder = target.parent_path();
    const std::filesystem::path temp = temporaryPath(target, processIdentifier());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return "Cannot write the settings to " + temp.string() + ": " + errnoText(errno);
    bool ok = writeAll(fd, text);
    int e = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        e = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return "Cannot write the settings to " + target.string() + ": " + errnoText(e);
    }
    // Make the rename itself durable.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void Defaults::removeStaleTemporaryFiles() const {
    // "<file>.<pid>.tmp" of a writer that no longer runs is what a crash during a write left.
    const std::string prefix = file_.filename().string() + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 4 || !name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        const std::string_view digits = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
        int pid = 0;
        auto [p, err] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (err != std::errc() || p != digits.data() + digits.size() || pid <= 0) continue;
        if (pid == processIdentifier() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code removed;
        std::filesystem::remove(it->path(), removed);
    }
}

}  // namespace platform
