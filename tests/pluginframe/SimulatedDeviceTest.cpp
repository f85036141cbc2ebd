/*
 * Drives a simulated device directly, with no link or control in between, to pin down which types
 * it knows, which writes it takes and how its measured value moves. A write answers with a bool
 * and gives the reason for a refusal in a DtmMessage, and the tests then read parameters() to see
 * what the device holds. The refused writes run one after another on the same device, so each must
 * leave the held set untouched for the next.
 */
#include "pluginframe/SimulatedDevice.h"

#include <gtest/gtest.h>

namespace calden::pluginframe {
namespace {

TEST(SimulatedDevice, KnownTypesStartWithTheirDefaults) {
    for (const char* type : {"PressureTransmitter", "TemperatureTransmitter", "FlowMeter"}) {
        SimulatedDevice device(type, 5);
        EXPECT_TRUE(device.knownType()) << type;
        EXPECT_EQ(device.parameters().size(), ParameterDefinitions(type).size());
    }
    // Constructing a device of an unknown type is allowed; knownType() is what tells the caller.
    EXPECT_FALSE(SimulatedDevice("Valve", 1).knownType());
}

TEST(SimulatedDevice, TakesValidSetsExactlyAndRefusesInvalidOnes) {
    SimulatedDevice device("PressureTransmitter", 12);
    // The values are compared as text afterwards, so "-0.500" has to come back with its trailing
    // zeros.
    const std::vector<DeviceParameter> set = {{"RangeLower", "-0.500"},
                                              {"RangeUpper", "10.25"},
                                              {"PressureUnit", "mbar"},
                                              {"Damping", "Off"},
                                              {"DampingTime", "2"}};
    DtmMessage error;
    ASSERT_TRUE(device.write(set, &error)) << error.id;
    for (const DeviceParameter& parameter : set) {
        const auto& held = device.parameters();
        EXPECT_NE(std::find(held.begin(), held.end(), parameter), held.end()) << parameter.name;
    }

    // A copy by value, so it still shows the set from before the refusals.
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
    // A lone range end is judged against the held one: "-0.6" fails because the device holds a
    // lower end of "-0.500".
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
        EXPECT_EQ(device.parameters(), before);
    }
    // One end alone is checked against the other end the device holds.
    EXPECT_TRUE(device.write({{"RangeLower", "10"}}, &error)) << error.id;
}

TEST(SimulatedDevice, MeasuredValueMovesInsideTheRange) {
    SimulatedDevice device("TemperatureTransmitter", 3);
    DtmMessage error;
    ASSERT_TRUE(device.write({{"RangeLower", "20"}, {"RangeUpper", "80"}}, &error));
    double previous = device.measuredValue(std::chrono::milliseconds(0));
    bool moved = false;
    for (int step = 1; step <= 200; ++step) {
        const double value = device.measuredValue(std::chrono::milliseconds(step * 250));
        EXPECT_GE(value, 20.0);
        EXPECT_LE(value, 80.0);
        // The range is 60 wide and the readings are 250 ms apart, so the limit allows a twelfth of
        // the range for each step.
        EXPECT_LT(std::abs(value - previous), 5.0) << "no jumps between readings";
        moved = moved || value != previous;
        previous = value;
    }
    EXPECT_TRUE(moved);
}

} // namespace
} // namespace calden::pluginframe
