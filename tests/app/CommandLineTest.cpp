#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(CommandLine, SwitchesAfterSlashOrMinusInAnyCase) {
    const CommandLine line =
        CommandLine::Parse({"/REGSERVER", "-Embedding", "file.qmx", "/unknown", "Automation"});
    EXPECT_TRUE(line.registerServer);
    EXPECT_TRUE(line.embedding);
    EXPECT_FALSE(line.automation) << "a name without / or - is ignored";
    EXPECT_FALSE(line.unregisterServer);

    EXPECT_TRUE(CommandLine::Parse({"-unregister"}).unregisterServer);
    EXPECT_TRUE(CommandLine::Parse({"/UnRegServer"}).unregisterServer);
    EXPECT_TRUE(CommandLine::Parse({"-Register"}).registerServer);
    EXPECT_TRUE(CommandLine::Parse({"/automation"}).automation);
    EXPECT_FALSE(CommandLine::Parse({"/", "-", ""}).registerServer);
}

} // namespace
} // namespace calden
