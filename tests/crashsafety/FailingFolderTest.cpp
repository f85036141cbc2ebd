// Saves into a read-only and into a full folder: a tmpfs of the test's own.

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Writers.h"
#include "support/TemporaryDirectory.h"

namespace calden::test {
namespace {

constexpr std::size_t kFilesystemBytes = 512 * 1024;

// Fills the file system of `folder` to the last byte.
bool fill(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    while (::write(fd, block.data(), 1) > 0) {
    }
    return ::close(fd) == 0 && full;
}

// Every writer saves version 1, then, in a folder that `spoil` made unwritable, must report its
// save of version 2 as failed and keep version 1.
std::string checkEveryWriter(const std::string& folder, const std::function<bool()>& spoil) {
    std::string failures;
    const std::vector<Writer> writers = AllWriters();
    for (const Writer& writer : writers) {
        if (!writer.save(folder, 1))
            failures += writer.name + ": the first save failed\n";
    }
    if (!spoil())
        return failures + "the folder could not be made unwritable\n";
    for (const Writer& writer : writers) {
        if (writer.save(folder, 2))
            failures += writer.name + ": a save that could not be written was reported done\n";
        if (writer.version(folder) != 1)
            failures += writer.name + ": the old file was not kept\n";
    }
    return failures;
}

void expectReport(const std::string& report) {
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

TEST(FailingFolder, ReadOnlyFolderGivesAReportedFailureAndTheOldFiles) {
    TemporaryDirectory folder;
    expectReport(RunOnSmallFilesystem(folder.path(), kFilesystemBytes, [&](const Remount& remount) {
        return checkEveryWriter(folder.path(), [&] { return remount(true); });
    }));
}

TEST(FailingFolder, FullFolderGivesAReportedFailureAndTheOldFiles) {
    TemporaryDirectory folder;
    expectReport(RunOnSmallFilesystem(folder.path(), kFilesystemBytes, [&](const Remount&) {
        return checkEveryWriter(folder.path(), [&] { return fill(folder.path()); });
    }));
}

} // namespace
} // namespace calden::test
