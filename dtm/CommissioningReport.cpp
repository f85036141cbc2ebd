/*
 * Turns a CommissioningRecord into one HTML string, reading the record without changing it. The
 * facts, the identity, the parameter table and the signature fields are built by separate helpers
 * and joined in CommissioningReportHtml. ChangedParameters and the table walk the same list of
 * names, so a mark belongs to a row that exists. What was not read from the device appears as the
 * NotRead text instead of an empty cell.
 */
#include "dtm/CommissioningReport.h"

#include <algorithm>

#include "dtm/FormNumbers.h"
#include "dtm/ParameterTexts.h"
#include "dtm/ReportHtml.h"

namespace calden::pluginframe {

namespace {

using namespace report_html;

// What marks a changed parameter in the table; the legend below the table explains it.
constexpr const char* kChangedMark = "*";

using ParameterSet = std::vector<DeviceParameter>;

// Every parameter the report lists: the offline set's in its order, then any that only the
// device's sets hold.
std::vector<std::string> listedParameters(const CommissioningRecord& record) {
    // Order matters here, since the table's rows follow it. With A and B offline, B and C as left
    // and D as found, the result is A, B, C, D; a name met again is skipped.
    std::vector<std::string> names;
    const auto add = [&names](const ParameterSet& set) {
        for (const DeviceParameter& parameter : set) {
            if (std::find(names.begin(), names.end(), parameter.name) == names.end())
                names.push_back(parameter.name);
        }
    };
    add(record.device.parameters);
    if (record.asLeft)
        add(*record.asLeft);
    if (record.asFound)
        add(*record.asFound);
    return names;
}

// Whether parameter `name` holds the same in both sets: numbers are compared as numbers
// ("1.0" is "1"), and the ends of the range only in the same unit.
bool sameInBoth(const DeviceType& type, const ParameterSet& found, const ParameterSet& left,
                const std::string& name) {
    const DeviceParameter* before = FindParameter(found, name);
    const DeviceParameter* after = FindParameter(left, name);
    // Missing from both sets counts as the same, missing from one as changed. The pointer
    // comparison gives just that, because at least one of them is null here.
    if (before == nullptr || after == nullptr)
        return before == after;
    // Units are compared before the numbers and nothing is converted: a range end of 1 bar found
    // and 1000 mbar left counts as changed.
    if (ParameterUnit(type, found, name) != ParameterUnit(type, left, name))
        return false;
    double first = 0;
    double second = 0;
    // The numeric comparison is exact, without a tolerance, and needs both values to be numbers.
    // Otherwise the texts must match to the letter.
    if (ParseParameterNumber(before->value, &first) && ParseParameterNumber(after->value, &second))
        return first == second;
    return before->value == after->value;
}

// A value as the report shows it: "not read" without a set; with its own unit when that is not
// the unit of the table's row.
std::string shownValue(const CommissioningRecord& record, const std::optional<ParameterSet>& set,
                       const std::string& name, const std::string& rowUnit, const DtmTexts& texts) {
    if (!set)
        return texts.name("NotRead");
    // A set that was read may still lack a parameter listed from another set; its cell then reads
    // the same as one without a set.
    const DeviceParameter* parameter = FindParameter(*set, name);
    if (parameter == nullptr)
        return texts.name("NotRead");
    const std::string value = ShownParameterValue(record.type, *set, *parameter, texts);
    const std::string unit = ShownParameterUnit(record.type, *set, name, texts);
    // With a row unit of bar, a value found as 100 in mbar is shown as "100 mbar", while one in
    // bar is shown without its unit.
    return unit.empty() || unit == rowUnit ? value : value + " " + unit;
}

QString cell(const std::string& text) {
    // Text is escaped before it goes into the markup. With a single arg() call, a "%1" inside the
    // text itself is not taken for a place to fill.
    return QStringLiteral("<td>%1</td>").arg(escaped(text));
}
QString headerCell(const std::string& text) {
    return QStringLiteral("<th align=\"left\">%1</th>").arg(escaped(text));
}

QString factsTable(const CommissioningRecord& record, const DtmTexts& texts) {
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
    html += factRow(texts.name("ReportDateTime"),
                    FormNumbers(texts.conventions()).dateTime(record.printedAt).toStdString());
    html += factRow(texts.name("Project"), record.projectName);
    html += factRow(texts.name("ProjectDescription"), record.projectDescription);
    html += factRow(texts.name("DeviceTag"), record.device.tag);
    // The type is an id and is looked up in the report's language, while the tag and the project's
    // name and description are shown as they were entered.
    html += factRow(texts.name("DeviceType"), texts.name(record.device.type));
    html += factRow(texts.name("Address"), ShownAddress(record.device, texts));
    return html + QStringLiteral("</table>");
}

QString identityTable(const CommissioningRecord& record, const DtmTexts& texts) {
    const std::string notRead = texts.name("NotRead");
    // Takes a pointer to the member, so that the choice between the identity's text and NotRead is
    // written once for all the text rows.
    const auto known = [&](const std::string DeviceIdentity::*field) {
        return record.identity ? (*record.identity).*field : notRead;
    };
    // A date, not a text, so it cannot go through known() and is formatted by the conventions of
    // the report's language.
    std::string lastConfigured = notRead;
    if (record.identity)
        lastConfigured =
            FormNumbers(texts.conventions()).date(record.identity->lastConfigured).toStdString();

    QString html = QStringLiteral("<h3>") + escaped(texts.name("Identity")) +
                   QStringLiteral("</h3><table cellspacing=\"0\" cellpadding=\"3\">");
    html += factRow(texts.name("Manufacturer"), known(&DeviceIdentity::manufacturer));
    html += factRow(texts.name("Model"), known(&DeviceIdentity::model));
    html += factRow(texts.name("SerialNumber"), known(&DeviceIdentity::serialNumber));
    html += factRow(texts.name("HardwareRevision"), known(&DeviceIdentity::hardwareRevision));
    html += factRow(texts.name("FirmwareRevision"), known(&DeviceIdentity::firmwareRevision));
    html += factRow(texts.name("DeviceTag"), known(&DeviceIdentity::tag));
    html += factRow(texts.name("Descriptor"), known(&DeviceIdentity::descriptor));
    html += factRow(texts.name("DeviceMessage"), known(&DeviceIdentity::message));
    html += factRow(texts.name("LastConfigured"), lastConfigured);
    return html + QStringLiteral("</table>");
}

QString parameterTable(const CommissioningRecord& record, const DtmTexts& texts) {
    // Worked out once before the rows are built, since it goes through all the parameters itself.
    const std::vector<std::string> changed = ChangedParameters(record);
    // The unit column names the unit the device was left in (before any transfer, the one of
    // the offline set).
    const ParameterSet& unitSet = record.asLeft ? *record.asLeft : record.device.parameters;

    QString html = QStringLiteral("<p></p>") + ruledTableStart() + QStringLiteral("<thead><tr>");
    // Five headings for the five cells of each row below. The last, for the change mark, has no
    // text; a column added here needs its cell in the loop too.
    html += headerCell(texts.name("ParameterColumn")) + headerCell(texts.name("AsFound")) +
            headerCell(texts.name("AsLeft")) + headerCell(texts.name("UnitColumn")) +
            headerCell({});
    html += QStringLiteral("</tr></thead>");
    for (const std::string& name : listedParameters(record)) {
        // The unit comes from one set for the whole row, and shownValue adds a unit to a value
        // whose own differs. Both value columns can thus share this one unit column.
        const std::string unit = ShownParameterUnit(record.type, unitSet, name, texts);
        const bool isChanged = std::find(changed.begin(), changed.end(), name) != changed.end();
        html += QStringLiteral("<tr>") + cell(texts.name(name)) +
                cell(shownValue(record, record.asFound, name, unit, texts)) +
                cell(shownValue(record, record.asLeft, name, unit, texts)) + cell(unit) +
                cell(isChanged ? kChangedMark : "") + QStringLiteral("</tr>");
    }
    // The legend follows the table even when no row carries the mark.
    html += QStringLiteral("</table><p>") + escaped(kChangedMark) + QStringLiteral(" ") +
            escaped(texts.message("ChangedLegend")) + QStringLiteral("</p>");
    return html;
}

// Name, date and signature of whoever commissioned the device, each on a line of its own.
QString signatureFields(const DtmTexts& texts) {
    QString html =
        QStringLiteral("<p></p><table cellspacing=\"0\" cellpadding=\"8\" width=\"100%\">");
    // The bottom border of the right cell is the line to write on; the non-breaking space keeps
    // that cell from being empty.
    for (const char* field : {"SignatureName", "SignatureDate", "Signature"})
        html += QStringLiteral("<tr><td width=\"20%\">") + escaped(texts.name(field)) +
                QStringLiteral("</td><td width=\"80%\" style=\"border-bottom-style: solid; "
                               "border-bottom-width: 1px; border-bottom-color: black\">"
                               "&nbsp;</td></tr>");
    return html + QStringLiteral("</table>");
}

} // namespace

std::vector<std::string> ChangedParameters(const CommissioningRecord& record) {
    std::vector<std::string> changed;
    // With one set missing there is nothing to compare, so no parameter is marked, rather than all
    // of them.
    if (!record.asFound || !record.asLeft)
        return changed;
    // The result keeps the order of the table. A parameter that only the offline set holds is
    // missing from both device sets and so is not reported as changed.
    for (const std::string& name : listedParameters(record)) {
        if (!sameInBoth(record.type, *record.asFound, *record.asLeft, name))
            changed.push_back(name);
    }
    return changed;
}

QString CommissioningReportTitle(const CommissioningRecord& record, const DtmTexts& texts) {
    return QString::fromStdString(texts.title(record.device.tag, "CommissioningReport"));
}

// documentStart opens the document that the last literal closes, so new sections belong between
// the two. Each helper closes the tables it opens, so sections can be reordered without
// unbalancing the markup.
QString CommissioningReportHtml(const CommissioningRecord& record, const DtmTexts& texts) {
    return documentStart(CommissioningReportTitle(record, texts),
                         texts.name("CommissioningReport")) +
           factsTable(record, texts) + identityTable(record, texts) +
           parameterTable(record, texts) + signatureFields(texts) +
           QStringLiteral("</body></html>");
}

} // namespace calden::pluginframe
