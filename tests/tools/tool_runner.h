// Runs pilo-render as a user's shell would, in a folder of its own, optionally under resource limits.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pilo::testing {

struct ToolRun {
    int exit = -1;  // the exit status, or 128 + signal
    std::string out, err;
};

struct Limits {
    long file_size = -1;      // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored (as `ulimit -f` in a script that
                              // traps it): writes past it fail with EFBIG
    long address_space = -1;  // RLIMIT_AS in bytes
    bool sigxfsz_default = false;  // leave SIGXFSZ at its default (a plain `ulimit -f`): it would kill the tool
};

inline std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Starts the tool with `args` in `folder`; FinishTool collects it. Output goes through files, so a large
// listing cannot block.
inline pid_t StartTool(const std::filesystem::path& folder, const std::vector<std::string>& args, Limits limits = {})
{
    const std::filesystem::path out_path = folder / ".stdout", err_path = folder / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        // As an interactive shell starts a command, whatever the test runner ignores.
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(sig, SIG_DFL);
        if (limits.file_size >= 0) {
            if (!limits.sigxfsz_default) ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
            const rlimit limit{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.address_space >= 0) {
            const rlimit limit{static_cast<rlim_t>(limits.address_space), static_cast<rlim_t>(limits.address_space)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(PILO_RENDER_PATH)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(PILO_RENDER_PATH, argv.data());
        ::_exit(127);
    }
    return pid;
}

inline ToolRun FinishTool(const std::filesystem::path& folder, pid_t pid)
{
    const std::filesystem::path out_path = folder / ".stdout", err_path = folder / ".stderr";
    ToolRun run;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (auto [path, text] : {std::pair{out_path, &run.out}, std::pair{err_path, &run.err}}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd >= 0) *text = ReadAll(fd), ::close(fd);
        std::filesystem::remove(path);
    }
    return run;
}

inline ToolRun RunTool(const std::filesystem::path& folder, const std::vector<std::string>& args, Limits limits = {})
{
    return FinishTool(folder, StartTool(folder, args, limits));
}

// The names in a folder and its subfolders, relative to it (symbolic links included, not followed).
inline std::set<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory()) names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// A fresh empty folder for one test.
inline std::filesystem::path FreshFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pilo_cli_" + name + "_" +
                                                                                   std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace pilo::testing
