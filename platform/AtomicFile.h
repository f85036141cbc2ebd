#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace calden::atomicfile {

// File access shared by everything the program saves (settings, project files, the simulated
// plant): whole-file reads, a lock between writing processes, and atomic replacement that
// leaves either the old or the new file, also when the writer is killed.

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // False when the close reports an error, such as a write that did not reach the file.
    bool close();

private:
    int fd_ = -1;
};

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string content;
    int error = 0; // errno, when Failed
};

ReadResult readFile(const std::string& path);

// An exclusive lock on the file at `path` for the lifetime of the object, shared by every
// process: a read, change and write of the file under it loses no other process's change. It is
// a flock(2) on "<path>.lock", so a writer that dies releases it. The lock file is never
// removed: removing it would let two writers lock different files.
class WriteLock {
public:
    // Creates the directory of the file when needed. Nothing when the lock file cannot be opened.
    static std::optional<WriteLock> acquire(const std::string& path);

private:
    explicit WriteLock(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

// Writes `content` to a hidden temporary file beside `path` (".<name>.tmp<number>"), flushes it
// to disk, renames it over `path` and flushes the directory, so that readers and a crash see
// either the old or the new file. A replaced file keeps its permissions. Temporary files of
// earlier writes to `path` whose writer has died are removed first; those of a write running in
// another process are left alone (each writer holds a lock on its own temporary file). The
// error of the step that failed, or none.
std::error_code replaceFile(const std::string& path, std::string_view content);

// Whether `fileName` (without directory) is a temporary file name replaceFile uses for
// `targetName`.
bool isTemporaryName(std::string_view fileName, std::string_view targetName);

} // namespace calden::atomicfile
