#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace calden::atomicfile {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
// Tries at names for a temporary file before giving up.
constexpr int kCreateAttempts = 16;

template <typename Call>
auto retryOnInterrupt(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR)
        result = call();
    return result;
}

std::error_code lastError() {
    return {errno, std::generic_category()};
}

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

struct Place {
    std::string directory; // "." for a bare file name
    std::string prefix;    // directory and "/", or nothing
    std::string name;
};

Place placeOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", {}, path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(0, slash + 1),
            path.substr(slash + 1)};
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file at `path`: a cleaner may have removed it meanwhile.
bool stillNamed(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           sameFile(opened, named);
}

// Removes the temporary file `path` when no writer holds it. The lock is taken before the
// removal and the name checked under it, so a file that a live writer has just created, or
// renamed away, is never touched.
void removeIfAbandoned(const std::string& path) {
    FileDescriptor fd(
        retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); }));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    if (stillNamed(fd.get(), path))
        ::unlink(path.c_str());
}

void removeAbandonedTemporaries(const Place& place) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(place.directory.c_str()),
                                                        ::closedir);
    if (!directory)
        return;
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (isTemporaryName(entry->d_name, place.name))
            abandoned.push_back(place.prefix + entry->d_name);
    }
    for (const std::string& path : abandoned)
        removeIfAbandoned(path);
}

// A temporary's number, always ten digits: every number takes the same steps, so that a random
// one changes no path the program takes (a fuzzing run from a fixed seed stays the same run).
std::string temporaryNumber(std::uint32_t value) {
    std::string digits(10, '0');
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        *digit = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return digits;
}

// A new temporary file beside the target, locked for as long as it is open.
FileDescriptor createTemporary(const Place& place, std::string* path, std::error_code* error) {
    std::random_device random;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        *path = place.prefix + "." + place.name + std::string(kTemporaryMark) +
                temporaryNumber(random());
        FileDescriptor fd(retryOnInterrupt(
            [&] { return ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            *error = lastError();
            return {};
        }
        // A cleaner that took the new file for an abandoned one has it locked or removed.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNamed(fd.get(), *path))
            return fd;
    }
    *error = std::make_error_code(std::errc::file_exists);
    return {};
}

void syncDirectory(const Place& place) {
    const FileDescriptor fd(::open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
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
        const bool missing = error == ENOENT || error == ENOTDIR;
        return {missing ? ReadStatus::Missing : ReadStatus::Failed, {}, error};
    }
    ReadResult result{ReadStatus::Ok, {}, 0};
    struct stat status {};
    if (::fstat(fd.get(), &status) == 0 && status.st_size > 0)
        result.content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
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

std::optional<WriteLock> WriteLock::acquire(const std::string& path) {
    std::error_code ignored; // a directory that cannot be made shows as a lock that cannot open
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const std::string lockPath = path + ".lock";
    FileDescriptor fd(retryOnInterrupt(
        [&] { return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); }));
    if (!fd || retryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX); }) != 0)
        return std::nullopt;
    return WriteLock(std::move(fd));
}

bool isTemporaryName(std::string_view fileName, std::string_view targetName) {
    if (!fileName.starts_with('.'))
        return false;
    fileName.remove_prefix(1);
    if (!fileName.starts_with(targetName))
        return false;
    fileName.remove_prefix(targetName.size());
    if (!fileName.starts_with(kTemporaryMark))
        return false;
    fileName.remove_prefix(kTemporaryMark.size());
    return !fileName.empty() && std::all_of(fileName.begin(), fileName.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
}

std::error_code replaceFile(const std::string& path, std::string_view content) {
    const Place place = placeOf(path);
    if (place.name.empty())
        return std::make_error_code(std::errc::is_a_directory);
    removeAbandonedTemporaries(place);

    std::string temporary;
    std::error_code error;
    FileDescriptor fd = createTemporary(place, &temporary, &error);
    if (!fd)
        return error;
    // A replaced file keeps its permissions: the machine hive must stay readable by every user,
    // whatever the writer's umask.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0)
        ::fchmod(fd.get(), existing.st_mode & 07777);
    // The temporary file stays open, and so locked, until it has its final name.
    if (!writeAll(fd.get(), content) || ::fsync(fd.get()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = lastError();
        ::unlink(temporary.c_str());
        return error;
    }
    fd.close();
    // The rename reaches the disk with its directory.
    syncDirectory(place);
    return {};
}

} // namespace calden::atomicfile
