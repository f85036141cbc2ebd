/*
 * Checks how a project's description is stored beside its data file: WriteProjectDescription turns
 * a ProjectEntry into one XML element, and ReadProjectDescription fills an entry from such a file.
 * The path of the data file is derived from the description's own file name in both directions, so
 * what the entry or the XML says about it does not count. The failure cases look at what must
 * survive: the earlier file after a refused write, and the caller's entry after a file that does
 * not parse.
 */
#include "projects/ProjectFiles.h"

#include <string>

#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"
#include "xml/XmlDocument.h"

namespace calden {
namespace {

using ::testing::HasSubstr;

// A plain search for the last dot would cut "/data.d/Pump" inside the directory and give
// "/data.pfr". A dot at the very end counts as an empty extension, so "Pump." becomes "Pump.pfr"
// and not "Pump..pfr".
TEST(ProjectFileNamesTest, ExtensionIsTheLastDotOfTheFileNameNotOfADirectory) {
    struct Case {
        const char* path;
        const char* dataFile; // ReplaceExtension(path, ".pfr")
        const char* baseName;
    };
    const Case cases[] = {
        {"/tmp/x/Pump.qmx", "/tmp/x/Pump.pfr", "Pump"},
        {"/data/pump.old.qmx", "/data/pump.old.pfr", "pump.old"},
        {"/data.d/Pump", "/data.d/Pump.pfr", "Pump"},
        {"/data.d/v1.2/Pump", "/data.d/v1.2/Pump.pfr", "Pump"},
        {"/data/Pump.pfr", "/data/Pump.pfr", "Pump"},
        {"/data/Pump.", "/data/Pump.pfr", "Pump"},
        {"Pump.qmx", "Pump.pfr", "Pump"},
        {"Pump", "Pump.pfr", "Pump"},
        {"/data/Boiler feed pump.qmx", "/data/Boiler feed pump.pfr", "Boiler feed pump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplaceExtension(c.path, ".pfr"), c.dataFile);
        EXPECT_EQ(BaseName(c.path), c.baseName);
    }
    // The way back from data file to description: only the last of the two dots is replaced, so
    // ".old" survives.
    EXPECT_EQ(ReplaceExtension("/data/pump.old.pfr", ".qmx"), "/data/pump.old.qmx");
}

class ProjectDescriptionTest : public testing::Test {
protected:
    // file() just builds a path and creates nothing, while write() also makes the directories it
    // needs and returns the path.
    test::TemporaryDirectory directory;
};

TEST_F(ProjectDescriptionTest, WrittenTextHasTheAttributesInOrderWithEmptyFieldsKept) {
    ProjectEntry entry;
    entry.name = "Pump";
    entry.path = "/somewhere/else/Other.pfr"; // not what is written
    entry.deviceTag = "PT-101";
    entry.onlineDlg = "OnlineValues";
    const std::string file = directory.file("Pump.qmx");

    ASSERT_EQ(WriteProjectDescription(entry, file), S_OK);

    // The path is the bare file name taken from "Pump.qmx", without a directory. offlineDlg was
    // never set and still appears, as an empty attribute.
    EXPECT_THAT(test::ReadFileContent(file), HasSubstr(R"(<Project path="Pump.pfr" name="Pump" )"
                                                       R"(deviceTag="PT-101" offlineDlg="" )"
                                                       R"(onlineDlg="OnlineValues"/>)"));
}

TEST_F(ProjectDescriptionTest, ReadingBackWhatWasWrittenGivesTheSameFields) {
    ProjectEntry written;
    written.name = "Plant\\Pump & <1> \"Süd\"";
    written.deviceTag = "PT-101 'a'";
    // An XML parser turns a literal tab or line break in an attribute value into a space, so these
    // two come back only when written as character references.
    written.offlineDlg = "Offline\tParameters";
    written.onlineDlg = "Online\nValues";
    written.classId = 4;
    const std::string file = directory.file("Pump.qmx");
    ASSERT_EQ(WriteProjectDescription(written, file), S_OK);

    ProjectEntry read;
    // Filled with leftovers, so that a successful read has to reset the error and not just leave
    // it alone.
    XmlParseError error{1, 2, 3, "left over"};
    ASSERT_EQ(ReadProjectDescription(file, &read, &error), S_OK);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.deviceTag, written.deviceTag);
    EXPECT_EQ(read.offlineDlg, written.offlineDlg);
    EXPECT_EQ(read.onlineDlg, written.onlineDlg);
    EXPECT_EQ(read.path, directory.file("Pump.pfr"));
    // The class is not part of the file: the 4 that was set is lost, and reading gives -1.
    EXPECT_EQ(read.classId, -1);
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(error.reason.empty());
}

TEST_F(ProjectDescriptionTest, WritingReplacesAnEarlierFileAndFailsWhereNoFileCanBe) {
    const std::string file = directory.write("Pump.qmx", "earlier content");
    ProjectEntry entry;
    entry.name = "Pump";
    ASSERT_EQ(WriteProjectDescription(entry, file), S_OK);
    EXPECT_THAT(test::ReadFileContent(file), HasSubstr(R"(name="Pump")"));

    // Writing does not create missing directories; the next check makes sure that the failed
    // attempt left none behind.
    EXPECT_TRUE(Failed(WriteProjectDescription(entry, directory.file("missing/Pump.qmx"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(directory.file("missing"))));
    // A directory in the way is left as it was.
    const std::string inTheWay = directory.file("Taken.qmx");
    // Writing a file below it makes "Taken.qmx" a directory that is not empty.
    directory.write("Taken.qmx/keep", "x");
    EXPECT_TRUE(Failed(WriteProjectDescription(entry, inTheWay)));
    EXPECT_EQ(test::ReadFileContent(directory.file("Taken.qmx/keep")), "x");
}

// A field the file cannot keep fails the write, and the earlier file stays: a save never reports
// success for a file that does not open again.
TEST_F(ProjectDescriptionTest, FieldsTheFileCannotKeepFailTheWriteAndKeepTheEarlierFile) {
    const std::string file = directory.write("Pump.qmx", "earlier content");
    // The last value needs its length of 3, since a string built from the bare literal would end
    // at the zero byte and be a plain "a".
    const std::string values[] = {"a\x01", "\xff", "\xef\xbf\xbe", "\xed\xa0\x80",
                                  std::string("a\0b", 3)};
    for (const std::string& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        ProjectEntry entry;
        entry.name = value;
        EXPECT_EQ(WriteProjectDescription(entry, file), E_FAIL);
        // With a valid name again, the second failure can come only from onlineDlg.
        entry.name = "Pump";
        entry.onlineDlg = value;
        EXPECT_EQ(WriteProjectDescription(entry, file), E_FAIL);
        EXPECT_EQ(test::ReadFileContent(file), "earlier content");
        EXPECT_FALSE(IsStorableProjectName(value));
    }
    // Names of projects: any text but control characters.
    EXPECT_TRUE(IsStorableProjectName("Kessel Süd (2) \xf0\x9f\x94\xa7"));
    // Names are held to a stricter rule than the dialog fields, where a tab is stored and read
    // back.
    EXPECT_FALSE(IsStorableProjectName("Pump\tA"));
    EXPECT_FALSE(IsStorableProjectName("Pump\n"));
}

TEST_F(ProjectDescriptionTest, ReadingTakesTheDataFileFromItsOwnNameAndOnlyTheRootAttributes) {
    // The root's element name is not checked, and its path attribute is ignored. The inner element
    // carries the attributes the root lacks, so a search through the whole document would pick up
    // "inner".
    const std::string file = directory.write("Old/Pump.qmx", R"(<?xml version="1.0"?>
<Anything path="/elsewhere/Other.pfr" name="Pump" deviceTag="PT-7">
  <Project name="Inner" deviceTag="inner" offlineDlg="inner" onlineDlg="inner"/>
</Anything>
)");
    ProjectEntry read;
    // The entry starts with a node from elsewhere, which reading has to clear.
    read.nameNode = XmlDocument().createDocumentElement("Stale");
    XmlParseError error;
    ASSERT_EQ(ReadProjectDescription(file, &read, &error), S_OK);
    EXPECT_EQ(read.path, directory.file("Old/Pump.pfr"));
    EXPECT_EQ(read.name, "Pump");
    EXPECT_EQ(read.deviceTag, "PT-7");
    EXPECT_EQ(read.offlineDlg, "");
    EXPECT_EQ(read.onlineDlg, "");
    EXPECT_EQ(read.classId, -1);
    EXPECT_TRUE(read.nameNode.isNull());
    EXPECT_TRUE(read.descriptionNode.isNull());
}

TEST_F(ProjectDescriptionTest, AFileThatIsNotXmlGivesTheParsersReasonAndPosition) {
    // Plain text, an element left open, an empty file and a second root element.
    const char* contents[] = {"Projects (*.qmx)", "<Project name=\"Pump\">", "",
                              "<Project name=\"Pump\"/><Project/>"};
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        const std::string file = directory.write("Broken.qmx", content);
        XmlDocument parsed;
        // Parsing the same file directly supplies the expected reason and position, so the test
        // does not depend on the parser's wording.
        ASSERT_FALSE(parsed.load(file));
        XmlParseError parseError;
        parsed.getParseError(&parseError);

        ProjectEntry entry;
        entry.name = "unchanged";
        XmlParseError error;
        EXPECT_TRUE(Failed(ReadProjectDescription(file, &entry, &error)));
        EXPECT_FALSE(IsFileReadError(error));
        EXPECT_GT(error.line, 0);
        EXPECT_EQ(error.line, parseError.line);
        EXPECT_EQ(error.column, parseError.column);
        EXPECT_EQ(error.reason, parseError.reason);
        EXPECT_EQ(entry.name, "unchanged");
    }

    ProjectEntry entry;
    XmlParseError error;
    // A file that cannot be opened fails too, but IsFileReadError tells it apart from one with
    // broken content.
    EXPECT_TRUE(Failed(ReadProjectDescription(directory.file("Missing.qmx"), &entry, &error)));
    EXPECT_TRUE(IsFileReadError(error));
}

} // namespace
} // namespace calden
