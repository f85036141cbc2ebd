// The diagnostic conditions a device reports: which of them are shown where, which say the
// measured value is not valid, and that each has a name the user can read.

#include "dtm/DeviceConditions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/DiagnosticConditions.h"

namespace calden::pluginframe {
namespace {

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

struct ConditionCase {
    const char* name;
    DeviceDiagnostics diagnostics;
    std::vector<std::string> alarms;    // shown with the device's state
    std::vector<std::string> withNotes; // all that are shown in the list of conditions
    bool failure;
};

class ActiveConditionsTest : public testing::TestWithParam<ConditionCase> {};

TEST_P(ActiveConditionsTest, ShowsAlarmsAndNotesInTheirOrder) {
    const ConditionCase& c = GetParam();
    EXPECT_EQ(Strings(ActiveConditions(c.diagnostics, false)), c.alarms);
    EXPECT_EQ(Strings(ActiveConditions(c.diagnostics, true)), c.withNotes);
    EXPECT_EQ(ReportsFailure(c.diagnostics), c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ActiveConditionsTest,
    testing::Values(
        ConditionCase{"None", {}, {}, {}, false},
        ConditionCase{
            "SensorFault", {true, false, false, false}, {"SensorFault"}, {"SensorFault"}, true},
        ConditionCase{
            "OutOfRange", {false, true, false, false}, {"OutOfRange"}, {"OutOfRange"}, false},
        ConditionCase{"ConfigurationChangedIsANote",
                      {false, false, true, false},
                      {},
                      {"ConfigurationChanged"},
                      false},
        ConditionCase{"SimulationActive",
                      {false, false, false, true},
                      {"SimulationActive"},
                      {"SimulationActive"},
                      false},
        ConditionCase{"All",
                      {true, true, true, true},
                      {"SensorFault", "OutOfRange", "SimulationActive"},
                      {"SensorFault", "OutOfRange", "ConfigurationChanged", "SimulationActive"},
                      true}),
    [](const testing::TestParamInfo<ConditionCase>& param) {
        return std::string(param.param.name);
    });

// Each condition the diagnostics keep has a flag of its own and a name in the built-in English;
// a setting (write protection) is kept apart by the links.
TEST(DiagnosticConditions, EachHasAFlagOfItsOwnAndAName) {
    const DtmTexts texts;
    for (const DiagnosticConditionInfo& info : kDiagnosticConditions) {
        EXPECT_NE(texts.name(info.textId), info.textId) << info.id;
        EXPECT_EQ(FindDiagnosticCondition(info.id), &info);
        DeviceDiagnostics diagnostics;
        diagnostics.set(info.condition, true);
        if (info.kind == DiagnosticConditionInfo::Kind::Setting) {
            EXPECT_FALSE(diagnostics.any()) << info.id;
            continue;
        }
        EXPECT_EQ(Strings(ActiveConditions(diagnostics, true)),
                  std::vector<std::string>{std::string(info.textId)});
    }
    EXPECT_EQ(FindDiagnosticCondition("Overheated"), nullptr);
}

} // namespace
} // namespace calden::pluginframe
