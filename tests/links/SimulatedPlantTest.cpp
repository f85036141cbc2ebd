/*
 * Exercises the plant, which holds simulated devices by tag and keeps them in an XML store. A
 * device comes into being when deviceFor first meets its tag or when load finds it in the store;
 * find only looks. The tests change devices through the reference or pointer they get, call save,
 * and then let a second plant load the same path to see what reached the file. A save writes what
 * this plant changed into the store as it stands, which lets two plants share one. After a load
 * that failed, save leaves the file alone.
 */
#include "links/simulated/SimulatedPlant.h"

#include <gtest/gtest.h>

#include "support/ShippedDeviceTypes.h"
#include "support/TemporaryDirectory.h"

namespace calden::pluginframe {
namespace {

// Three values are valid and one is not: a DampingTime of 600 is out of range, which shows how a
// device met first treats a mixed set.
const ProjectDevice kPump{
    "PT-101",
    "PressureTransmitter",
    5,
    {{"RangeLower", "0"}, {"RangeUpper", "40"}, {"PressureUnit", "psi"}, {"DampingTime", "600"}}};

TEST(SimulatedPlant, DeviceMetFirstTakesTheValidValuesOfItsProject) {
    SimulatedPlant plant(calden::test::ShippedDeviceTypes());
    SimulatedDevice& device = plant.deviceFor(kPump);
    EXPECT_EQ(device.type(), "PressureTransmitter");
    EXPECT_EQ(device.address(), 5U);
    // The project's valid values, with defaults for what it leaves out or gets wrong. Unlike
    // write, which refuses a set as a whole, one bad value here does not cost the others: 0, 40
    // and psi are taken beside the refused 600.
    const std::vector<DeviceParameter> expected = {{"RangeLower", "0"},
                                                   {"RangeUpper", "40"},
                                                   {"PressureUnit", "psi"},
                                                   {"Damping", "On"},
                                                   {"DampingTime", "1.0"}, // 600 is refused
                                                   {"TransferFunction", "Linear"},
                                                   {"FailSafe", "High"}};
    EXPECT_EQ(device.parameters(), expected);

    // The same tag is the same device, whatever a later project says about it.
    ProjectDevice other = kPump;
    other.parameters = {{"RangeUpper", "10"}};
    // The addresses are compared, so a second device with equal values would not pass.
    EXPECT_EQ(&plant.deviceFor(other), &device);
    EXPECT_EQ(plant.find("PT-101"), &device);
    // Tags are told apart by case.
    EXPECT_EQ(plant.find("pt-101"), nullptr);
}

TEST(SimulatedPlant, StoreKeepsWhatDevicesHold) {
    test::TemporaryDirectory directory;
    const std::string store = directory.file("plant/simulated-plant.xml");
    {
        // This plant is gone before the second one is built, so what is found later can only have
        // come through the store.
        SimulatedPlant plant(calden::test::ShippedDeviceTypes(), store);
        DtmMessage error;
        ASSERT_TRUE(plant.load(&error)) << error.id; // no file yet: an empty plant
        SimulatedDevice& device = plant.deviceFor(kPump);
        ASSERT_TRUE(device.write({{"RangeUpper", "12.500"}}, &error)) << error.id;
        device.reachable = false;
        device.connectTime = std::chrono::milliseconds{1500};
        // Angle brackets have to be escaped in XML, so this text shows that they survive the way
        // out and back.
        device.descriptor = "FEED <PUMP>";
        device.message = "CHECKED";
        device.lastConfigured = "2026-03-02";
        device.diagnostics.sensorFault = true;
        // Comes before the write protection is set, since a protected device refuses a trim.
        ASSERT_TRUE(device.zeroTrim(&error));
        device.writeProtected = true;
        // Started under write protection, which a loop test is free of, and still running when the
        // plant is saved.
        ASSERT_TRUE(device.startLoopTest(8, &error));
        ASSERT_TRUE(plant.save(&error)) << error.id;
    }
    SimulatedPlant reread(calden::test::ShippedDeviceTypes(), store);
    DtmMessage error;
    ASSERT_TRUE(reread.load(&error)) << error.id;
    const SimulatedDevice* device = reread.find("PT-101");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->reachable);
    EXPECT_EQ(device->connectTime, std::chrono::milliseconds{1500});
    // Index 1 is the upper end, as parameters keep the order of the type with RangeLower first.
    // The value is compared as text, so its trailing zeroes must survive.
    EXPECT_EQ(device->parameters()[1], (DeviceParameter{"RangeUpper", "12.500"}));
    EXPECT_EQ(device->identity().descriptor, "FEED <PUMP>");
    EXPECT_EQ(device->identity().message, "CHECKED");
    EXPECT_EQ(device->identity().lastConfigured, "2026-03-02");
    EXPECT_TRUE(device->writeProtected);
    EXPECT_EQ(device->zeroOffset(), 0.0);
    // A device's memory keeps its conditions; a loop test ends with the program.
    DeviceDiagnostics expected;
    // The diagnostics are compared as a whole, so the simulation flag raised by the loop test must
    // be down again after loading.
    expected.sensorFault = true;
    expected.configurationChanged = true;
    EXPECT_EQ(device->diagnostics, expected);
    EXPECT_FALSE(device->loopTestCurrent().has_value());
}

// Without the description of its type (the shipped descriptions missing) a device holds no
// parameters; the store still keeps those it held, whatever this plant does with the device.
TEST(SimulatedPlant, ADeviceOfATypeNotKnownKeepsWhatTheStoreHolds) {
    test::TemporaryDirectory directory;
    const std::string store = directory.file("plant/simulated-plant.xml");
    DtmMessage error;
    {
        SimulatedPlant plant(calden::test::ShippedDeviceTypes(), store);
        ASSERT_TRUE(plant.deviceFor(kPump).write({{"RangeUpper", "12.500"}}, &error)) << error.id;
        ASSERT_TRUE(plant.save(&error)) << error.id;
    }
    {
        // With an empty catalogue no type is known, so the device is loaded without a description
        // to check its parameters against.
        SimulatedPlant knowingNoType(DeviceTypeCatalogue{}, store);
        ASSERT_TRUE(knowingNoType.load(&error)) << error.id;
        SimulatedDevice* device = knowingNoType.find("PT-101");
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->knownType());
        EXPECT_TRUE(device->parameters().empty());
        // The change gives this plant something of its own to save for the device. Without it the
        // element would not be written at all, and the test would not show that the stored
        // parameters survive a rewrite.
        device->readConfiguration(); // clears "configuration changed"
        ASSERT_TRUE(knowingNoType.save(&error)) << error.id;
    }
    SimulatedPlant reread(calden::test::ShippedDeviceTypes(), store);
    ASSERT_TRUE(reread.load(&error)) << error.id;
    const SimulatedDevice* device = reread.find("PT-101");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->parameters()[1], (DeviceParameter{"RangeUpper", "12.500"}));
}

// Two programs on one store: each save writes its own changes into the store as it is then, so
// neither loses the other's.
TEST(SimulatedPlant, TwoPlantsSavingOneStoreKeepEachOthersChanges) {
    test::TemporaryDirectory directory;
    const std::string store = directory.file("simulated-plant.xml");
    const ProjectDevice thermometer{"TT-201", "TemperatureTransmitter", 7, {}};
    DtmMessage error;
    {
        // Puts both devices into the store first, so that each of the two plants below loads both.
        SimulatedPlant first(calden::test::ShippedDeviceTypes(), store);
        ASSERT_TRUE(first.load(&error));
        first.deviceFor(kPump);
        first.deviceFor(thermometer);
        ASSERT_TRUE(first.save(&error)) << error.id;
    }
    SimulatedPlant one(calden::test::ShippedDeviceTypes(), store);
    SimulatedPlant other(calden::test::ShippedDeviceTypes(), store);
    ASSERT_TRUE(one.load(&error));
    // Both plants load before either saves. From then on each holds a state of the other's device
    // that is about to go out of date.
    ASSERT_TRUE(other.load(&error));

    ASSERT_TRUE(one.find("PT-101")->write({{"RangeUpper", "25"}}, &error)) << error.id;
    ASSERT_TRUE(one.save(&error)) << error.id;
    // This plant still holds 40 as the upper end of PT-101. Its save must write only its own
    // changes and not put that 40 back over the 25.
    ASSERT_TRUE(other.find("TT-201")->write({{"RangeUpper", "300"}}, &error)) << error.id;
    other.deviceFor({"FT-301", "FlowMeter", 9, {}});
    ASSERT_TRUE(other.save(&error)) << error.id;
    // Saving again without a change of its own writes nothing over the other's.
    ASSERT_TRUE(one.save(&error)) << error.id;

    SimulatedPlant reread(calden::test::ShippedDeviceTypes(), store);
    ASSERT_TRUE(reread.load(&error)) << error.id;
    // These two are asserted because they are dereferenced below; a null pointer would end the
    // whole test program instead of failing one test.
    ASSERT_NE(reread.find("PT-101"), nullptr);
    ASSERT_NE(reread.find("TT-201"), nullptr);
    EXPECT_NE(reread.find("FT-301"), nullptr);
    EXPECT_EQ(reread.find("PT-101")->parameterValue("RangeUpper"), "25");
    EXPECT_EQ(reread.find("TT-201")->parameterValue("RangeUpper"), "300");
}

// The store is a file people read and compare: a save changes only the elements of the devices
// that changed, keeps every comment and writes the file indented.
TEST(SimulatedPlant, ASaveKeepsTheCommentsAndWritesTheStoreIndented) {
    test::TemporaryDirectory directory;
    // Comments stand before the root element, between the devices and inside them, and the second
    // device has its attributes spread over two lines.
    const std::string store = directory.write(
        "plant.xml",
        "<?xml version=\"1.0\"?>\n<!-- The plant of the test. -->\n<SimulatedPlant>\n"
        "<!-- The pump, changed below. -->\n"
        "<Device tag=\"PT-101\" type=\"PressureTransmitter\" address=\"5\">\n"
        "    <!-- Its range. --><Parameter name=\"RangeUpper\" value=\"16\"/></Device>\n"
        "<Device tag=\"TT-201\" type=\"TemperatureTransmitter\" address=\"7\"\n"
        "        connectTimeMs=\"1500\"><!-- Untouched. --></Device>\n"
        "</SimulatedPlant>\n");
    SimulatedPlant plant(calden::test::ShippedDeviceTypes(), store);
    DtmMessage error;
    ASSERT_TRUE(plant.load(&error)) << error.id;
    ASSERT_TRUE(plant.find("PT-101")->write({{"RangeUpper", "25"}}, &error)) << error.id;
    plant.deviceFor({"FT-301", "FlowMeter", 9, {}});
    ASSERT_TRUE(plant.save(&error)) << error.id;

    const std::string saved = calden::test::ReadFileContent(store);
    // The element of the changed pump is written anew, so the comment that stood inside it moves
    // in front of it, behind the one already there. The untouched thermometer keeps its comment
    // inside and is only laid out afresh, and the new flow meter comes last.
    for (const char* kept : {"\n<!-- The plant of the test. -->\n<SimulatedPlant>\n",
                             "\n  <!-- The pump, changed below. -->\n  <!-- Its range. -->\n"
                             "  <Device tag=\"PT-101\"",
                             "\n    <Parameter name=\"RangeUpper\" value=\"25\"/>\n",
                             "\n  <Device tag=\"TT-201\" type=\"TemperatureTransmitter\" "
                             "address=\"7\" connectTimeMs=\"1500\">\n    <!-- Untouched. -->\n"
                             "  </Device>\n  <Device tag=\"FT-301\""})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\nnot in\n" << saved;

    SimulatedPlant reread(calden::test::ShippedDeviceTypes(), store);
    ASSERT_TRUE(reread.load(&error)) << error.id;
    EXPECT_EQ(reread.find("PT-101")->parameterValue("RangeUpper"), "25");
    EXPECT_EQ(reread.find("TT-201")->connectTime, std::chrono::milliseconds{1500});
    EXPECT_NE(reread.find("FT-301"), nullptr);
    // Saved again unchanged, the text stays as it is.
    ASSERT_TRUE(reread.save(&error)) << error.id;
    // The whole text is compared, so neither blank lines nor indentation may grow from one save to
    // the next.
    EXPECT_EQ(calden::test::ReadFileContent(store), saved);
}

TEST(SimulatedPlant, DamagedStoreIsReportedAndNeverOverwritten) {
    test::TemporaryDirectory directory;
    struct Case {
        const char* content;
        const char* reason;
    };
    // The first content breaks off in the middle of an element. The second is well-formed XML, but
    // its root is not that of a plant.
    for (const Case& c :
         {Case{"<SimulatedPlant><Device", "NotValidXmlAt"}, Case{"<Other/>", "NotAPlantFile"}}) {
        const std::string content = c.content;
        const std::string store = directory.write("plant.xml", content);
        SimulatedPlant plant(calden::test::ShippedDeviceTypes(), store);
        DtmMessage error;
        EXPECT_FALSE(plant.load(&error)) << content;
        EXPECT_EQ(error.id, c.reason);
        // Gives the plant a new device to save, so that an unchanged file means the save held back
        // and not that there was nothing to write.
        plant.deviceFor(kPump);
        // Holding back is no error: save reports success although it leaves the damaged file as it
        // was.
        EXPECT_TRUE(plant.save(&error));
        EXPECT_EQ(calden::test::ReadFileContent(store), content);
    }
}

} // namespace
} // namespace calden::pluginframe
