#include "pluginframe/ReportPrinter.h"

#include <algorithm>

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

#include "pluginframe/FormNumbers.h"
#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

namespace {

// Every text of the report goes through here: tags, names and values come from project files.
QString escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// "<tag> - <caption of the offline dialog>": the report's title and the print job's name.
QString reportTitle(const ProjectDevice& device, const DtmTexts& texts) {
    return QString::fromStdString(device.tag + " - " + texts.name("OfflineDialog"));
}

std::string valueOf(const ProjectDevice& device, std::string_view name) {
    const auto found = std::find_if(device.parameters.begin(), device.parameters.end(),
                                    [&](const DeviceParameter& p) { return p.name == name; });
    return found == device.parameters.end() ? std::string() : found->value;
}

// A value as the offline dialog shows it: the translated choice, or the number with its unit
// for the ends of the measuring range. Values the type does not define stay as they are.
std::string shownValue(const ProjectDevice& device, const DeviceParameter& parameter,
                       const DtmTexts& texts) {
    const std::vector<ParameterDefinition>& definitions = ParameterDefinitions(device.type);
    const auto definition =
        std::find_if(definitions.begin(), definitions.end(),
                     [&](const ParameterDefinition& d) { return d.name == parameter.name; });
    if (definition == definitions.end() || !IsValidParameterValue(*definition, parameter.value))
        return parameter.value;
    if (definition->kind == ParameterDefinition::Kind::Enumeration)
        return texts.choice(parameter.name, parameter.value);
    const std::string number =
        FormNumbers(texts.language()).toScreen(parameter.value).toStdString();
    const std::string_view unitParameter = UnitParameter(device.type);
    const std::string unit = valueOf(device, unitParameter);
    if ((parameter.name == "RangeLower" || parameter.name == "RangeUpper") && !unit.empty())
        return number + " " + texts.choice(unitParameter, unit);
    return number;
}

// A row of the parameter table: a name and its value, or the table's header.
QString tableRow(const std::string& name, const std::string& value) {
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(escaped(name), escaped(value));
}
QString headerRow(const std::string& first, const std::string& second) {
    return QStringLiteral("<tr><th align=\"left\">%1</th><th align=\"left\">%2</th></tr>")
        .arg(escaped(first), escaped(second));
}
// A row of the device's identification above the table: its name as a header cell.
QString identificationRow(const std::string& name, const std::string& value) {
    return QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>")
        .arg(escaped(name), escaped(value));
}

// Whether a file can be written at `path`: an existing file that may be overwritten, or a new
// one in an existing directory that may be written to.
bool canWriteFile(const QString& path) {
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo directory(file.absolutePath());
    return directory.isDir() && directory.isWritable();
}

} // namespace

QString ParameterReportHtml(const ProjectDevice& device, const DtmTexts& texts) {
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") +
                   reportTitle(device, texts).toHtmlEscaped() +
                   QStringLiteral("</title></head><body><h2>") +
                   escaped(texts.name("OfflineDialog")) + QStringLiteral("</h2>");

    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
    html += identificationRow(texts.name("DeviceTag"), device.tag);
    html += identificationRow(texts.name("DeviceType"), texts.name(device.type));
    html += identificationRow(texts.name("Address"), std::to_string(device.address));
    html += QStringLiteral("</table><p></p>");

    html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><thead>");
    html += headerRow(texts.name("ParameterColumn"), texts.name("ValueColumn"));
    html += QStringLiteral("</thead>");
    for (const DeviceParameter& parameter : device.parameters)
        html += tableRow(texts.name(parameter.name), shownValue(device, parameter, texts));
    html += QStringLiteral("</table></body></html>");
    return html;
}

bool DialogPrintTarget::choose(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

PrintOutcome PrintParameterReport(const ProjectDevice& device, const DtmTexts& texts,
                                  PrintTarget& target, QWidget* parent, std::string* error) {
    const auto failed = [&](std::string reason) {
        if (error != nullptr)
            *error = std::move(reason);
        return PrintOutcome::Failed;
    };

    QPrinter printer;
    printer.setDocName(reportTitle(device, texts));
    if (!target.choose(printer, parent))
        return PrintOutcome::Cancelled;
    if (!printer.isValid())
        return failed(texts.message("PrinterNotReady"));
    // A file that cannot be written would only show as a painter warning: check it first.
    const QString file = printer.outputFileName();
    if (!file.isEmpty() && !canWriteFile(file))
        return failed(texts.message("PrintFileNotWritable", {file.toStdString()}));

    QTextDocument document;
    document.setHtml(ParameterReportHtml(device, texts));
    document.print(&printer);

    if (printer.printerState() == QPrinter::Error)
        return failed(texts.message("PrinterNotReady"));
    if (!file.isEmpty() && QFileInfo(file).size() == 0)
        return failed(texts.message("PrintFileNotWritable", {file.toStdString()}));
    return PrintOutcome::Printed;
}

} // namespace calden::pluginframe
