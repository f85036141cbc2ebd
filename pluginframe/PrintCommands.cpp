/*
 * Carries out the control's print commands in three steps: check the argument, find the device,
 * print it. An argument of the wrong shape gives nullopt before anything is shown, while a device
 * that is not found or a print that does not go through gives false. Both commands end in the same
 * printing step, which first takes over what the user has typed in the form and then builds either
 * the parameter list or the commissioning report. The outcome is told through the context's
 * messages.
 */
#include "pluginframe/PrintCommands.h"

#include <filesystem>

#include "dtmui/ReportPrinter.h"

namespace calden::pluginframe {

PrintCommands::PrintCommands(ControlContext& context, const ProjectSession& session,
                             DialogTabs& dialogs, const ProjectWindow& window)
    : context_(context), session_(session), dialogs_(dialogs), window_(window) {}

std::optional<bool> PrintCommands::run(std::string_view command, const Variant& argument) {
    // "PrintSel": nothing, or "ParameterList". "PrintEx": [tag, dialog], or [tag, dialog,
    // "ParameterList"]; the dialog's name is not needed to find the device.
    const auto parameterList = [](const Variant& choice) {
        return choice.type() == VariantType::String && choice.toString() == "ParameterList";
    };
    const DtmTexts& texts = context_.texts();
    Printout printout = Printout::CommissioningReport;
    const DeviceDtm* target = nullptr;
    // The command's name is not checked further: whatever is not "PrintSel" is read as "PrintEx".
    if (command == "PrintSel") {
        if (parameterList(argument))
            printout = Printout::ParameterList;
        else if (argument.type() != VariantType::Empty)
            return std::nullopt;
        target = selectedDtm();
        if (target == nullptr) {
            context_.showMessage(texts.message("NothingToPrint"));
            return false;
        }
    } else {
        // The array must be known to hold an element before element 0 is read. [tag] alone is
        // enough; of two elements the second is not looked at; of three, the last must be
        // "ParameterList" or the argument is refused.
        if (argument.type() != VariantType::Array || argument.toArray().empty() ||
            argument.toArray().size() > 3 || argument.toArray()[0].type() != VariantType::String)
            return std::nullopt;
        const Variant::Array& elements = argument.toArray();
        if (elements.size() == 3) {
            if (!parameterList(elements[2]))
                return std::nullopt;
            printout = Printout::ParameterList;
        }
        const std::string tag = elements[0].toString();
        target = session_.dtm(tag);
        if (target == nullptr) {
            // The tag is blamed only when a project is open; without one, no tag could be found.
            context_.showMessage(session_.isOpen() ? texts.message("UnknownDevice", {tag})
                                                   : texts.message("NothingToPrint"));
            return false;
        }
    }
    return print(*target, printout);
}

// The first source that names a device decides. If its tag has no DTM the result is nullptr; the
// later sources are not tried.
const DeviceDtm* PrintCommands::selectedDtm() const {
    if (context_.widget() == nullptr)
        return nullptr;
    // The device chosen in the project window, else the one whose dialog is in front, else
    // the only device of the project.
    if (const std::optional<std::string> chosen = window_.chosenTag())
        return session_.dtm(*chosen);
    if (const std::optional<std::string> front = dialogs_.frontTag())
        return session_.dtm(*front);
    return session_.dtms().size() == 1 ? session_.dtms().front().get() : nullptr;
}

CommissioningRecord PrintCommands::commissioningRecord(const DeviceDtm& dtm) const {
    CommissioningRecord record;
    // The project is named after its file without directory and extension: "plant/line1.pfr" gives
    // "line1".
    record.projectName = std::filesystem::path(session_.path()).stem().string();
    record.projectDescription = session_.description();
    record.device = dtm.device();
    record.type = dtm.deviceType();
    record.identity = dtm.identity();
    record.asFound = dtm.asFound();
    record.asLeft = dtm.asLeft();
    record.printedAt = context_.scheduler().wallClock();
    return record;
}

bool PrintCommands::print(const DeviceDtm& dtm, Printout printout) {
    // The report shows the set the user sees, or none when the form shows an invalid entry.
    if (!dialogs_.takeFormEntries(dtm))
        return false;
    const DtmTexts& texts = context_.texts();
    PrintTarget& printTarget = context_.services().printTarget;
    std::string error;
    const PrintOutcome outcome =
        printout == Printout::ParameterList
            ? PrintParameterReport(dtm.device(), dtm.deviceType(), texts, printTarget,
                                   context_.widget(), &error)
            : PrintCommissioningReport(commissioningRecord(dtm), texts, printTarget,
                                       context_.widget(), &error);
    switch (outcome) {
    case PrintOutcome::Printed:
        context_.showMessage(texts.message(
            printout == Printout::ParameterList ? "Printed" : "ReportPrinted", {dtm.tag()}));
        return true;
    case PrintOutcome::Cancelled:
        context_.showMessage(texts.message("PrintCancelled", {dtm.tag()}));
        return false;
    case PrintOutcome::Failed:
        context_.showMessage(texts.message("PrintFailed", {dtm.tag(), error}));
        return false;
    }
    // Reached only by a value outside the enumerators above; it counts as not printed.
    return false;
}

} // namespace calden::pluginframe
