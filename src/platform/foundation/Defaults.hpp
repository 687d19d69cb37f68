#pragma once
// The defaults database: one store of property-list values per bundle identifier.
//
// Two domains are searched, in order: the user's values (stored in a file) and the
// registration domain (fallbacks registered at start, never written). The user's values are
// kept in `<config dir>/<bundle id>/defaults.json`, a JSON object readable by a person (see
// PropertyList.hpp for the form of each value).
//
// Writing: a change takes effect in memory at once (every read, from any thread, sees it) and
// costs the caller no file work. A background writer of the database writes the file as soon
// as it can, so a burst of changes becomes one write. `flush` writes what is pending and waits
// for it; the program calls it when it stops and destroying the database does it too. A write
// that fails is logged with the system's reason and tried again with the next change (or
// `flush`); nothing is dropped from memory.
//
// Crash safety: the file is written to a temporary file in the same directory, flushed to the
// disk and renamed over the file, so the file always holds one whole state: the one of the last
// completed write. What a crash can lose is the changes made since the last write began (the
// time one write of the file takes, plus the changes of that write itself while it runs); a
// stop through `flush` loses nothing. Temporary files that writers which no longer run left
// behind are removed when the database opens. When the file is a symbolic link, the link stays
// and its target is written (atomically, beside the target); a target that does not exist yet is
// created (the file, never the folders above it).
//
// Sharing: several processes may use one file, as they share the platform's database, key by
// key. Each write merges this process's changed keys into the file as it is now: under an
// exclusive lock on the file's folder (flock), the file is read again when it is no longer the
// one this process last read or wrote (device, inode, size and change times), values that other
// processes stored are taken in, and then the whole is written. So two processes changing
// different keys both keep their changes, and of two changes of one key the later write wins.
// Changes made by other processes are picked up every `kCheckInterval` seconds by the
// database's own thread (a look at the file's identity, a read only when it changed), and at
// once by `synchronize`; observers are then told which keys changed.
//
// Reading is key by key (DefaultsFile.hpp): a stored value that does not decode is kept aside
// under "<key>.unreadable" (or ".unreadable.2", ...) and the rest loads; a null is kept as it is
// and reads as absent. A file that cannot be read at all (not JSON, not an object, nested deeper
// than `kMaxNestingDepth`) is renamed aside (to "defaults.json.unreadable-<UTC time>") with a
// logged error and the database starts empty; a file that cannot even be moved aside is left
// alone and no change is written over it. A file that another hand made unreadable while the
// program runs is moved aside the same way by the next write, which puts this process's values
// in its place.
//
// Typed reads convert the value found (user domain first, then registration) as follows:
//   boolForKey     Boolean as is; integer or double: non-zero is true (NaN is false); text: see
//                  below; any other kind or no value: false.
//   integerForKey  integer as is; Boolean 1 or 0; double truncated toward zero when finite and
//                  within 64 bits, else 0; text: see below; anything else: 0.
//   doubleForKey   double as is; integer converted; Boolean 1 or 0; text: see below; else 0.
//   stringForKey   text as is; an integer or double as its decimal text; else nullopt.
//   dataForKey, arrayForKey, dictionaryForKey: only a value of exactly that kind.
// A text reads, after trimming ASCII white space, as a decimal number when it is one in the C
// locale ("42", "-3", "0.5", "1e3"; no hex, infinity or NaN): non-zero is true. Otherwise the
// words "YES"/"true" read as true and 1, and "NO"/"false" as false and 0, in any letter case.
// Every other text reads as false and 0.
//
// Thread-safe. It calls no code outside the platform layer, so no product code runs under its
// lock.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/DefaultsFile.hpp"
#include "platform/foundation/Log.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace platform {

class Defaults {
public:
    enum class WriteResult {
        ok,
        /// The value holds a kind that cannot be stored (point, size, rectangle, URL, object);
        /// nothing changed.
        notStorable,
        /// The change is kept in memory but the file could not be written (logged): from `set`
        /// and `remove` only while the file is never written (it could not be moved aside);
        /// from `flush` when the write failed. The next successful write carries it.
        writeFailed,
    };

    /// How often the database looks for changes that other processes made to its file, in seconds.
    static constexpr double kCheckInterval = 1.0;

    /// Told the keys whose values another process changed, once they read the new values. Called
    /// on the database's own thread, outside its lock.
    using Observer = std::function<void(const std::vector<std::string>& keys)>;

    /// The database of the current process context (bundle identifier and configuration
    /// directory). A newly installed context gets a fresh database read from its own file.
    static std::shared_ptr<Defaults> standard();

    /// A database over `<directory>/defaults.json` (tests, and `standard()`). Reads the file
    /// at once; the directory is created with the first write.
    Defaults(std::filesystem::path directory, std::string bundleIdentifier);
    /// Writes what is pending (as `flush`) and stops the background writer.
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    const std::filesystem::path& filePath() const { return file_; }

    /// Adds fallbacks to the registration domain (a later registration of a key replaces an
    /// earlier one). Registered values are never written.
    void registerDefaults(const ValueDictionary& values);

    /// The value of the user domain, else the registered one.
    std::optional<Value> objectForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Bytes> dataForKey(std::string_view key) const;
    std::optional<ValueArray> arrayForKey(std::string_view key) const;
    std::optional<ValueDictionary> dictionaryForKey(std::string_view key) const;

    /// Whether the user domain holds a value for the key (registered values do not count).
    bool hasValue(std::string_view key) const;
    /// The user domain's value of the key, registered values aside.
    std::optional<Value> userValue(std::string_view key) const;
    /// The user domain as it is now.
    ValueDictionary userValues() const;

    /// Stores the value in memory at once; the file follows in the background.
    WriteResult set(std::string_view key, Value value);
    /// Removes the user's value, so the registered one (if any) shows again.
    WriteResult remove(std::string_view key);

    /// Writes every change made so far and waits until the file holds it (or the write failed,
    /// which is logged). `ok` when nothing is pending afterwards.
    WriteResult flush();
    /// Why the last write of the file failed (the system's reason), or none since it succeeded.
    std::optional<std::string> lastWriteError() const;

    /// Takes in what other processes stored since the last look, now, telling observers; waits
    /// until that is done.
    void synchronize();
    /// Asks for the same look without waiting for it: observers are told on the database's own
    /// thread as soon as it has looked.
    void checkSoon();
    /// Adds an observer of changes made by other processes; `removeObserver` with the answer
    /// removes it.
    std::uint64_t addObserver(Observer observer);
    /// After this, the observer is not called again (a call under way may still finish).
    void removeObserver(std::uint64_t id);

    /// Moves the user's value of `key` to the first free name of "<key>.unreadable",
    /// "<key>.unreadable.2", "<key>.unreadable.3", ... (free: the file holds nothing under it, so
    /// a value kept aside earlier is never replaced) and clears `key`, so that its registered
    /// value (if any) shows again. Answers the name used, nullopt when the user domain holds
    /// nothing under `key`. One change, atomic with respect to other changes. Owners of stored
    /// values call it through `keepUnreadableValue`, which also logs.
    std::optional<std::string> keepAside(std::string_view key);

private:
    /// What identifies one state of the file: a write replaces the file (a new inode) and a
    /// change in place moves its times.
    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0;  // nanoseconds
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };

    void load();
    /// Counts a change of the keys and wakes the writer; `mutex_` held.
    WriteResult changedLocked(std::initializer_list<std::string_view> keys);
    /// Takes in the file's contents: keys changed here and not written yet keep this process's
    /// state, every other key takes the file's. Answers the keys whose values changed; `mutex_`
    /// held.
    std::vector<std::string> absorbLocked(DefaultsFileContents contents);
    void writerLoop();
    /// Merges this process's changes into the file and writes it. Empty on success, else the
    /// reason; `changed` gets the keys other processes changed.
    std::string mergeAndWrite(std::vector<std::string>& changed);
    /// Reads the file again when another process changed it.
    void pickUp(std::vector<std::string>& changed);
    /// The file a write goes to: the file, or the target its symbolic links lead to.
    std::optional<std::filesystem::path> writeTarget(std::string& error) const;
    /// Renames an unreadable file aside, logging what is used `instead`; false (logged) when it
    /// cannot be moved.
    bool moveAside(const std::filesystem::path& target, const std::string& problem, std::string_view instead);
    void tell(const std::vector<std::string>& keys);
    void removeStaleTemporaryFiles() const;

    std::string bundleIdentifier_;
    std::filesystem::path directory_;
    std::filesystem::path file_;

    // The writer's own: the state of the file this process last read or wrote, and the last one
    // found unreadable by a look (it is not read again until it changes).
    FileStamp known_;
    FileStamp unreadable_;

    mutable std::mutex mutex_;  // guards everything below
    ValueDictionary user_;
    RawMembers raw_;  // members of the file kept as they were: nulls and values kept aside
    ValueDictionary registered_;
    /// Keys changed here and not yet written, with the count of changes at their last change.
    std::map<std::string, std::uint64_t, std::less<>> unwritten_;
    std::uint64_t changes_ = 0;    // changes made
    std::uint64_t attempted_ = 0;  // changes covered by the last write tried
    std::uint64_t written_ = 0;    // changes covered by the last write that succeeded
    std::uint64_t flushRequests_ = 0;
    std::uint64_t flushesServed_ = 0;  // requests made before the last write began
    std::uint64_t lookRequests_ = 0;
    std::uint64_t looksServed_ = 0;
    bool writable_ = true;  // false when an unreadable file could not be moved aside
    std::optional<std::string> writeError_;  // why the last write failed
    bool stopping_ = false;
    std::condition_variable wake_;  // the writer waits for work
    std::condition_variable done_;  // `flush` and `synchronize` wait for the writer
    std::thread writer_;

    std::mutex observersMutex_;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObserver_ = 0;
};

// Conversions the typed reads use; exposed so that other stores can read texts the same way.
bool defaultsBool(const Value& v);
std::int64_t defaultsInteger(const Value& v);
double defaultsDouble(const Value& v);
std::optional<std::string> defaultsString(const Value& v);

// The same conversions, but only for a value that holds what is asked for rather than falling
// back: a Boolean, a number or a text that reads as a decimal number or a yes/no word. A Boolean
// needs a number that is not NaN, an integer a whole part within 64 bits and a number a finite
// one; none otherwise.
std::optional<bool> readableBool(const Value& v);
std::optional<std::int64_t> readableInteger(const Value& v);
std::optional<double> readableDouble(const Value& v);

/// The one way a stored value that its owner cannot read is put aside, for every owner of stored
/// values (settings, the window mover's and the window manager's records). Moves the user's
/// value of `key` aside with `Defaults::keepAside` and logs an error naming both names:
///   The stored value <key> cannot be read (<why>); it is kept as <name> and <instead> is used
/// Answers the name used; nullopt (nothing logged) when the user domain holds nothing under `key`.
/// `instead` says what the owner uses in its place ("the default", "an empty record").
std::optional<std::string> keepUnreadableValue(Defaults& defaults, std::string_view key, std::string_view why,
                                               std::string_view instead, const Log& log);

}  // namespace platform
