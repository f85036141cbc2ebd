/*
 * Exercises replaceFile on real files in a temporary directory: which leftover temporary files it
 * clears away, what it keeps of the replaced file, and what remains after a failure. It returns an
 * error code, so a false result means success. namesIn lists the directory afterwards, which also
 * reveals any temporary file left behind.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden::atomicfile {
namespace {

using ::testing::UnorderedElementsAre;

std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Temporary files left by writers that died are removed by the next write to the same file;
// one a live writer holds, and every file of another naming, stays.
TEST(AtomicFile, NextWriteRemovesTheTemporaryFilesOfDeadWritersOnly) {
    test::TemporaryDirectory directory;
    // Only a dot, the target's name, ".tmp" and nothing but digits after it make a leftover of
    // Pump.qmx. Thus .Pump.qmx.tmp1 goes, while .Pump.qmx.tmp12x stays, and so does
    // .Pump.qmx.tmp7.tmp8.
    for (const char* name :
         {".Pump.qmx.tmp1", ".Pump.qmx.tmp4294967295", ".Pump.qmx.tmp", "Pump.qmx.tmp12",
          ".Pump.qmx.tmp12x", ".Pump.pfr.tmp12", ".Other.qmx.tmp3", ".Pump.qmx.tmp7.tmp8"})
        directory.write(name, "partial");
    // A write running in another process holds its temporary file locked.
    directory.write(".Pump.qmx.tmp99", "being written");
    // flock belongs to the open file description, so a lock taken here blocks another open of the
    // file even within this process.
    FileDescriptor live(::open(directory.file(".Pump.qmx.tmp99").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(live);
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);

    EXPECT_FALSE(replaceFile(directory.file("Pump.qmx"), "new"));

    EXPECT_EQ(test::ReadFileContent(directory.file("Pump.qmx")), "new");
    EXPECT_THAT(namesIn(directory.path()),
                UnorderedElementsAre("Pump.qmx", ".Pump.qmx.tmp99", ".Pump.qmx.tmp",
                                     "Pump.qmx.tmp12", ".Pump.qmx.tmp12x", ".Pump.pfr.tmp12",
                                     ".Other.qmx.tmp3", ".Pump.qmx.tmp7.tmp8"));
    // Closing the descriptor drops the lock, and the same file now counts as left by a dead
    // writer.
    live.close();
    EXPECT_FALSE(replaceFile(directory.file("Pump.qmx"), "newer"));
    EXPECT_EQ(namesIn(directory.path()).count(".Pump.qmx.tmp99"), 0u);
}

TEST(AtomicFile, FailedWriteSaysWhyAndLeavesTheOldFile) {
    test::TemporaryDirectory directory;
    const std::string path = directory.write("settings.reg", "old");
    ::chmod(path.c_str(), 0640);
    EXPECT_FALSE(replaceFile(path, "new"));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";

    EXPECT_EQ(replaceFile(directory.file("missing/settings.reg"), "new"),
              std::errc::no_such_file_or_directory);
    // Writing Taken/keep makes Taken a directory, which a file cannot replace.
    directory.write("Taken/keep", "x");
    EXPECT_TRUE(replaceFile(directory.file("Taken"), "new"));
    EXPECT_EQ(test::ReadFileContent(directory.file("Taken/keep")), "x");
    // A path ending in a slash names no file.
    EXPECT_TRUE(replaceFile(directory.path() + "/", "new"));
    EXPECT_EQ(test::ReadFileContent(path), "new");
    // The failed writes left no temporary files.
    EXPECT_THAT(namesIn(directory.path()), UnorderedElementsAre("settings.reg", "Taken"));
}

} // namespace
} // namespace calden::atomicfile
