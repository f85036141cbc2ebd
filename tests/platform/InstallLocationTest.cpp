/*
 * Checks how the path of an executable yields the install prefix, the data directory and the
 * machine settings directory, using a table of example paths. A second test asks about the running
 * test program itself, so its result depends on where that binary lies.
 */
#include "platform/InstallLocation.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(InstallLocation, DataAndMachineSettingsFollowTheExecutablesPrefix) {
    struct Case {
        const char* executable;
        const char* prefix;
        const char* data;
        const char* machineSettings;
    };
    // The prefix is what remains without the last two components: /opt/calden/bin/calden gives
    // /opt/calden. The staged path also ends in /usr, yet keeps its settings below its own prefix,
    // so the /etc rule needs a prefix of exactly /usr. The last row holds a ".." that must be
    // resolved first.
    const Case cases[] = {
        // Under /usr the configuration lies in /etc, as for every program of the system.
        {"/usr/bin/calden", "/usr", "/usr/share/calden", "/etc/xdg"},
        {"/usr/local/bin/calden", "/usr/local", "/usr/local/share/calden", "/usr/local/etc/xdg"},
        {"/opt/calden/bin/calden", "/opt/calden", "/opt/calden/share/calden",
         "/opt/calden/etc/xdg"},
        {"/home/eng/stage/usr/bin/calden", "/home/eng/stage/usr",
         "/home/eng/stage/usr/share/calden", "/home/eng/stage/usr/etc/xdg"},
        {"/opt/calden/bin/../bin/calden", "/opt/calden", "/opt/calden/share/calden",
         "/opt/calden/etc/xdg"},
    };
    for (const Case& c : cases) {
        const InstallLocation location = InstallLocation::ofExecutable(c.executable);
        EXPECT_EQ(location.prefix, c.prefix) << c.executable;
        EXPECT_EQ(location.dataDirectory, c.data) << c.executable;
        EXPECT_EQ(location.machineSettingsDirectory, c.machineSettings) << c.executable;
    }
}

TEST(InstallLocation, TheTestsRunFromTheBuildTree) {
    EXPECT_TRUE(RunsFromBuildTree());
    EXPECT_FALSE(RunningExecutable().empty());
}

} // namespace
} // namespace calden
