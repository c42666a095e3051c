// Files written whole or not at all: the bytes go to a temporary file beside the target, every write, the
// flush to disk and the close are checked, and only a complete file is renamed into place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pilo {

// Writes `bytes` as the file `path`: a regular file replaced whole, or a new name (the missing folders of the
// path as typed made first). A symbolic link is followed to the file it names, which must be a regular file or
// a new name in a folder that is there. A folder, a named pipe or a device is refused, never opened. Throws
// std::runtime_error "cannot write 'PATH': REASON" on failure, leaving no temporary file behind and any
// earlier file of that name untouched.
void WriteFileWhole(const std::string& path, std::string_view bytes);

// What WriteFileWhole checks of the name before it writes, for a tool to refuse at once: where the bytes would
// go (the file a symbolic link names, or `path`). Throws std::runtime_error as WriteFileWhole does.
std::filesystem::path CheckOutputTarget(const std::string& path);

// For a program's start, before it makes any thread: an interrupt (SIGINT, SIGTERM, SIGHUP; those not
// ignored) removes the temporary file being written and ends the program as the signal would; SIGXFSZ is
// ignored, so a file-size limit fails the write with a message instead of killing the program.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace pilo
