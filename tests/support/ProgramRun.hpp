#pragma once
// Runs the built program over a console script, as a person at its console would.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

/// A file's whole content; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ProgramRun {
    /// Whether the program exited by itself, and its exit status then.
    bool exited = false;
    int status = -1;
    /// Everything it printed, standard output and error together.
    std::string transcript;
};

/// Runs `program` in `folder` over `script` (its console lines, written to script.txt there): its
/// home, its settings ("config") and its runtime folder (so its command port is its own while other
/// tests run the program too) in the folder, which must be private to the user, the default scene, no screen images unless
/// the script asks, standard input closed, at most 120 seconds.
inline ProgramRun runProgramScript(const std::filesystem::path& program, const std::filesystem::path& folder,
                                   const std::string& script) {
    std::ofstream(folder / "script.txt") << script;
    const auto output = folder / "output.txt";
    const std::string command = "cd " + folder.string() + " && env -u SLIVERINE_SCREEN_DIR -u SLIVERINE_SCENE HOME=" +
                                folder.string() + " XDG_CONFIG_HOME=" + (folder / "config").string() + " XDG_RUNTIME_DIR=" +
                                folder.string() + " timeout 120 " +
                                program.string() + " --script script.txt </dev/null >" + output.string() + " 2>&1";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exited = WIFEXITED(status);
    if (run.exited) run.status = WEXITSTATUS(status);
    run.transcript = fileText(output);
    return run;
}

}  // namespace testsupport
