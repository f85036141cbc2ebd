#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "dtm/CommissioningReport.h"
#include "dtm/DeviceType.h"
#include "dtm/DtmTexts.h"
#include "dtm/ParameterTexts.h"
#include "dtm/files/ProjectDataFile.h"

class QPrinter;
class QWidget;

namespace calden::pluginframe {

// The printed record of a device's parameter set, as HTML for a text document: device tag,
// type, address, then every parameter with its translated name and value (choices translated,
// numbers with their unit).
QString ParameterReportHtml(const ProjectDevice& device, const DeviceType& type,
                            const DtmTexts& texts);

// Where a print job goes. The program asks the user with the print dialog (a printer, or a PDF
// file); tests name a PDF file.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // Sets up `printer` for one job; false when the user cancelled.
    virtual bool choose(QPrinter& printer, QWidget* parent) = 0;
};

// The print dialog of Qt.
class DialogPrintTarget : public PrintTarget {
public:
    bool choose(QPrinter& printer, QWidget* parent) override;
};

enum class PrintOutcome { Printed, Cancelled, Failed };

// Prints the HTML report `html` as the job `title` to the target the user chooses. On Failed,
// `error` says why.
PrintOutcome PrintHtmlReport(const QString& title, const QString& html, const DtmTexts& texts,
                             PrintTarget& target, QWidget* parent, std::string* error);

// Prints the parameter report of `device` (ParameterReportHtml).
PrintOutcome PrintParameterReport(const ProjectDevice& device, const DeviceType& type,
                                  const DtmTexts& texts, PrintTarget& target, QWidget* parent,
                                  std::string* error);

// Prints the report to the target the user chooses, as PrintHtmlReport does.
PrintOutcome PrintCommissioningReport(const CommissioningRecord& record, const DtmTexts& texts,
                                      PrintTarget& target, QWidget* parent, std::string* error);

} // namespace calden::pluginframe
