// What "--version" and "--help" print, and the real program printing it where there is no
// display, no settings and no session bus.

#include "app/ProgramInformation.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

using ::testing::HasSubstr;

const std::string kVersionLine = "calden " CALDEN_VERSION "\n";

TEST(ProgramInformationTest, VersionIsTheProgramNameAndItsVersion) {
    EXPECT_EQ(VersionText(), kVersionLine);
}

TEST(ProgramInformationTest, UsageNamesEverySwitchSettingsFileAndVariable) {
    const std::string usage = UsageText();
    for (const char* expected :
         {"Usage: calden", "-Embedding", "-Automation", "-RegServer", "-Register", "-UnregServer",
          "-Unregister", "-Version", "--version", "-Help", "--help", "-h", "-?",
          "calden/machine.reg", "$XDG_CONFIG_DIRS", "/etc/xdg", "$XDG_CONFIG_HOME/calden/user.reg",
          "$XDG_DATA_HOME/calden/classes.reg", "CALDEN_SIMULATED_PLANT"}) {
        EXPECT_THAT(usage, HasSubstr(expected));
    }
    // Read in terminals of 80 columns, and ended like every text file.
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(usage.back(), '\n');
}

// The manual page is written by hand (it says more than the usage: files, exit status), so it
// is held to the usage here: every switch the usage lists is one the program takes, and the
// manual page names it.
TEST(ProgramInformationTest, ManualPageNamesEverySwitchTheUsageLists) {
    std::ifstream file(CALDEN_SOURCE_DIR "/packaging/calden.1");
    ASSERT_TRUE(file) << "packaging/calden.1";
    std::string manual{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (std::size_t at = 0; (at = manual.find("\\-", at)) != std::string::npos;)
        manual.erase(at, 1); // the page's "\-" is a "-"

    std::vector<std::string> switches;
    std::istringstream lines(UsageText());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0)
            continue;
        std::istringstream words(line.substr(0, line.find("   ", 2)));
        for (std::string word; words >> word;)
            switches.push_back(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
    }
    ASSERT_EQ(switches.size(), 12u);
    for (const std::string& name : switches) {
        SCOPED_TRACE(name);
        const CommandLine line = CommandLine::Parse({"calden", name});
        EXPECT_TRUE(line.embedding || line.automation || line.registerServer ||
                    line.unregisterServer || line.version || line.help);
        EXPECT_THAT(manual, HasSubstr(name));
    }
}

TEST(ProgramInformationTest, OnlyVersionAndHelpEndTheRunWithText) {
    struct Case {
        const char* name;
        CommandLine line;
        std::optional<std::string> printed;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt},
        {"registration", {.registerServer = true}, std::nullopt},
        {"version", {.version = true}, VersionText()},
        {"help", {.help = true}, UsageText()},
        {"both: help", {.version = true, .help = true}, UsageText()},
        {"version before registration", {.registerServer = true, .version = true}, VersionText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InformationToPrint(c.line), c.printed);
    }
}

// The real program, as from a terminal without a desktop session: it prints, ends, and leaves
// no settings behind.
class ProgramPrintsTest : public testing::Test {
protected:
    ProgramPrintsTest() {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromStdString("unix:path=" + root.file("no-bus")));
        program.setProcessEnvironment(environment);
    }

    void run(const QString& argument) {
        program.start(QStringLiteral(CALDEN_EXECUTABLE), {argument});
        ASSERT_TRUE(program.waitForFinished(60'000)) << "calden did not end";
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    }

    int argc = 1;
    char name[7] = "prints";
    char* argv[2] = {name, nullptr};
    const QCoreApplication application{argc, argv};
    const test::TemporaryDirectory root;
    QProcessEnvironment environment = test::TerminalEnvironmentIn(root);
    QProcess program;
};

TEST_F(ProgramPrintsTest, VersionAndHelpPrintAndEndWithoutDisplayOrSettings) {
    struct Case {
        const char* argument;
        std::string printed;
    };
    for (const Case& c : {Case{"--version", kVersionLine}, Case{"/HELP", UsageText()}}) {
        SCOPED_TRACE(c.argument);
        run(QString::fromLatin1(c.argument));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), c.printed);
        EXPECT_EQ(program.readAllStandardError().toStdString(), "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(root.path())) << "no settings file was made";
}

TEST_F(ProgramPrintsTest, OutputThatCannotBeWrittenEndsInFailure) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    run(QStringLiteral("--help"));
    EXPECT_NE(program.exitCode(), 0);
}

} // namespace
} // namespace calden
