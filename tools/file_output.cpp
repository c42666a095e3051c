/*
 * Writes a block of bytes to a path so that the target holds either its old content or all of the
 * new. The bytes go to a temporary file in the target's folder, are flushed and closed, and the
 * file is then renamed over the target. A target that exists but is not a regular file, such as a
 * device or a pipe, is written directly. Failures are thrown as std::runtime_error with the path
 * as the caller gave it, and the two guard classes clean up on the way out.
 */
#include "file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace pilo::cli {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& path, const std::string& reason)
{
    throw std::runtime_error("cannot write '" + path + "': " + reason);
}

// Every byte written, or errno of the first failure.
int WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Zero bytes accepted for a non-empty request would repeat forever, so it counts as an
        // error.
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Closes on every path; a failing close is reported by the caller.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int Close()
    {
        const int fd = fd_;
        // Cleared before closing, so the destructor does not close the same number again even when
        // close fails.
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The temporary file, removed unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }
    // An empty path tells the destructor that there is nothing to remove.
    void Kept() { path_.clear(); }

private:
    std::string path_;
};

// What a symbolic link finally names; the path itself otherwise.
fs::path Resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path target = path;
    // The hop limit ends a circle of links. A relative link counts from the link's own folder:
    // /a/b naming c.png gives /a/c.png.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

void WriteInPlace(const std::string& shown, const fs::path& target, std::string_view bytes)
{
    // Neither creates nor truncates, since the target is known to exist.
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) Fail(shown, std::strerror(errno));
    if (const int err = WriteAll(fd.get(), bytes)) Fail(shown, std::strerror(err));
    if (const int err = fd.Close()) Fail(shown, std::strerror(err));
}

}  // namespace

void WriteFileWhole(const std::string& path, std::string_view bytes)
{
    // Renaming onto a link would replace the link itself, so the file it names becomes the target.
    const fs::path target = Resolved(path);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_directory(status)) Fail(path, "it is a folder");
        WriteInPlace(path, target, bytes);
        return;
    }

    // Frames of a sequence usually go into a folder of their own; make it when it is missing.
    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) Fail(path, "cannot create the folder '" + folder.string() + "': " + ec.message());
    }
    // The same folder keeps the rename within one file system, where it is atomic.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) Fail(path, std::strerror(errno));
    // mkostemp has put the real name into pattern by now; guarding it earlier could unlink a name
    // that was never created.
    TemporaryFile temporary(pattern);
    // The permissions a newly created file gets (mkstemp makes it private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    if (::fchmod(fd.get(), 0666 & ~mask) != 0) Fail(path, std::strerror(errno));
    if (const int err = WriteAll(fd.get(), bytes)) Fail(path, std::strerror(err));
    // EINVAL means the file does not support syncing, which is no reason to give up.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) Fail(path, std::strerror(errno));
    // Closed before the rename, so that a late write error leaves the old target in place.
    if (const int err = fd.Close()) Fail(path, std::strerror(err));
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) Fail(path, std::strerror(errno));
    temporary.Kept();
}

}  // namespace pilo::cli
