// Writing a file so that it is either complete or absent: the file is written
// as a temporary file in the target's folder, flushed to disk and renamed over
// the target. A symbolic link is written through to its target, and an
// existing target keeps its permissions. Only a regular file is replaced: a
// folder, a device node, a FIFO or a socket is refused. A file-size limit
// fails a write as a full disk does, rather than ending the process.
#pragma once

#include <filesystem>
#include <functional>

namespace still {

// write creates the file at the path it is given; an ImageFileError it throws
// with a reason is reported with the target's name. Throws StillError naming
// the target; then the target is unchanged and no temporary file is left, except
// when only the final rename failed: the finished file is then kept under a
// visible name beside the target, which the message gives.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<void(const std::filesystem::path&)>& write);

// Fails as writeFileAtomically would if the target's folder cannot take a new
// file, so that a long render is not spent for nothing. Writes nothing.
void checkWritable(const std::filesystem::path& target);

} // namespace still
