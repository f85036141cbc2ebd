/*
 * Checks a simulated device without going through a client: the clock is moved with `update`, raw
 * registers are read from the simulator, and the device's own description decodes them into
 * numbers. The helpers do that round trip, so the expectations speak of pressures and currents
 * rather than register words. Parameters go the other way, encoded from text and then written. The
 * last test covers the text side, which is option parsing and the commands that change a running
 * simulator.
 */
#include "devicesim/DeviceSimulator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devicesim/GenericDevice.h"
#include "devicesim/SimulatorCommands.h"
#include "modbus/DeviceDescription.h"
#include "modbus/RegisterCodec.h"

namespace calden::devicesim {
namespace {

// Reads two input registers from address 0, so it fits only a device whose first measured value
// sits there and is that long.
double ValueAt(DeviceSimulator& simulator, double seconds) {
    simulator.update(seconds);
    std::vector<std::uint16_t> registers;
    // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_EQ(simulator.read(modbus::RegisterTable::Input, 0, 2, &registers), 0);
    const auto text = modbus::DecodeValue(simulator.description().measuredValues[0].value, {},
                                          registers, nullptr);
    // A value that fails to decode becomes NaN, which fails the range comparisons instead of
    // making `stod` throw.
    return std::stod(text.value_or("nan"));
}

TEST(DeviceSimulatorTest, MeasuredValuesMoveSmoothlyInsideTheMeasuringRange) {
    DeviceSimulator simulator(GenericDevice());
    double previous = ValueAt(simulator, 0);
    bool moved = false;
    for (int second = 1; second <= 120; ++second) {
        const double value = ValueAt(simulator, second);
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 100);
        // The bound is per simulated second: from 40, the next reading must lie strictly between
        // 35 and 45.
        EXPECT_LT(std::abs(value - previous), 5) << "at " << second << " s";
        // A constant reading would pass every bound above, so at least one change is required over
        // the two minutes.
        moved = moved || value != previous;
        previous = value;
    }
    EXPECT_TRUE(moved);
}

// The shipped pressure transmitter's value `id` at `seconds`.
double Measured(DeviceSimulator& simulator, const std::string& id, double seconds) {
    simulator.update(seconds);
    // The lookup is dereferenced at once, so `id` must name a measured value of the description.
    const modbus::MeasuredValueDescription& value = *simulator.description().findMeasuredValue(id);
    std::vector<std::uint16_t> registers;
    EXPECT_EQ(simulator.read(modbus::RegisterTable::Input, value.value.address,
                             value.value.registerCount(), &registers),
              0);
    return std::stod(modbus::DecodeValue(value.value, {}, registers, nullptr).value_or("nan"));
}

// Returns the simulator's result, 0 when the write is accepted, or -1 when the text cannot be
// encoded and nothing is written.
int Write(DeviceSimulator& simulator, const std::string& id, const std::string& text) {
    const modbus::ParameterDescription& parameter = *simulator.description().findParameter(id);
    const auto registers = modbus::EncodeValue(parameter.value, parameter.choices, text, nullptr);
    return registers ? simulator.write(parameter.value.address, *registers) : -1;
}

TEST(DeviceSimulatorTest, TheProcessKeepsToItselfWhenTheRangeChangesAndFollowsTheUnit) {
    modbus::DeviceDescription description;
    modbus::DescriptionError error;
    ASSERT_TRUE(modbus::LoadDeviceDescription(
        CALDEN_SOURCE_DIR "/demo/descriptions/pressure-transmitter.xml", &description, &error));
    DeviceSimulator simulator(description);
    // Every reading in this test is taken at second 10, so a difference can come only from the
    // writes in between.
    const double pressure = Measured(simulator, "Pressure", 10);
    const double current = Measured(simulator, "OutputCurrent", 10);

    // A range half as wide: the same pressure, a loop current that rises with it.
    ASSERT_EQ(Write(simulator, "RangeUpper", "8"), 0);
    EXPECT_EQ(Measured(simulator, "Pressure", 10), pressure);
    EXPECT_GT(Measured(simulator, "OutputCurrent", 10), current);

    // In millibar the same pressure reads a thousand times larger; the range's limits follow.
    ASSERT_EQ(Write(simulator, "PressureUnit", "mbar"), 0);
    // The tolerance is one millionth of the expected value: 4 bar must read 4000 mbar within
    // 0.004.
    EXPECT_NEAR(Measured(simulator, "Pressure", 10), 1000 * pressure, 1e-3 * pressure);
    EXPECT_EQ(Write(simulator, "RangeUpper", "5000"), 0);
    // Result 3 is the Modbus exception for an illegal data value; the limit is now judged in
    // millibar, so 5000 passes and 500000 does not.
    EXPECT_EQ(Write(simulator, "RangeUpper", "500000"), 3);
}

TEST(DeviceSimulatorTest, OptionsAndCommandsAreReadOrRefusedWithAReason) {
    SimulatorOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--port", "0", "--unit", "7", "--fault", "slow", "--slow-ms", "20",
                              "--diagnostic", "SensorFault", "--diagnostic", "OutOfRange"},
                             &options, &error));
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.unitId, 7);
    EXPECT_EQ(options.fault, Fault::Slow);
    EXPECT_EQ(options.slowMilliseconds, 20);
    // A repeated `--diagnostic` adds to the list, in the order given.
    EXPECT_EQ(options.diagnostics, (std::vector<std::string>{"SensorFault", "OutOfRange"}));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case refused[] = {
        {"port beyond range", {"--port", "70000"}, "--port: 70000 is no number from 0 to 65535"},
        {"missing value", {"--tag"}, "--tag needs a value"},
        {"unknown option", {"--colour", "red"}, "unknown option --colour"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseOptions(c.arguments, &options, &error));
        EXPECT_EQ(error, c.error);
    }

    DeviceSimulator simulator(GenericDevice());
    SimulatorServer server(simulator, {0, 1});
    EXPECT_EQ(RunCommand("busy 2", simulator, server), "ok");
    std::vector<std::uint16_t> registers;
    // Exception 6 means device busy in Modbus; the command must run first, since the read only
    // shows its effect.
    EXPECT_EQ(simulator.read(modbus::RegisterTable::Holding, 0, 1, &registers), 6);
    // A well-formed command with an unknown condition gets its own message, while a state word
    // that is not understood makes the whole command unknown.
    EXPECT_EQ(RunCommand("set Overheated on", simulator, server),
              "error: the device has no condition Overheated");
    EXPECT_EQ(RunCommand("set SensorFault maybe", simulator, server), "error: unknown command");
}

} // namespace
} // namespace calden::devicesim
