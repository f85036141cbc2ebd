/*
 * Builds the parameter report as HTML and prints reports through a PrintTarget. Both report
 * functions prepare a title and HTML and hand them to PrintHtmlReport, which lets the target set
 * up the printer, checks the destination, prints, and then checks the result. Cancelling is an
 * outcome of its own, apart from failure, and leaves the error text untouched.
 */
#include "dtmui/ReportPrinter.h"

#include <algorithm>

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "dtm/CommissioningReport.h"
#include "dtm/DeviceModel.h"
#include "dtm/FormNumbers.h"
#include "dtm/ParameterTexts.h"
#include "dtm/ReportHtml.h"

namespace calden::pluginframe {

namespace {

using namespace report_html;

// "<tag> - <caption of the offline dialog>": the report's title and the print job's name.
QString reportTitle(const ProjectDevice& device, const DtmTexts& texts) {
    return QString::fromStdString(texts.title(device.tag, "OfflineDialog"));
}

// A value of the plain report: with its unit, if it has one.
std::string withUnit(const ProjectDevice& device, const DeviceType& type,
                     const DeviceParameter& parameter, const DtmTexts& texts) {
    const std::string value = ShownParameterValue(type, device.parameters, parameter, texts);
    const std::string unit = ShownParameterUnit(type, device.parameters, parameter.name, texts);
    // A value "12.5" with the unit "bar" gives "12.5 bar"; without a unit no trailing space is
    // left.
    return unit.empty() ? value : value + " " + unit;
}

// A row of the parameter table: a name and its value, or the table's header.
QString tableRow(const std::string& name, const std::string& value) {
    // Both texts are escaped, so a "<" in a value cannot break the table. The two-argument arg()
    // fills both places in one pass, so a "%2" inside the name is not taken for a placeholder.
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(escaped(name), escaped(value));
}
QString headerRow(const std::string& first, const std::string& second) {
    return QStringLiteral("<tr><th align=\"left\">%1</th><th align=\"left\">%2</th></tr>")
        .arg(escaped(first), escaped(second));
}
// Whether a file can be written at `path`: an existing file that may be overwritten, or a new
// one in an existing directory that may be written to.
bool canWriteFile(const QString& path) {
    // A directory at `path` exists but is no file, so it is refused. For a new file the parent
    // directory decides, and a relative path is resolved against the current directory first.
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo directory(file.absolutePath());
    return directory.isDir() && directory.isWritable();
}

} // namespace

QString ParameterReportHtml(const ProjectDevice& device, const DeviceType& type,
                            const DtmTexts& texts) {
    QString html = documentStart(reportTitle(device, texts), texts.name("OfflineDialog"));
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
    html += factRow(texts.name("DeviceTag"), device.tag);
    html += factRow(texts.name("DeviceType"), texts.name(device.type));
    html += factRow(texts.name("Address"), ShownAddress(device, texts));
    html += QStringLiteral("</table><p></p>");

    // Qt repeats the rows inside thead on each page when a printed table runs over several, so the
    // header row must stay within it.
    html += ruledTableStart() + QStringLiteral("<thead>");
    html += headerRow(texts.name("ParameterColumn"), texts.name("ValueColumn"));
    html += QStringLiteral("</thead>");
    for (const DeviceParameter& parameter : device.parameters)
        html += tableRow(texts.name(parameter.name), withUnit(device, type, parameter, texts));
    html += QStringLiteral("</table></body></html>");
    return html;
}

bool DialogPrintTarget::choose(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

PrintOutcome PrintHtmlReport(const QString& title, const QString& html, const DtmTexts& texts,
                             PrintTarget& target, QWidget* parent, std::string* error) {
    // Stores the reason if the caller wants one and returns Failed, so each check below can leave
    // in a single statement.
    const auto failed = [&](std::string reason) {
        if (error != nullptr)
            *error = std::move(reason);
        return PrintOutcome::Failed;
    };

    QPrinter printer;
    // The name is set before the target is asked, so the target receives a printer that already
    // carries it.
    printer.setDocName(title);
    if (!target.choose(printer, parent))
        return PrintOutcome::Cancelled;
    // This is tested after choose(), because the target may have switched to another printer or to
    // a file.
    if (!printer.isValid())
        return failed(texts.message("PrinterNotReady"));
    // A file that cannot be written would only show as a painter warning: check it first.
    const QString file = printer.outputFileName();
    // The file name is empty when the job goes to a real printer, and then both file checks are
    // skipped.
    if (!file.isEmpty() && !canWriteFile(file))
        return failed(texts.message("PrintFileNotWritable", {file.toStdString()}));

    QTextDocument document;
    document.setHtml(html);
    document.print(&printer);

    if (printer.printerState() == QPrinter::Error)
        return failed(texts.message("PrinterNotReady"));
    // print() returns no result, so the file itself is examined. A fresh QFileInfo reads the size
    // after printing, and a file that does not exist also has size 0.
    if (!file.isEmpty() && QFileInfo(file).size() == 0)
        return failed(texts.message("PrintFileNotWritable", {file.toStdString()}));
    return PrintOutcome::Printed;
}

PrintOutcome PrintParameterReport(const ProjectDevice& device, const DeviceType& type,
                                  const DtmTexts& texts, PrintTarget& target, QWidget* parent,
                                  std::string* error) {
    // The same title names the print job and heads the HTML document.
    return PrintHtmlReport(reportTitle(device, texts), ParameterReportHtml(device, type, texts),
                           texts, target, parent, error);
}

PrintOutcome PrintCommissioningReport(const CommissioningRecord& record, const DtmTexts& texts,
                                      PrintTarget& target, QWidget* parent, std::string* error) {
    return PrintHtmlReport(CommissioningReportTitle(record, texts),
                           CommissioningReportHtml(record, texts), texts, target, parent, error);
}

} // namespace calden::pluginframe
