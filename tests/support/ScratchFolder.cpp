/*
 * Claims a fresh directory with mkdtemp on construction, throwing when that fails, and deletes the
 * whole tree on destruction.
 */
#include "support/ScratchFolder.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace testsupport {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder from " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code passed, a failed removal is ignored instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
