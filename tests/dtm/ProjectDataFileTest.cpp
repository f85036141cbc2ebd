/*
 * Checks how project data is written to an XML file and read back. One sample project goes through
 * a full round trip and also serves as the known content that failed calls must leave alone. A
 * failed read must not change the caller's data, and a failed write must not change the file on
 * disk; both give a message with the reason. Most tests therefore set up good data or a good file
 * first, provoke a failure and compare afterwards.
 */
#include "dtm/files/ProjectDataFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden::pluginframe {
namespace {

// The sample collects what is easily lost on the way: markup characters, quotes, an empty value,
// trailing spaces, trailing zeros as in "16.000", and a device without parameters. An XML reader
// turns a plain line break or tab in an attribute into a space and CR LF into a single line feed,
// so these survive only when written as character references. Just the third device has a
// connection, with unit id 255, one below the refused 256.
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
             {"TT-201", "TemperatureTransmitter", 0, {}},
             {"PT-401",
              "PressureTransmitter",
              0,
              {{"RangeUpper", "25"}},
              ModbusTcpConnection{"plc-7.plant.example", 1502, 255, "descriptions/pt & co.xml"}}},
            "Feed pumps <north> & \"south\"\r\n  second line "};
}

TEST(ProjectDataFile, WrittenValuesComeBackExactly) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("Pump.pfr");
    DtmMessage error;
    // The message is printed on failure, and the test stops because the rest needs the file.
    ASSERT_TRUE(WriteProjectData(path, pressureProject(), &error)) << error.id;
    ProjectData read;
    ASSERT_TRUE(ReadProjectData(path, &read, &error)) << error.id;
    EXPECT_EQ(read, pressureProject());
    // Indented, so that project files compare line by line.
    const std::string text = calden::test::ReadFileContent(path);
    // Two spaces per level: a device is indented by two and its parameters by four.
    EXPECT_NE(text.find("\n  <Device tag=\"TT-201\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n    <Parameter name=\"RangeLower\" value=\"0\"/>\n"), std::string::npos)
        << text;

    // Writing again replaces the file as a whole; no description, no element for it.
    ASSERT_TRUE(WriteProjectData(path, ProjectData{}, &error));
    // Reads into the object that still holds the sample project, so the comparison also shows that
    // a successful read replaces old devices and the old description.
    ASSERT_TRUE(ReadProjectData(path, &read, &error));
    EXPECT_EQ(read, ProjectData{});
    EXPECT_EQ(calden::test::ReadFileContent(path).find("Description"), std::string::npos);
}

TEST(ProjectDataFile, FilesWrittenBeforeTheDescriptionStillOpen) {
    test::TemporaryDirectory directory;
    const std::string path = directory.write(
        "Old.pfr",
        R"(<PlugInFrameProject version="1"><Device tag="PT-1" type="PressureTransmitter" )"
        R"(address="3"><Parameter name="RangeUpper" value="10"/></Device>)"
        R"(</PlugInFrameProject>)");
    ProjectData read;
    DtmMessage error;
    ASSERT_TRUE(ReadProjectData(path, &read, &error)) << error.id;
    // With neither connection nor description in the file, the device is read without a connection
    // and the description is empty.
    EXPECT_EQ(read,
              (ProjectData{{{"PT-1", "PressureTransmitter", 3, {{"RangeUpper", "10"}}}}, ""}));
}

TEST(ProjectDataFile, FilesThatAreNoProjectAreRefusedWithAReasonAndChangeNothing) {
    test::TemporaryDirectory directory;
    struct Case {
        const char* name;
        const char* content; // none: no file
        DtmMessage reason;
    };
    // The arguments are the lowest and highest address allowed, so 127 is the first one refused. A
    // device without a tag gets the same message, even though its address is valid.
    const DtmMessage badDevice("InvalidDeviceEntry", {"0", "126"});
    const Case cases[] = {
        {"missing", nullptr, DtmMessage("FileNotReadable")},
        {"not XML", "device list",
         DtmMessage("NotValidXmlAt", {"1", "1"}, "Start tag expected, '<' not found")},
        {"another document", "<Project name=\"x\"/>", DtmMessage("NotAProjectFile")},
        {"device without tag", "<PlugInFrameProject><Device address=\"1\"/></PlugInFrameProject>",
         badDevice},
        {"address out of range",
         "<PlugInFrameProject><Device tag=\"A\" address=\"127\"/></PlugInFrameProject>", badDevice},
        {"address not a number",
         "<PlugInFrameProject><Device tag=\"A\" address=\"1a\"/></PlugInFrameProject>", badDevice},
    };
    // The argument is the tag of the device whose connection was refused.
    const DtmMessage badConnection("InvalidConnectionEntry", {"A"});
    // Wraps the attributes in a project that is otherwise valid, so that a refusal can only come
    // from the connection.
    const auto withConnection = [](const std::string& attributes) {
        return "<PlugInFrameProject><Device tag=\"A\" address=\"0\"><Connection " + attributes +
               "/></Device></PlugInFrameProject>";
    };
    // Complete except for the kind, so it is itself the case without a kind, and the first case
    // only puts an unknown kind in front.
    const std::string good = R"(host="h" port="502" unitId="1" description="d.xml")";
    const std::string connectionCases[][2] = {
        {"another kind", "kind=\"Profibus\" " + good},
        {"no kind", good},
        {"no host", R"(kind="ModbusTcp" port="502" unitId="1" description="d.xml")"},
        {"no description", R"(kind="ModbusTcp" host="h" port="502" unitId="1")"},
        {"port 0", R"(kind="ModbusTcp" host="h" port="0" unitId="1" description="d.xml")"},
        {"port too big", R"(kind="ModbusTcp" host="h" port="65536" unitId="1" description="d")"},
        {"unit id too big", R"(kind="ModbusTcp" host="h" port="502" unitId="256" description="d")"},
        {"unit id missing", R"(kind="ModbusTcp" host="h" port="502" description="d")"},
    };
    for (const auto& [name, attributes] : connectionCases) {
        SCOPED_TRACE(name);
        const std::string path = directory.write(name + ".pfr", withConnection(attributes));
        // Filled beforehand, so that the comparison below notices a read that fails halfway but
        // has already changed something.
        ProjectData data = pressureProject();
        DtmMessage reason;
        EXPECT_FALSE(ReadProjectData(path, &data, &reason));
        EXPECT_EQ(reason, badConnection) << reason.id;
        EXPECT_EQ(data, pressureProject());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.file(std::string(c.name) + ".pfr");
        // For the case without content the path is passed on although no file was created there.
        if (c.content != nullptr)
            directory.write(std::string(c.name) + ".pfr", c.content);
        ProjectData data = pressureProject();
        DtmMessage reason;
        EXPECT_FALSE(ReadProjectData(path, &data, &reason));
        EXPECT_EQ(reason, c.reason) << reason.id << " " << reason.detail;
        EXPECT_EQ(data, pressureProject());
    }
}

TEST(ProjectDataFile, FailedWriteLeavesThePreviousFile) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("Pump.pfr");
    DtmMessage error;
    ASSERT_TRUE(WriteProjectData(path, pressureProject(), &error));
    const std::string before = calden::test::ReadFileContent(path);
    // The writer does not create the folder but reports that it is missing.
    EXPECT_FALSE(WriteProjectData(directory.file("missing/Pump.pfr"), pressureProject(), &error));
    EXPECT_EQ(error, DtmMessage("FolderMissing"));
    // A directory standing where the file should go is not replaced; the system words why.
    std::filesystem::create_directories(directory.file("Taken.pfr"));
    EXPECT_FALSE(WriteProjectData(directory.file("Taken.pfr"), pressureProject(), &error));
    EXPECT_EQ(error.id, "SystemError");
    // The wording comes from the system and differs between machines, so the test only requires
    // that there is some.
    ASSERT_EQ(error.arguments.size(), 1U);
    EXPECT_FALSE(error.arguments[0].text.empty());
    EXPECT_TRUE(std::filesystem::is_directory(directory.file("Taken.pfr")));
    // Neither of the two failed writes to other paths has touched the first file.
    EXPECT_EQ(calden::test::ReadFileContent(path), before);
}

TEST(ProjectDataFile, ValuesTheFileCannotKeepFailTheWriteWithAReason) {
    test::TemporaryDirectory directory;
    const std::string path = directory.file("Pump.pfr");
    DtmMessage error;
    ASSERT_TRUE(WriteProjectData(path, pressureProject(), &error));
    const std::string before = calden::test::ReadFileContent(path);
    // The last value is given its length of 3, as the zero byte would otherwise end the string
    // after "1". Its literal is split because "\05" would be read as one octal escape instead of a
    // zero byte followed by the digit 5.
    const std::string values[] = {"1\x02", "\xc3", "\xef\xbf\xbf", "\xed\xbf\xbf",
                                  std::string("1\0"
                                              "5",
                                              3)};
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        ProjectData data = pressureProject();
        // The same value is tried in three places: a parameter, a device tag and the project
        // description. The data is built anew before each, so that only one place is bad at a
        // time.
        data.devices[0].parameters[0].value = value;
        EXPECT_FALSE(WriteProjectData(path, data, &error));
        // For a parameter the message names the device that holds it, here the first one.
        EXPECT_EQ(error, DtmMessage("UnstorableValue", {"PT-101"}));
        data = pressureProject();
        data.devices[1].tag = value;
        EXPECT_FALSE(WriteProjectData(path, data, &error));
        data = pressureProject();
        data.description = value;
        EXPECT_FALSE(WriteProjectData(path, data, &error));
        // The description belongs to no device, so it has a message of its own without arguments.
        EXPECT_EQ(error, DtmMessage("UnstorableDescription"));
        // After three refused writes the file must still hold the bytes from before, so the values
        // are refused without losing the good file.
        EXPECT_EQ(calden::test::ReadFileContent(path), before);
    }
}

} // namespace
} // namespace calden::pluginframe
