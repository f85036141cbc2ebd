#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QPrinter>

#include "dtm/TransferReview.h"
#include "dtmui/ReportPrinter.h"
#include "dtmui/TransferReviewDialog.h"
#include "links/modbus/ModbusLinkFactory.h"
#include "links/simulated/SimulatedLinkFactory.h"
#include "links/simulated/SimulatedPlant.h"
#include "platform/ClassObjects.h"
#include "pluginframe/PlugInFrameControl.h"
#include "support/ManualScheduler.h"
#include "support/RecordingUserServices.h"
#include "support/ShippedDeviceTypes.h"
#include "support/TemporaryDirectory.h"

namespace calden::pluginframe::test {

// Print jobs go to PDF files in a directory of the test; `cancel` answers like a user who
// closes the print dialog.
class PdfPrintTarget : public PrintTarget {
public:
    explicit PdfPrintTarget(std::string directory) : directory_(std::move(directory)) {}
    bool choose(QPrinter& printer, QWidget*) override {
        if (cancel)
            return false;
        files.push_back(directory_ + "/job" + std::to_string(files.size() + 1) + ".pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(files.back()));
        return true;
    }
    bool cancel = false;
    std::vector<std::string> files;

private:
    std::string directory_;
};

// Answers a transfer's review as a user would, and keeps every review it was shown.
class ScriptedReviewer : public TransferReviewer {
public:
    bool confirm(const TransferReview& review, const DtmTexts&, QWidget*) override {
        reviews.push_back(review);
        return answer;
    }
    bool answer = true;
    std::vector<TransferReview> reviews;
};

// What a control needs from its host (user services that record and answer from a script),
// in a temporary directory that also holds a copy of the
// demo's project files (so tests may change them).
struct ControlHost {
    ControlHost() {
        std::filesystem::create_directories(projects);
        for (const auto& entry :
             std::filesystem::directory_iterator(CALDEN_SOURCE_DIR "/demo/projects"))
            std::filesystem::copy_file(entry.path(), projects / entry.path().filename());
    }
    // The services of a control made now: the Modbus links take the timing as it is then.
    PlugInFrameServices services() { return servicesWith(classes, user); }
    // The same for a control in a main window, which brings its own class table and user
    // services.
    PlugInFrameServices servicesWith(ClassObjectTable& windowClasses, UserServices& windowUser) {
        modbusLinks.setTiming(modbusTiming);
        return {windowClasses, scheduler, {simulatedLinks, modbusLinks},
                printTarget,   reviewer,  windowUser};
    }
    std::string project(const std::string& file) const { return (projects / file).string(); }

    calden::test::TemporaryDirectory directory;
    std::filesystem::path projects = std::filesystem::path(directory.path()) / "projects";
    ClassObjectTable classes;
    calden::test::ManualScheduler scheduler;
    SimulatedPlant plant{calden::test::ShippedDeviceTypes()};
    PdfPrintTarget printTarget{directory.path()};
    ScriptedReviewer reviewer;
    calden::test::RecordingUserServices user;
    ModbusTcpLink::Timing modbusTiming;
    SimulatedLinkFactory simulatedLinks{plant};
    ModbusLinkFactory modbusLinks{
        {}, CALDEN_SOURCE_DIR "/demo/descriptions", calden::test::ShippedDeviceTypes()};
};

} // namespace calden::pluginframe::test
