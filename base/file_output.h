// Files written whole or not at all: the bytes go to a temporary file beside the target, every write, the
// flush to disk and the close are checked, and only a complete file is renamed into place.
#pragma once

#include <string>
#include <string_view>

namespace pilo {

// Writes `bytes` as the file `path` (its folder made when missing). A symbolic link is followed, and
// a target that is not a regular file (a device such as /dev/stdout) is written in place. Throws
// std::runtime_error "cannot write 'PATH': REASON" on failure, leaving no temporary file behind and any
// earlier file of that name untouched.
void WriteFileWhole(const std::string& path, std::string_view bytes);

// For a program's start, before it makes any thread: an interrupt (SIGINT, SIGTERM, SIGHUP; those not
// ignored) removes the temporary file being written and ends the program as the signal would; SIGXFSZ is
// ignored, so a file-size limit fails the write with a message instead of killing the program.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace pilo
