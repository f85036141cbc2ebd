/*
 * Checks that project data written to disk reads back equal, and that failed reads and writes do
 * no damage. The tests share one sample project and each works in its own temporary directory. The
 * failure tests first put known data in place, in memory or on disk, then provoke the error and
 * compare against that data, so a partial change shows up as well as a wrong return value.
 */
#include "pluginframe/ProjectDataFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden::pluginframe {
namespace {

// Builds a new value on each call, so a test can alter its copy and still compare with a fresh
// one. The parameters cover markup characters, a line break, a tab and an empty value; the second
// device covers address 0 and an empty parameter list.
ProjectData pressureProject() {
    return {{{"PT-101",
              "PressureTransmitter",
              12,
              {{"RangeLower", "0"},
               {"RangeUpper", "16.000"},
               {"Unit", "bar"},
               {"Damping", "1.5"},
               {"Note", "a \"quoted\" <text> & more\nwith a line break\tand a tab"},
               {"Empty", ""}}},
             {"TT-201", "TemperatureTransmitter", 0, {}}}};
}

TEST(ProjectDataFile, WrittenValuesComeBackExactly) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("Pump.pfr");
    std::string error;
    ASSERT_TRUE(WriteProjectData(path, pressureProject(), &error)) << error;
    ProjectData read;
    ASSERT_TRUE(ReadProjectData(path, &read, &error)) << error;
    EXPECT_EQ(read, pressureProject());

    // Writing again replaces the file as a whole.
    ASSERT_TRUE(WriteProjectData(path, ProjectData{}, &error));
    // The target still holds the two devices from the first read, so an empty result also proves
    // that reading replaces old contents instead of adding to them.
    ASSERT_TRUE(ReadProjectData(path, &read, &error));
    EXPECT_TRUE(read.devices.empty());
}

TEST(ProjectDataFile, FilesThatAreNoProjectAreRefusedWithAReasonAndChangeNothing) {
    test::TemporaryDirectory directory;
    struct Case {
        const char* name;
        const char* content; // none: no file
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"not XML", "device list"},
        {"another document", "<Project name=\"x\"/>"},
        {"device without tag", "<PlugInFrameProject><Device address=\"1\"/></PlugInFrameProject>"},
        {"address out of range",
         "<PlugInFrameProject><Device tag=\"A\" address=\"127\"/></PlugInFrameProject>"},
        {"address not a number",
         "<PlugInFrameProject><Device tag=\"A\" address=\"1a\"/></PlugInFrameProject>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file(std::string(c.name) + ".pfr");
        if (c.content != nullptr)
            directory.write(std::string(c.name) + ".pfr", c.content);
        // Filled beforehand so that a reader which clears or half fills its output before failing
        // is caught by the comparison below.
        ProjectData data = pressureProject();
        std::string error;
        EXPECT_FALSE(ReadProjectData(path, &data, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(data, pressureProject());
    }
}

TEST(ProjectDataFile, FailedWriteLeavesThePreviousFile) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("Pump.pfr");
    std::string error;
    ASSERT_TRUE(WriteProjectData(path, pressureProject(), &error));
    const std::string before = calden::test::ReadFileContent(path);
    std::string reason;
    EXPECT_FALSE(
        WriteProjectData(directory.file("missing/Pump.pfr"), pressureProject(), &error, &reason));
    EXPECT_NE(error.find("missing/Pump.pfr"), std::string::npos);
    EXPECT_FALSE(reason.empty()) << "the system's reason, for the user";
    EXPECT_NE(error.find(reason), std::string::npos);
    // A directory standing where the file should go is not replaced.
    std::filesystem::create_directories(directory.file("Taken.pfr"));
    EXPECT_FALSE(WriteProjectData(directory.file("Taken.pfr"), pressureProject(), &error));
    EXPECT_TRUE(std::filesystem::is_directory(directory.file("Taken.pfr")));
    EXPECT_EQ(calden::test::ReadFileContent(path), before);
}

TEST(ProjectDataFile, ValuesTheFileCannotKeepFailTheWriteWithAReason) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("Pump.pfr");
    std::string error;
    ASSERT_TRUE(WriteProjectData(path, pressureProject(), &error));
    const std::string before = calden::test::ReadFileContent(path);
    // In order: a control character, a UTF-8 lead byte without its continuation, the noncharacter
    // U+FFFF, an encoded surrogate (U+DFFF), and an embedded NUL. The last needs the explicit
    // length 3, since construction from a plain literal would stop at the NUL, and its split
    // literal keeps the 5 out of the octal escape.
    const std::string values[] = {"1\x02", "\xc3", "\xef\xbf\xbf", "\xed\xbf\xbf",
                                  std::string("1\0"
                                              "5",
                                              3)};
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        ProjectData data = pressureProject();
        data.devices[0].parameters[0].value = value;
        std::string reason;
        EXPECT_FALSE(WriteProjectData(path, data, &error, &reason));
        EXPECT_NE(error.find("PT-101"), std::string::npos) << error;
        EXPECT_FALSE(reason.empty());
        // Starts again from good data so that only the tag can cause this second failure.
        data = pressureProject();
        data.devices[1].tag = value;
        EXPECT_FALSE(WriteProjectData(path, data, &error));
        EXPECT_EQ(calden::test::ReadFileContent(path), before);
    }
}

} // namespace
} // namespace calden::pluginframe
