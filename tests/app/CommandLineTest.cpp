/*
 * Feeds argument lists to CommandLine::Parse and checks the boolean members of what it returns.
 * The first test parses one mixed list, so several switches must be found side by side. The second
 * walks a table with one argument per row and compares six members with the single one the row
 * names, so a row fails when its switch is missed and also when it sets another member.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(CommandLine, SwitchesAfterSlashOrMinusInAnyCase) {
    // Two of the five arguments count; the file name, the unknown switch and the bare word must
    // leave their neighbours' results untouched.
    const CommandLine line =
        CommandLine::Parse({"/REGSERVER", "-Embedding", "file.qmx", "/unknown", "Automation"});
    EXPECT_TRUE(line.registerServer);
    EXPECT_TRUE(line.embedding);
    EXPECT_FALSE(line.automation) << "a name without / or - is ignored";
    EXPECT_FALSE(line.unregisterServer);
    EXPECT_FALSE(line.version);
    EXPECT_FALSE(line.help);
}

// Which switch one argument sets, if any.
TEST(CommandLine, EachSwitchAndItsSpellings) {
    // Nothing matches none of the comparisons below, so such a row expects false six times.
    enum class Sets { Nothing, Embedding, Automation, Register, Unregister, Version, Help };
    struct Case {
        const char* name;
        const char* argument;
        Sets sets;
    };
    const Case cases[] = {
        {"embedding", "/embedding", Sets::Embedding},
        {"automation", "/automation", Sets::Automation},
        {"register", "-Register", Sets::Register},
        {"regserver", "/RegServer", Sets::Register},
        {"unregister", "-unregister", Sets::Unregister},
        {"unregserver", "/UnRegServer", Sets::Unregister},
        {"version after minus", "-version", Sets::Version},
        {"version after slash in capitals", "/VERSION", Sets::Version},
        {"version after double dash", "--version", Sets::Version},
        {"version after double dash in any case", "--Version", Sets::Version},
        {"help after minus", "-Help", Sets::Help},
        {"help after slash", "/HELP", Sets::Help},
        {"help after double dash", "--help", Sets::Help},
        {"short help", "-h", Sets::Help},
        {"short help after slash", "/H", Sets::Help},
        {"question mark after minus", "-?", Sets::Help},
        {"question mark after slash", "/?", Sets::Help},
        {"double dash only for version and help", "--regserver", Sets::Nothing},
        {"slash and dash", "/-version", Sets::Nothing},
        {"no introducer", "version", Sets::Nothing},
        {"introducer alone", "/", Sets::Nothing},
        {"double dash alone", "--", Sets::Nothing},
        {"empty", "", Sets::Nothing},
        {"a prefix of a name", "-vers", Sets::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed afresh for each row, so no switch carries over. For "-h" the first five members
        // must be false and help true.
        const CommandLine line = CommandLine::Parse({c.argument});
        EXPECT_EQ(line.embedding, c.sets == Sets::Embedding);
        EXPECT_EQ(line.automation, c.sets == Sets::Automation);
        EXPECT_EQ(line.registerServer, c.sets == Sets::Register);
        EXPECT_EQ(line.unregisterServer, c.sets == Sets::Unregister);
        EXPECT_EQ(line.version, c.sets == Sets::Version);
        EXPECT_EQ(line.help, c.sets == Sets::Help);
    }
}

} // namespace
} // namespace calden
