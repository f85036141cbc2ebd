/*
 * Writes a device backup into a temporary directory and reads it back as equal, then gives the
 * reader malformed files, each judged by its reason id and by the target staying as it was.
 */
#include "dtm/files/DeviceBackupFile.h"

#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden::pluginframe {
namespace {

TEST(DeviceBackupFile, KeepsTheWholeConfigurationAndRefusesWhatIsNoBackup) {
    calden::test::TemporaryDirectory directory;
    DeviceBackup backup;
    // "2.50e1" must come back as this text, not as a number written anew, and "<&\">" only
    // survives if the writer escapes it.
    backup.device = {
        "PT-102", "PressureTransmitter", 12, {{"RangeUpper", "2.50e1"}, {"A", "<&\">"}}};
    backup.identity = {"Maker",  "SP 400", "12345678", "3",         "2.4.1",
                       "PT-102", "FEED",   "NOTE",     "2025-09-18"};
    backup.savedAt = "2026-03-02T08:00:00Z";
    const std::string file = directory.path() + "/PT-102.dcfg";
    DtmMessage reason;
    ASSERT_TRUE(WriteDeviceBackup(file, backup, &reason)) << reason.id;
    DeviceBackup read;
    ASSERT_TRUE(ReadDeviceBackup(file, &read, &reason)) << reason.id;
    EXPECT_EQ(read, backup);

    // Well-formed XML is not enough: the root must be DeviceBackup with exactly one Device, and
    // that device needs its tag.
    const struct {
        const char* content;
        const char* reason;
    } broken[] = {
        {"<DeviceBackup", "NotValidXmlAt"},
        {"<PlugInFrameProject><Device tag=\"A\" type=\"T\" address=\"1\"/></PlugInFrameProject>",
         "NotABackupFile"},
        {"<DeviceBackup/>", "NotABackupFile"},
        {"<DeviceBackup><Device tag=\"A\" type=\"T\" address=\"1\"/><Device tag=\"B\" type=\"T\" "
         "address=\"2\"/></DeviceBackup>",
         "NotABackupFile"},
        {"<DeviceBackup><Device type=\"T\" address=\"1\"/></DeviceBackup>", "InvalidDeviceEntry"},
    };
    for (const auto& c : broken) {
        // Starts out filled, so a reader that cleared or half filled its target before failing
        // would show.
        DeviceBackup untouched = backup;
        EXPECT_FALSE(
            ReadDeviceBackup(directory.write("broken.dcfg", c.content), &untouched, &reason))
            << c.content;
        EXPECT_EQ(reason.id, c.reason) << c.content;
        EXPECT_EQ(untouched, backup);
    }
    EXPECT_FALSE(ReadDeviceBackup(directory.path() + "/missing.dcfg", &read, &reason));
    EXPECT_EQ(reason.id, "FileNotReadable");
}

} // namespace
} // namespace calden::pluginframe
