#pragma once
// Reads the console's lines on a thread of its own and hands each to the console, waiting until
// it has run (and its action finished) before it takes the next one. A script's lines come
// first, echoed after the prompt; then standard input: with a prompt and line editing (libedit)
// where it is a terminal, plainly where it is a pipe or a file. The end of input stops reading;
// it does not end the program.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/console/Console.hpp"

namespace platform::sim::console {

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
    /// Hands a line over and waits until it has run; false when reading stops meanwhile.
    bool handOver(std::string line);

    std::shared_ptr<Console> console_;
    Options options_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace platform::sim::console
