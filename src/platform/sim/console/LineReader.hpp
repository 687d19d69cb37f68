#pragma once
// Reads the console's lines on a thread of its own and hands each to the console, waiting until
// it has run (and its action finished) before it takes the next one. A script's lines come
// first, echoed after the prompt; then standard input: with a prompt and line editing (libedit)
// where it is a terminal, plainly and echoed where it is a pipe or a file, so that each answer
// follows its line. The end of input (Ctrl-D, the end of a pipe) quits the program as "quit"
// does, once every line before it has run.
//
// Of a line longer than `Console::kLongestLine` only that many bytes and one more are kept (the
// rest is read and dropped up to the line break), so the console refuses it; each byte read is
// looked at once.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sim/console/Console.hpp"

namespace platform::sim::console {

/// Splits bytes into lines at line breaks. Of each line it keeps at most
/// `Console::kLongestLine` bytes and one more, so a longer one stays recognisable as too long
/// while the rest of it is dropped; each byte is looked at once.
class LineSplitter {
public:
    /// Adds bytes read; `onLine` runs for each line they end, and returning false from it stops
    /// the splitting (then `add` answers false).
    bool add(std::string_view bytes, const std::function<bool(std::string)>& onLine);
    /// The line begun and not yet ended.
    const std::string& pending() const { return line_; }
    std::string takePending() { return std::exchange(line_, {}); }
    /// The line begun is already longer than the console runs.
    bool pendingTooLong() const;

private:
    std::string line_;
};

class LineReader {
public:
    struct Options {
        /// Lines to run before standard input.
        std::vector<std::string> script;
        /// Quit the program once the script has run (standard input is then not read).
        bool exitAfterScript = false;
        /// Read lines from this descriptor after the script; -1 for none.
        int input = 0;
        std::string prompt = "sliverine> ";
    };

    /// Starts reading at once.
    LineReader(std::shared_ptr<Console> console, Options options);
    /// Stops reading (restoring the terminal) and waits for the thread.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    struct Shared;

private:
    void read();
    void readPlain();
    void readTerminal();
    /// Echoes a line read from a pipe or a file, then hands it over.
    bool handOverEchoed(std::string line);
    /// Hands a line over and waits until it has run; false when reading stops meanwhile.
    bool handOver(std::string line);
    /// The end of input: quits once the lines before it have run.
    void endOfInput();

    std::shared_ptr<Console> console_;
    Options options_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace platform::sim::console
