/*
 * Turns a trend log into CSV text and writes it to a file. TrendCsv builds the whole text in
 * memory, a header and then one line per reading in log order, with the append helpers adding to
 * the same string. ExportTrend hands that text to atomicfile::replaceFile and turns a failure into
 * a message for its caller.
 */
#include "pluginframe/TrendExport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "pluginframe/FileFailures.h"

namespace calden::pluginframe {

namespace {

void appendTime(std::string& text, TrendTime at) {
    using namespace std::chrono;
    // floor rounds towards the past, so a time before 1970 still leaves a non-negative rest of the
    // day; 1500 ms after the epoch gives 1970-01-01T00:00:01.500Z.
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    std::array<char, 32> buffer{};
    const int length = std::snprintf(
        buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
        static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
        static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
        static_cast<int>(time.subseconds().count()));
    if (length > 0)
        text.append(buffer.data(),
                    std::min<std::size_t>(static_cast<std::size_t>(length), buffer.size() - 1));
}

void appendValue(std::string& text, double value) {
    // A value that is not finite leaves its field empty, so the line keeps its three fields.
    if (!std::isfinite(value))
        return;
    std::array<char, 32> buffer{};
    // Without a format, to_chars writes the shortest text that reads back as the same double, with
    // a decimal point in every locale.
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
    std::string text = "time,value,unit\r\n";
    // About 40 characters a line.
    text.reserve(text.size() + log.size() * 40);
    for (std::size_t i = 0; i < log.size(); ++i) {
        appendTime(text, log[i].at);
        text += ',';
        appendValue(text, log[i].value);
        text += ',';
        appendField(text, unit);
        text += "\r\n";
    }
    return text;
}

bool ExportTrend(const std::string& path, const TrendLog& log, std::string_view unit,
                 DtmMessage* reason) {
    // `*reason` is set only on the paths that return false, and must not be null there.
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
