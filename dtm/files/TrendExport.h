#pragma once

#include <string>
#include <string_view>

#include "dtm/DtmMessage.h"
#include "dtm/TrendLog.h"

namespace calden::pluginframe {

// The readings of a trend as CSV text (RFC 4180: comma-separated, CRLF line ends), for
// spreadsheets and scripts in any language: the header "time,value,unit,status", then one line per
// reading, oldest first, with its time in UTC (ISO 8601 to the millisecond,
// "2026-03-02T08:00:00.500Z"), its value with a decimal point in the shortest form that reads
// back as the same number (empty for a reading that was no number), and `unit` as the
// project file names it ("bar", "degC", "m3/h": plain ASCII, whatever the language), and
// "valid" or, where the device reported a failure with the reading, "not valid".
std::string TrendCsv(const TrendLog& log, std::string_view unit);

// Writes TrendCsv into `path`, replacing it atomically; false with the reason when it cannot.
bool ExportTrend(const std::string& path, const TrendLog& log, std::string_view unit,
                 DtmMessage* reason);

} // namespace calden::pluginframe
