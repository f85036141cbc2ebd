/*
 * Runs work in a forked child and tells the parent how it went. One path traces the child, counts
 * its system call stops and can kill it at a chosen one. The other gives the child a tmpfs in its
 * own namespaces and carries a text report back through a pipe. Both children leave through
 * _exit(), so changes they make in memory do not reach the parent.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace calden::test {

namespace {

constexpr int kNotTraced = 77;
constexpr unsigned long kTmpfsFlags = MS_NOSUID | MS_NODEV;

// Retries when a signal interrupts waitpid(). A traced child's stops are returned too, so callers
// must test whether the child stopped or ended.
int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void killAndReap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    // A stop already on its way may be reported before the death, so the loop goes on until the
    // status is final.
    do
        status = waitFor(child);
    while (!WIFEXITED(status) && !WIFSIGNALED(status));
}

bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// In the child: a user and mount namespace of its own with a tmpfs at `folder`. Empty when it
// worked, else why not.
std::string enterSmallFilesystem(const std::string& folder, std::size_t bytes) {
    // Read before unshare(), since the new user namespace has no mapping for these ids yet. For
    // uid 1000 the map line becomes "0 1000 1".
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no namespace of our own: ") + std::strerror(errno);
    // Without privileges the kernel refuses the gid_map write until setgroups is denied, so this
    // comes first.
    writeText("/proc/self/setgroups", "deny");
    if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return std::string("no user mapping: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", kTmpfsFlags,
                ("size=" + std::to_string(bytes) + ",mode=0755").c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return {};
}

} // namespace

TracedRun RunKilledAt(const std::function<bool()>& work, std::optional<int> killAt) {
    TracedRun run;
    const pid_t child = ::fork();
    if (child < 0) {
        run.traced = false;
        return run;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(kNotTraced);
        ::raise(SIGSTOP);
        ::_exit(work() ? 0 : 1);
    }
    int status = waitFor(child);
    if (!WIFSTOPPED(status)) {
        run.traced = false;
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    // Zero on the first resume drops the SIGSTOP the child raised to wait for the parent; later
    // signals are held here and passed on.
    int pendingSignal = 0;
    for (;;) {
        // Tested before the child is resumed, so a `killAt` of 0 kills it before `work` begins.
        if (killAt && run.stops == *killAt) {
            killAndReap(child);
            run.killed = true;
            return run;
        }
        ::ptrace(PTRACE_SYSCALL, child, nullptr, pendingSignal);
        pendingSignal = 0;
        status = waitFor(child);
        if (WIFEXITED(status)) {
            run.succeeded = WEXITSTATUS(status) == 0;
            return run;
        }
        if (WIFSIGNALED(status))
            return run;
        // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system call stops, which tells them from a real
        // SIGTRAP.
        if (WSTOPSIG(status) == (SIGTRAP | 0x80))
            ++run.stops;
        else
            pendingSignal = WSTOPSIG(status);
    }
}

std::string RunOnSmallFilesystem(const std::string& folder, std::size_t bytes,
                                 const std::function<std::string(const Remount&)>& check) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "skip: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string report = enterSmallFilesystem(folder, bytes);
        if (!report.empty()) {
            report = "skip: " + report;
        } else {
            const Remount remount = [&](bool readOnly) {
                const unsigned long flags =
                    MS_REMOUNT | kTmpfsFlags |
                    (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
                return ::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
            };
            report = check(remount);
        }
        const bool sent = ::write(channel[1], report.data(), report.size()) ==
                          static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    // Drained before waiting: a report larger than the pipe holds would block the child in write()
    // while the parent waited for its end.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno != EINTR)
            break;
        if (count > 0)
            report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    const int status = child > 0 ? waitFor(child) : 0;
    if (child < 0)
        return "skip: no child process";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += "\nthe child process did not end normally";
    return report;
}

} // namespace calden::test
