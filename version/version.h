// The project's version and the git commit the program was built from, for
// --version and for every file and report that names the program that made it.
#pragma once

#include <string>

namespace rezuro {

// The project's version, e.g. "1.1.0".
extern const char projectVersion[];
// The full hash of the commit the build came from; "unknown" when the sources
// were not a git checkout (or git was not installed).
extern const char buildCommit[];
// The same, abbreviated as git shows it (e.g. "abc1234"), or "unknown".
extern const char buildCommitShort[];

// What --version prints: "<program> 1.1.0 (commit abc1234)", no newline.
std::string versionLine(const std::string& program);

} // namespace rezuro
