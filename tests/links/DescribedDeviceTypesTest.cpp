#include "links/described/DescribedDeviceTypes.h"

#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden::pluginframe {
namespace {

std::string shippedDescription(const std::string& name) {
    return test::ReadFileContent(std::string(CALDEN_SOURCE_DIR) + "/demo/descriptions/" + name);
}

// A folder's descriptions make its types; a description that does not load is named and left
// out, other files are not read.
TEST(DescribedDeviceTypes, EveryDescriptionOfTheFolderGivesItsType) {
    test::TemporaryDirectory directory;
    directory.write("types/flow-meter.xml", shippedDescription("flow-meter.xml"));
    directory.write("types/pressure-transmitter.xml",
                    shippedDescription("pressure-transmitter.xml"));
    const std::string broken = directory.write("types/broken.xml", "<DeviceDescription");
    directory.write("types/notes.txt", "not a description");

    const DescribedDeviceTypes described = LoadDescribedDeviceTypes(directory.file("types"));
    EXPECT_TRUE(described.folderRead);
    EXPECT_EQ(described.refused, std::vector<std::string>{broken});
    ASSERT_EQ(described.catalogue.types().size(), 2U);
    const DeviceType* pressure = described.catalogue.find("PressureTransmitter");
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->unitParameter, "PressureUnit");
    EXPECT_NE(described.catalogue.find("FlowMeter"), nullptr);
    // A type no description gives knows no parameters: a type without its DTM.
    const DeviceType valve = described.catalogue.typeOf("Valve");
    EXPECT_EQ(valve.id, "Valve");
    EXPECT_FALSE(valve.known());
}

TEST(DescribedDeviceTypes, AMissingFolderGivesNoTypes) {
    test::TemporaryDirectory directory;
    const DescribedDeviceTypes described = LoadDescribedDeviceTypes(directory.file("missing"));
    EXPECT_FALSE(described.folderRead);
    EXPECT_TRUE(described.catalogue.types().empty());
    EXPECT_TRUE(described.refused.empty());
}

} // namespace
} // namespace calden::pluginframe
