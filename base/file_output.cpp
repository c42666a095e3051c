#include "base/file_output.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <filesystem>
#include <stdexcept>

namespace pilo {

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
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The temporary file being written, where the interrupt watcher finds it: one at a time, as files are
// written one after the other. The watcher holds the lock from the moment it removes the file until the
// program ends, so no temporary file is made or renamed in between.
struct PendingFile {
    std::mutex mutex;
    std::string path;
};

PendingFile& Pending()
{
    static PendingFile pending;
    return pending;
}

// The temporary file, made from a mkstemp pattern and removed unless it was renamed into place, also when
// an interrupt ends the program. Throws std::runtime_error naming `shown` when it cannot be made.
class TemporaryFile {
public:
    TemporaryFile(std::string pattern, const std::string& shown)
    {
        std::lock_guard lock(Pending().mutex);
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) Fail(shown, std::strerror(errno));
        ::close(fd);
        path_ = Pending().path = pattern;
    }
    ~TemporaryFile()
    {
        std::lock_guard lock(Pending().mutex);
        Pending().path.clear();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }
    // Renames the file into place; errno on failure.
    int RenameTo(const fs::path& target)
    {
        std::lock_guard lock(Pending().mutex);
        if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
        Pending().path.clear();
        path_.clear();
        return 0;
    }

private:
    std::string path_;
};

// The hidden name of the temporary file beside `target`: within the longest name the folder takes, so
// that a target of a legal long name can be written.
std::string TemporaryPattern(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    const std::string name = target.filename().string();
    constexpr size_t kAround = 8;  // "." before, ".XXXXXX" after
    const std::string kept = name.substr(0, std::min(name.size(), static_cast<size_t>(longest) - kAround));
    return (folder / ("." + kept + ".XXXXXX")).string();
}

// What a symbolic link finally names; the path itself otherwise.
fs::path Resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path target = path;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Why a name that exists cannot be written whole; empty for a regular file.
std::string NotRegular(const fs::file_status& status)
{
    switch (status.type()) {
    case fs::file_type::regular: return "";
    case fs::file_type::directory: return "it is a folder";
    case fs::file_type::fifo: return "it is a named pipe, not a regular file";
    case fs::file_type::character:
    case fs::file_type::block: return "it is a device, not a regular file";
    case fs::file_type::socket: return "it is a socket, not a regular file";
    default: return "it is not a regular file";
    }
}

}  // namespace

fs::path CheckOutputTarget(const std::string& path)
{
    const fs::path target = Resolved(path);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) Fail(path, ec.message());
    if (fs::exists(status)) {
        if (const std::string why = NotRegular(status); !why.empty()) Fail(path, why);
        return target;
    }
    // A new name through a symbolic link goes into a folder that is there: folders are made only along the path
    // as typed, never along where a link points.
    if (target != fs::path(path)) {
        const fs::path folder = target.parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec))
            Fail(path, "it is a symbolic link to '" + target.string() + "', whose folder does not exist");
    }
    return target;
}

void WriteFileWhole(const std::string& path, std::string_view bytes)
{
    // Frames of a sequence usually go into a folder of their own; the missing folders of the path as typed are
    // made (a link among them that points nowhere is not followed: it stands in the way as a file would).
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            // The usual cause: a symbolic link along the path that points nowhere ("File exists" says little).
            fs::path part;
            for (const fs::path& piece : folder) {
                part /= piece;
                std::error_code link_ec;
                if (fs::is_symlink(fs::symlink_status(part, link_ec)) && !fs::exists(part, link_ec))
                    Fail(path, "cannot create the folder '" + folder.string() + "': '" + part.string() +
                                   "' is a symbolic link to '" + fs::read_symlink(part, link_ec).string() +
                                   "', which does not exist");
            }
            Fail(path, "cannot create the folder '" + folder.string() + "': " + ec.message());
        }
    }
    const fs::path target = CheckOutputTarget(path);
    // A file the user may not write is not replaced (as the shell's '>' and cp refuse it); one that is
    // replaced keeps its permissions.
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        Fail(path, "the file is read-only");
    TemporaryFile temporary(TemporaryPattern(target), path);
    Descriptor fd(::open(temporary.path().c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) Fail(path, std::strerror(errno));
    // The permissions a newly created file gets (mkstemp makes it private), or those of the file replaced.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = replacing ? existing.st_mode & 0777 : 0666 & ~mask;
    if (::fchmod(fd.get(), mode) != 0) Fail(path, std::strerror(errno));
    if (const int err = WriteAll(fd.get(), bytes)) Fail(path, std::strerror(err));
    if (::fsync(fd.get()) != 0 && errno != EINVAL) Fail(path, std::strerror(errno));
    if (const int err = fd.Close()) Fail(path, std::strerror(err));
    if (const int err = temporary.RenameTo(target)) Fail(path, std::strerror(err));
}

void RemoveTemporaryFilesOnInterrupt()
{
    // A file-size limit then fails the write with EFBIG, which is reported, instead of killing silently.
    ::signal(SIGXFSZ, SIG_IGN);
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)  // kept as nohup or `&` set it
            sigaddset(&interrupts, sig);
    }
    // Blocked here, in the first thread, and so in every thread made later: only the watcher takes them,
    // outside any signal handler, so it may lock and wait like any code.
    ::pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    std::thread([interrupts] {
        int sig = 0;
        while (::sigwait(&interrupts, &sig) != 0) {
        }
        Pending().mutex.lock();  // never unlocked: the program ends here
        if (!Pending().path.empty()) ::unlink(Pending().path.c_str());
        // Ends as the signal would have ended the program, so the caller sees 128 + sig.
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }).detach();
}

}  // namespace pilo
