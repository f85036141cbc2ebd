#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace calden::hivefile {

// File access for hive files: whole-file reads, a lock between writing processes, and atomic
// replacement.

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

// An exclusive lock on the hive at `path` for the lifetime of the object, shared by every
// process. It is a flock(2) on "<path>.lock", so a writer that dies releases it. The lock file is
// never removed: removing it would let two writers lock different files.
class WriteLock {
public:
    // Creates the directory of the hive when needed. Nothing when the lock file cannot be opened.
    static std::optional<WriteLock> acquire(const std::string& hivePath);

private:
    explicit WriteLock(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

// Writes `content` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so that readers see either the old or the new file. Only under the WriteLock of `path`,
// which the fixed name of the temporary file relies on.
bool replaceFile(const std::string& path, std::string_view content);

} // namespace calden::hivefile
