#include "tools/still/atomicFile.h"

#include "tools/still/errors.h"
#include "tools/still/imageFiles/sumImage.h"
#include "tools/still/stopSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace still {
namespace {

std::string reasonOf(int error) { return std::generic_category().message(error); }

[[noreturn]] void fail(const std::filesystem::path& target, const std::string& why)
{
    throw StillError("cannot write " + target.string() + ": " + why);
}

std::string randomDigits()
{
    std::random_device random;
    return std::to_string(random()) + std::to_string(random() % 10000);
}

// The file a name finally refers to: symbolic links followed, even one whose
// target does not exist yet.
std::filesystem::path resolveLinks(const std::filesystem::path& target)
{
    std::filesystem::path file = target;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
            return file;
        }
        const std::filesystem::path link = std::filesystem::read_symlink(file, error);
        if (error) {
            fail(target, error.message());
        }
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    fail(target, "too many levels of symbolic links");
}

std::filesystem::path temporaryBeside(const std::filesystem::path& file)
{
    // Appended piece by piece: GCC 12 warns falsely on a chain of + here.
    std::string name = ".";
    name += file.filename().string();
    name += ".tmp";
    name += randomDigits();
    return file.parent_path() / name;
}

// Creates the file, failing rather than reusing a name that exists.
void createExclusively(const std::filesystem::path& file, const std::filesystem::path& target)
{
#ifdef _WIN32
    const int fd = _wopen(file.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
#endif
    if (fd < 0) {
        fail(target, reasonOf(errno));
    }
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

// Removes the temporary file unless it has been renamed into place; while it
// exists an ending by signal removes it too.
class TemporaryFile {
public:
    TemporaryFile(std::filesystem::path path, const std::filesystem::path& target) : path_(std::move(path))
    {
        // Noted only once it is ours: a name that was taken must never be removed.
        const SignalEndingHeld held;
        createExclusively(path_, target);
        noteTemporaryFile(path_);
    }
    ~TemporaryFile()
    {
        const SignalEndingHeld held;
        if (!kept_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
        forgetTemporaryFile();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void keep()
    {
        forgetTemporaryFile();
        kept_ = true;
    }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// Until this returns the bytes may still be only in memory.
void flushToDisk(const std::filesystem::path& file, const std::filesystem::path& target)
{
#ifdef _WIN32
    const int fd = _wopen(file.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0 || _commit(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            _close(fd);
        }
        fail(target, "flushing to disk failed: " + reasonOf(error));
    }
    _close(fd);
#else
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        fail(target, "flushing to disk failed: " + reasonOf(error));
    }
    close(fd);
#endif
}

// The rename itself reaches the disk only with the folder.
void flushFolder(const std::filesystem::path& file, const std::filesystem::path& target)
{
#ifndef _WIN32
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Some file systems cannot sync a folder; only a real failure counts.
    const bool failed = fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP;
    const int error = errno;
    close(fd);
    if (failed) {
        fail(target, "flushing its folder to disk failed: " + reasonOf(error));
    }
#else
    (void)file;
    (void)target;
#endif
}

// An existing file's permissions pass to the file that replaces it.
void keepPermissions(const std::filesystem::path& from, const std::filesystem::path& to)
{
#ifndef _WIN32
    struct stat existing {};
    if (stat(from.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        chmod(to.c_str(), existing.st_mode & 07777);
    }
#else
    (void)from;
    (void)to;
#endif
}

bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason)
{
#ifdef _WIN32
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = "renaming the finished file failed (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
#else
    if (rename(from.c_str(), to.c_str()) != 0) {
        reason = reasonOf(errno);
        return false;
    }
#endif
    return true;
}

// Gives a finished file that could not take the target's place a visible name
// beside it, never replacing another file. The path it is found under.
std::filesystem::path keepVisible(const std::filesystem::path& temporary, const std::filesystem::path& file)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = file.stem().string();
        name += ".unsaved-";
        name += randomDigits();
        name += file.extension().string();
        const std::filesystem::path kept = file.parent_path() / name;
#ifdef _WIN32
        if (MoveFileExW(temporary.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)) {
            return kept;
        }
#else
        if (link(temporary.c_str(), kept.c_str()) == 0) {
            unlink(temporary.c_str());
            return kept;
        }
        if (errno != EEXIST) {
            break;
        }
#endif
    }
    return temporary;
}

// What a name finally refers to must be a regular file, or nothing yet:
// renaming over a device node, a FIFO or a socket would replace it (a link to
// /dev/null would take the system's /dev/null away).
void checkTarget(const std::filesystem::path& file, const std::filesystem::path& target)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::regular:
        return;
    case std::filesystem::file_type::directory:
        fail(target, "it is a folder");
    case std::filesystem::file_type::none:
        // Unknown (a folder on the way that cannot be searched, say): the
        // temporary file's creation gives the system's reason.
        return;
    default:
        fail(target, "it is not a regular file (a device, a FIFO or a socket), so it is not replaced");
    }
}

// A write past the file-size limit (ulimit -f) must fail like any other, with
// EFBIG, rather than end the process by SIGXFSZ with the temporary file left.
void failWritesPastTheSizeLimit()
{
#ifdef SIGXFSZ
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
#endif
}

} // namespace

void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<void(const std::filesystem::path&)>& write)
{
    failWritesPastTheSizeLimit();
    const std::filesystem::path file = resolveLinks(target);
    checkTarget(file, target);
    TemporaryFile temporary(temporaryBeside(file), target);
    try {
        write(temporary.path());
    } catch (const ImageFileError& error) {
        // The writer names the file it was given; the user knows the target.
        if (!error.reason().empty()) {
            fail(target, error.reason());
        }
        throw;
    }
    keepPermissions(file, temporary.path());
    flushToDisk(temporary.path(), target);
    std::string reason;
    if (!renameOver(temporary.path(), file, reason)) {
        temporary.keep();
        const std::filesystem::path kept = keepVisible(temporary.path(), file);
        throw StillError("cannot replace " + target.string() + ": " + reason + "; the finished file is kept as " +
                         kept.string());
    }
    temporary.keep();
    flushFolder(file, target);
}

void checkWritable(const std::filesystem::path& target)
{
    failWritesPastTheSizeLimit();
    const std::filesystem::path file = resolveLinks(target);
    checkTarget(file, target);
    TemporaryFile probe(temporaryBeside(file), target);
}

} // namespace still
