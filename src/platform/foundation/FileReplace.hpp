#pragma once
// Writes a whole file where other users may reach the folder (a folder the person named, perhaps
// shared like the temporary directory): the bytes go to a temporary file that is created, never
// opened, under a name no one can predict, in the folder opened once without following a link,
// and that file is renamed into place. Nothing is written through a symbolic link: a folder or a
// final name that is one is refused with the reason.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace platform {

/// Writes `bytes` as the file `path`, replacing what is there; false with the reason in `error`
/// (when given) when the folder or the name is a symbolic link or the write fails. Nothing is
/// left behind on failure.
bool replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
