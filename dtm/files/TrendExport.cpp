#include "dtm/files/TrendExport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "dtm/IsoTimes.h"
#include "dtm/files/FileFailures.h"
#include "platform/AtomicFile.h"

namespace calden::pluginframe {

namespace {

void appendTime(std::string& text, TrendTime at) {
    text += IsoDateTimeMilliseconds(at);
}

void appendValue(std::string& text, double value) {
    if (!std::isfinite(value))
        return;
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error == std::errc())
        text.append(buffer.data(), end);
}

// A field as RFC 4180 writes it: quoted when it holds a separator, a quote or a line break.
void appendField(std::string& text, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        text += field;
        return;
    }
    text += '"';
    for (const char c : field) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

} // namespace

std::string TrendCsv(const TrendLog& log, std::string_view unit) {
    std::string text = "time,value,unit,status\r\n";
    // About 40 characters a line.
    text.reserve(text.size() + log.size() * 40);
    for (std::size_t i = 0; i < log.size(); ++i) {
        appendTime(text, log[i].at);
        text += ',';
        appendValue(text, log[i].value);
        text += ',';
        appendField(text, unit);
        // A reading the device did not vouch for (it reported a failure) is told as such.
        text += log[i].valid ? ",valid\r\n" : ",not valid\r\n";
    }
    return text;
}

bool ExportTrend(const std::string& path, const TrendLog& log, std::string_view unit,
                 DtmMessage* reason) {
    if (path.empty()) {
        *reason = DtmMessage("UnknownError");
        return false;
    }
    if (const std::error_code failure = atomicfile::replaceFile(path, TrendCsv(log, unit))) {
        *reason = WriteFailure(failure);
        return false;
    }
    return true;
}

} // namespace calden::pluginframe
