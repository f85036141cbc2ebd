#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "dtm/DeviceModel.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/files/ProjectDataFile.h"

class QWidget;

namespace calden::pluginframe {

// What the commissioning report of one device records: gathered from its DTM and the project
// when it is printed.
struct CommissioningRecord {
    std::string projectName; // the project file's base name
    std::string projectDescription;
    ProjectDevice device; // tag, type, address and the offline set, whose order the report keeps
    DeviceType type;      // what the device's parameters may hold
    std::optional<DeviceIdentity> identity; // nothing when the device was never online
    // The device's set as first read after the project opened, and as last read or written.
    std::optional<std::vector<DeviceParameter>> asFound;
    std::optional<std::vector<DeviceParameter>> asLeft;
    std::chrono::system_clock::time_point printedAt;
};

// The parameters the report marks changed: those whose value as left differs from the value as
// found (numbers compared as numbers, the ends of the range with their unit). None while either
// set is missing.
std::vector<std::string> ChangedParameters(const CommissioningRecord& record);

// The report as HTML for a text document: title, date and time of printing, project name and
// description, the device and its identity, a table of every parameter with its values as found
// and as left, its unit and a mark when it changed (explained below the table), then fields to
// sign on for name, date and signature. Every text in the language of `texts`.
QString CommissioningReportHtml(const CommissioningRecord& record, const DtmTexts& texts);

// "<tag> - <Commissioning report>": the report's title and its print job's name.
QString CommissioningReportTitle(const CommissioningRecord& record, const DtmTexts& texts);

} // namespace calden::pluginframe
