/*
 * Reads, locks and replaces whole files through descriptors that close themselves. A writer first
 * acquires the lock, which also creates the directory, and keeps it while calling replaceFile.
 * Replacement writes, syncs and closes a temporary file before renaming it, and any failure up to
 * the rename leaves the old file in place. Reading takes no lock, since the rename swaps the files
 * in one step.
 */
#include "platform/HiveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace calden::hivefile {

namespace {

template <typename Call>
auto retryOnInterrupt(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

// A write may take only part of the content, so the part taken is cut off the front and the loop
// goes on with the rest. An interrupted call is repeated with nothing cut off.
bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno != EINTR)
            return false;
        if (written > 0)
            content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::close() {
    if (fd_ < 0)
        return true;
    // Not retried on EINTR: Linux has closed the descriptor anyway.
    return ::close(std::exchange(fd_, -1)) == 0;
}

ReadResult readFile(const std::string& path) {
    FileDescriptor fd(retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (!fd) {
        const int error = errno;
        // ENOTDIR means that a part of the path is a file where a directory is needed, so the hive
        // cannot exist there either.
        const bool missing = error == ENOENT || error == ENOTDIR;
        return {missing ? ReadStatus::Missing : ReadStatus::Failed, {}, error};
    }
    ReadResult result{ReadStatus::Ok, {}, 0};
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count == 0)
            return result;
        if (count < 0 && errno != EINTR)
            return {ReadStatus::Failed, {}, errno};
        if (count > 0)
            result.content.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<WriteLock> WriteLock::acquire(const std::string& hivePath) {
    std::error_code ignored; // a directory that cannot be made shows as a lock that cannot open
    std::filesystem::create_directories(std::filesystem::path(hivePath).parent_path(), ignored);
    const std::string lockPath = hivePath + ".lock";
    FileDescriptor fd(retryOnInterrupt(
        [&] { return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); }));
    // Without LOCK_NB this waits for as long as another holder keeps the lock.
    if (!fd || retryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX); }) != 0)
        return std::nullopt;
    return WriteLock(std::move(fd));
}

bool replaceFile(const std::string& path, std::string_view content) {
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str()); // left by a writer that died
    FileDescriptor fd(retryOnInterrupt(
        [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
    if (!fd)
        return false;
    // The machine hive must stay readable by every user, whatever the writer's umask.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0)
        ::fchmod(fd.get(), existing.st_mode & 07777);
    // Synced before the rename; otherwise a crash could leave the new name on a file whose content
    // never reached the disk.
    bool written = writeAll(fd.get(), content) && ::fsync(fd.get()) == 0;
    // The close stands first so that it runs even after a failed write, and its own error counts
    // as a failure too.
    written = fd.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename reaches the disk with its directory.
    const auto directory = std::filesystem::path(path).parent_path();
    FileDescriptor directoryFd(
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place, so a failure here does not change the result.
    if (directoryFd)
        ::fsync(directoryFd.get());
    return true;
}

} // namespace calden::hivefile
