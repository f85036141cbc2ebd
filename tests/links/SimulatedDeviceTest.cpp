/*
 * Exercises one simulated transmitter without a plant or a store around it. The tests build a
 * device from a shipped type description, change it through write or a service function, and read
 * the result back from its parameters, diagnostics, measured value and output current. Readings
 * are asked for at a given time in milliseconds, so no test waits and the same instant can be read
 * twice. A refused call returns false and fills a DtmMessage. Flags such as writeProtected or
 * sensorFault are set straight on the device and change what later calls do.
 */
#include "links/simulated/SimulatedDevice.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "support/ShippedDeviceTypes.h"

namespace calden::pluginframe {
namespace {

TEST(SimulatedDevice, KnownTypesStartWithTheirDefaults) {
    for (const char* type : {"PressureTransmitter", "TemperatureTransmitter", "FlowMeter"}) {
        SimulatedDevice device(calden::test::ShippedDeviceType(type), 5);
        EXPECT_TRUE(device.knownType()) << type;
        // One held value per described parameter, so the two counts must agree from the start.
        EXPECT_EQ(device.parameters().size(),
                  calden::test::ShippedDeviceType(type).parameters.size());
    }
    EXPECT_FALSE(SimulatedDevice(calden::test::ShippedDeviceType("Valve"), 1).knownType());
}

TEST(SimulatedDevice, TakesValidSetsExactlyAndRefusesInvalidOnes) {
    SimulatedDevice device(calden::test::ShippedDeviceType("PressureTransmitter"), 12);
    // The numbers are written in unusual but valid forms, such as -0.500 with its trailing zeroes.
    const std::vector<DeviceParameter> set = {{"RangeLower", "-0.500"},
                                              {"RangeUpper", "10.25"},
                                              {"PressureUnit", "mbar"},
                                              {"Damping", "Off"},
                                              {"DampingTime", "2"}};
    DtmMessage error;
    ASSERT_TRUE(device.write(set, &error)) << error.id;
    for (const DeviceParameter& parameter : set) {
        const auto& held = device.parameters();
        // The comparison takes name and value together as text, so a device that tidied "-0.500"
        // into "-0.5" would fail here.
        EXPECT_NE(std::find(held.begin(), held.end(), parameter), held.end()) << parameter.name;
    }

    // A copy and not a reference, so that it stays as it was while the refused writes below run.
    const auto before = device.parameters();
    struct Case {
        const char* name;
        std::vector<DeviceParameter> set;
        DtmMessage refusal;
    };
    using Argument = DtmMessage::Argument;
    const auto invalid = [](const char* value, const char* parameter) {
        return DtmMessage("InvalidParameterValue", {value, Argument::parameterName(parameter)});
    };
    // The cases build on the set written above. An upper end of -0.6 is refused because the device
    // holds a lower end of -0.500, although the set itself names no lower end.
    const Case refused[] = {
        {"unknown parameter",
         {{"Colour", "red"}},
         DtmMessage("UnknownParameter", {Argument::parameterName("Colour")})},
        {"unit of another type", {{"PressureUnit", "degC"}}, invalid("degC", "PressureUnit")},
        {"damping time out of range", {{"DampingTime", "61"}}, invalid("61", "DampingTime")},
        {"upper end below the held lower end", {{"RangeUpper", "-0.6"}}, DtmMessage("RangeOrder")},
        {"not a number", {{"RangeUpper", "ten"}}, invalid("ten", "RangeUpper")},
        {"range upside down", {{"RangeLower", "5"}, {"RangeUpper", "1"}}, DtmMessage("RangeOrder")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(device.write(c.set, &error));
        EXPECT_EQ(error, c.refusal) << error.id;
        // A refused set must leave no part of itself behind. In the last case a lower end of 5
        // would fit under the held 10.25; only the upper end of 1 makes the set wrong, so a device
        // that wrote value by value would show the 5 here.
        EXPECT_EQ(device.parameters(), before);
    }
    // One end alone is checked against the other end the device holds.
    EXPECT_TRUE(device.write({{"RangeLower", "10"}}, &error)) << error.id;
}

TEST(SimulatedDevice, MeasuresAProcessThatNoRangeOrUnitChangeMoves) {
    using std::chrono::milliseconds;
    SimulatedDevice device(calden::test::ShippedDeviceType("TemperatureTransmitter"), 3);
    DtmMessage error;
    ASSERT_TRUE(device.write({{"RangeLower", "20"}, {"RangeUpper", "80"}}, &error));
    // Has to follow the write: the process is placed into the range held now, 20 to 80, and the
    // bounds checked in the loop rely on it.
    device.placeProcessInRange(); // as the plant does for a device commissioned so
    double previous = device.measuredValue(milliseconds(0));
    bool moved = false;
    // 200 steps of 250 ms cover 50 seconds of the process.
    for (int step = 1; step <= 200; ++step) {
        const double value = device.measuredValue(milliseconds(step * 250));
        EXPECT_GE(value, 20.0);
        EXPECT_LE(value, 80.0);
        EXPECT_LT(std::abs(value - previous), 5.0) << "no jumps between readings";
        // A reading that stood still would pass the bounds and the jump check, so at least one
        // step has to differ.
        moved = moved || value != previous;
        previous = value;
    }
    EXPECT_TRUE(moved);

    // The process is the plant's: a new range, a reset or another unit only write it anew.
    const milliseconds at{12345};
    // Every later reading uses this same instant, so a difference can only come from the
    // configuration and not from time passing.
    const double before = device.measuredValue(at);
    ASSERT_TRUE(device.write({{"RangeUpper", "400"}}, &error));
    EXPECT_DOUBLE_EQ(device.measuredValue(at), before);
    ASSERT_TRUE(device.resetToFactorySettings(&error));
    EXPECT_DOUBLE_EQ(device.measuredValue(at), before);
    ASSERT_TRUE(device.write({{"TemperatureUnit", "degF"}}, &error));
    // The unit changes how the value is written, not the process: 50 degC would read 50 * 1.8 + 32
    // = 122 degF. A tolerance is given because the conversion is floating-point arithmetic.
    EXPECT_NEAR(device.measuredValue(at), before * 1.8 + 32, 1e-9);
}

TEST(SimulatedDevice, AFailingSensorDrivesTheOutputToTheCurrentSetForAFailure) {
    struct Case {
        const char* failSafe;
        std::optional<double> loopTest;
        double current;
    };
    // In the last case the fault alone would give the low failure current of 3.6, but the running
    // loop test at 12.0 takes precedence.
    const Case cases[] = {
        {"High", std::nullopt, SimulatedDevice::kFailureCurrentHigh},
        {"Low", std::nullopt, SimulatedDevice::kFailureCurrentLow},
        {"Low", 12.0, 12.0}, // a loop test holds the output all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failSafe);
        SimulatedDevice device(calden::test::ShippedDeviceType("PressureTransmitter"), 12);
        DtmMessage error;
        ASSERT_TRUE(device.write({{"FailSafe", c.failSafe}}, &error));
        // Raised before the loop test, so the test also shows that a loop test can be started on a
        // device whose sensor has failed.
        device.diagnostics.sensorFault = true;
        if (c.loopTest) {
            ASSERT_TRUE(device.startLoopTest(*c.loopTest, &error));
        }
        EXPECT_EQ(device.outputCurrent(std::chrono::milliseconds{1234}), c.current);
    }
    // The cases above use the constants by name and would follow a changed value, so the numbers
    // are pinned here.
    EXPECT_EQ(SimulatedDevice::kFailureCurrentHigh, 21.0);
    EXPECT_EQ(SimulatedDevice::kFailureCurrentLow, 3.6);
}

TEST(SimulatedDevice, IdentityIsTheDevicesOwnAndStaysTheSame) {
    // Two devices built separately from the same arguments must agree in the whole identity, so
    // the serial number cannot be random or counted up.
    const DeviceIdentity first =
        SimulatedDevice(calden::test::ShippedDeviceType("PressureTransmitter"), 12, "PT-102")
            .identity();
    EXPECT_EQ(first,
              SimulatedDevice(calden::test::ShippedDeviceType("PressureTransmitter"), 12, "PT-102")
                  .identity());
    // Only the tag differs, PT-103 instead of PT-102, so the tag must have a part in the serial
    // number.
    EXPECT_NE(first.serialNumber,
              SimulatedDevice(calden::test::ShippedDeviceType("PressureTransmitter"), 12, "PT-103")
                  .identity()
                  .serialNumber);
    EXPECT_EQ(first.serialNumber.size(), 8U);
    EXPECT_EQ(first.tag, "PT-102");
    EXPECT_NE(first.model,
              SimulatedDevice(calden::test::ShippedDeviceType("FlowMeter"), 12, "PT-102")
                  .identity()
                  .model);
    EXPECT_TRUE(first.lastConfigured.empty());
}

TEST(SimulatedDevice, RangeLimitsFollowTheUnit) {
    const DeviceType pressure = calden::test::ShippedDeviceType("PressureTransmitter");
    const DeviceType temperature = calden::test::ShippedDeviceType("TemperatureTransmitter");
    // The table refers to the definitions without copying them, so both types are kept as named
    // locals that outlive it.
    const ParameterDefinition& upper = *pressure.find("RangeUpper");
    const ParameterDefinition& lower = *temperature.find("RangeLower");
    // The same limit in several units. 400 bar is about 5801.5095 psi, so the rounded 5801.51 lies
    // a hair above it and must still pass, while 5801.6 must not. The lower limit of -200 degC is
    // 73.15 K, so 73 K is too cold, and -200 * 1.8 + 32 gives -328 degF.
    const struct {
        const ParameterDefinition& definition;
        const char* type;
        const char* unit;
        const char* value;
        bool valid;
    } cases[] = {
        {upper, "PressureTransmitter", "bar", "400", true},
        {upper, "PressureTransmitter", "psi", "5801.51", true}, // 400 bar as it is written
        {upper, "PressureTransmitter", "psi", "5801.6", false},
        {upper, "PressureTransmitter", "kPa", "40000", true},
        {lower, "TemperatureTransmitter", "K", "73.15", true}, // -200 degC
        {lower, "TemperatureTransmitter", "K", "73", false},
        {lower, "TemperatureTransmitter", "degF", "-328", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidParameterValue(c.definition, c.value,
                                        calden::test::ShippedDeviceType(c.type), c.unit),
                  c.valid)
            << c.unit << " " << c.value;
}

TEST(SimulatedDevice, WritesAndServiceFunctionsAreWhatARealTransmitterDoes) {
    SimulatedDevice device(calden::test::ShippedDeviceType("PressureTransmitter"), 12, "PT-102");
    DtmMessage refusal;
    ASSERT_TRUE(device.write({{"RangeUpper", "20"}}, &refusal, "2026-03-02"));
    EXPECT_TRUE(device.diagnostics.configurationChanged);
    EXPECT_EQ(device.lastConfigured, "2026-03-02");
    device.readConfiguration();
    EXPECT_FALSE(device.diagnostics.configurationChanged);

    // Loop test: the output holds the current asked for, within what a loop can carry.
    for (const double wrong : {3.4, 23.1, std::nan("")}) {
        // NaN compares false with both limits, so a check that only asks for "below" or "above"
        // would let it through.
        EXPECT_FALSE(device.startLoopTest(wrong, &refusal)) << wrong;
        EXPECT_EQ(refusal.id, "LoopCurrentOutOfRange");
    }
    ASSERT_TRUE(device.startLoopTest(12.0, &refusal));
    EXPECT_EQ(device.outputCurrent(std::chrono::milliseconds{1234}), 12.0);
    EXPECT_TRUE(device.diagnostics.simulationActive);
    device.endLoopTest();
    EXPECT_FALSE(device.diagnostics.simulationActive);
    // Read at the same instant as during the loop test: with the test ended, the output follows
    // the measurement again.
    const double current = device.outputCurrent(std::chrono::milliseconds{1234});
    EXPECT_GT(current, 4.0);
    EXPECT_LT(current, 20.0);

    // Write protection refuses every change, the loop test is no change.
    device.writeProtected = true;
    const std::vector<DeviceParameter> before = device.parameters();
    EXPECT_FALSE(device.write({{"RangeUpper", "30"}}, &refusal));
    EXPECT_EQ(refusal.id, "DeviceWriteProtected");
    // Trim and reset count as changes too, so the protection has to stop them as well as a write.
    EXPECT_FALSE(device.zeroTrim(&refusal));
    EXPECT_FALSE(device.resetToFactorySettings(&refusal));
    EXPECT_EQ(device.parameters(), before);
    EXPECT_TRUE(device.startLoopTest(4.0, &refusal));
    device.endLoopTest();

    device.writeProtected = false;
    ASSERT_TRUE(device.zeroTrim(&refusal, "2026-03-03"));
    EXPECT_EQ(device.zeroOffset(), 0.0);
    ASSERT_TRUE(device.resetToFactorySettings(&refusal, "2026-03-04"));
    EXPECT_EQ(
        device.parameters(),
        SimulatedDevice(calden::test::ShippedDeviceType("PressureTransmitter"), 12).parameters());
    // The reset counts as a configuration of its own, so its date replaces that of the trim the
    // day before.
    EXPECT_EQ(device.lastConfigured, "2026-03-04");
}

} // namespace
} // namespace calden::pluginframe
