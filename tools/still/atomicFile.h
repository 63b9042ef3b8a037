// Writing a file so that it is either complete or absent: the file is written
// as a temporary file in the target's folder, flushed to disk and renamed over
// the target. A symbolic link is written through to its target, and an
// existing target keeps its permissions.
#pragma once

#include <filesystem>
#include <functional>

namespace still {

// write creates the file at the path it is given. Throws StillError naming the
// target; then the target is unchanged and no temporary file is left, except
// when only the final rename failed: the finished file is then kept under a
// visible name beside the target, which the message gives.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<void(const std::filesystem::path&)>& write);

// Fails as writeFileAtomically would if the target's folder cannot take a new
// file, so that a long render is not spent for nothing. Writes nothing.
void checkWritable(const std::filesystem::path& target);

} // namespace still
