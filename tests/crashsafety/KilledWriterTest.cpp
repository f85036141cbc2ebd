// Each save killed at every one of its system calls in turn.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Writers.h"
#include "support/TemporaryDirectory.h"

namespace calden::test {
namespace {

using ::testing::UnorderedElementsAreArray;

class KilledWriterTest : public testing::TestWithParam<Writer> {};

// After a save killed at any step the file is the old or the new one, whole; temporary files
// the killed saves left are gone after the next save.
TEST_P(KilledWriterTest, LeavesTheOldOrTheNewFileAndTheNextSaveLeavesNoStrayFile) {
    const Writer& writer = GetParam();
    TemporaryDirectory folder;
    ASSERT_TRUE(writer.save(folder.path(), 0));
    const TracedRun whole = RunKilledAt([&] { return writer.save(folder.path(), 1); }, {});
    if (!whole.traced)
        GTEST_SKIP() << "this system does not let a process trace its child";
    ASSERT_TRUE(whole.succeeded);
    ASSERT_EQ(writer.version(folder.path()), 1);

    int current = 1;
    int leftBehind = 0; // runs after which a file beside the saved ones was left
    std::vector<std::string> expected{writer.file};
    expected.insert(expected.end(), writer.companions.begin(), writer.companions.end());
    std::sort(expected.begin(), expected.end());
    for (int stop = 0; stop < whole.stops; ++stop) {
        SCOPED_TRACE("killed at stop " + std::to_string(stop) + " of " +
                     std::to_string(whole.stops));
        const int next = current + 1;
        const std::vector<std::string> before = FilesIn(folder.path());
        const TracedRun run = RunKilledAt([&] { return writer.save(folder.path(), next); }, stop);
        ASSERT_TRUE(run.killed || run.succeeded);
        const std::optional<int> version = writer.version(folder.path());
        ASSERT_TRUE(version == current || version == next)
            << "the file holds " << (version ? std::to_string(*version) : "nothing readable");
        if (FilesIn(folder.path()).size() > before.size())
            ++leftBehind;
        current = *version;
    }
    // The kills did hit saves in the middle, where a temporary file exists.
    EXPECT_GT(leftBehind, 0);
    RecordProperty("kills", whole.stops);
    RecordProperty("temporariesLeft", leftBehind);

    ASSERT_TRUE(writer.save(folder.path(), current + 1));
    EXPECT_EQ(writer.version(folder.path()), current + 1);
    EXPECT_THAT(FilesIn(folder.path()), UnorderedElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Files, KilledWriterTest, testing::ValuesIn(AllWriters()),
                         [](const testing::TestParamInfo<Writer>& writer) {
                             std::string name = writer.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace calden::test
