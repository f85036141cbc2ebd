#include "dtm/DtmTexts.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QDebug>
#include <QString>

namespace calden::pluginframe {

namespace {

struct NamedText {
    std::string_view id;
    std::string_view text;
};

struct ChoiceText {
    std::string_view parameter;
    std::string_view choice;
    std::string_view text;
};

// The English texts of the master translation file, for a DTM without translation service or
// an item the files lack. Keep them equal to the master file.
constexpr std::array kBuiltInNames = {
    NamedText{"OfflineDialog", "Offline parameters"},
    NamedText{"OnlineDialog", "Online values"},
    NamedText{"PressureTransmitter", "Pressure transmitter"},
    NamedText{"TemperatureTransmitter", "Temperature transmitter"},
    NamedText{"FlowMeter", "Flow meter"},
    NamedText{"DeviceTag", "Device tag"},
    NamedText{"DeviceType", "Device type"},
    NamedText{"Address", "Bus address"},
    NamedText{"DeviceStatus", "Device status"},
    NamedText{"Connection", "Connection"},
    NamedText{"RangeLower", "Lower range value"},
    NamedText{"RangeUpper", "Upper range value"},
    NamedText{"PressureUnit", "Pressure unit"},
    NamedText{"TemperatureUnit", "Temperature unit"},
    NamedText{"FlowUnit", "Flow unit"},
    NamedText{"Damping", "Damping"},
    NamedText{"DampingTime", "Damping time"},
    NamedText{"MeasuredValue", "Measured value"},
    NamedText{"Pressure", "Pressure"},
    NamedText{"Temperature", "Temperature"},
    NamedText{"Flow", "Flow"},
    NamedText{"Trend", "Trend"},
    NamedText{"ParameterColumn", "Parameter"},
    NamedText{"ValueColumn", "Value"},
    // Groups of the form, the output parameters, the device's identity and status.
    NamedText{"RangeGroup", "Measuring range"},
    NamedText{"OutputGroup", "Output"},
    NamedText{"DampingGroup", "Damping"},
    NamedText{"TransferFunction", "Transfer function"},
    NamedText{"FailSafe", "Output on failure"},
    NamedText{"Identity", "Device identity"},
    NamedText{"Manufacturer", "Manufacturer"},
    NamedText{"Model", "Model"},
    NamedText{"SerialNumber", "Serial number"},
    NamedText{"HardwareRevision", "Hardware revision"},
    NamedText{"FirmwareRevision", "Firmware revision"},
    NamedText{"Descriptor", "Descriptor"},
    NamedText{"DeviceMessage", "Message"},
    NamedText{"LastConfigured", "Last configured"},
    NamedText{"SensorFault", "Sensor fault"},
    NamedText{"OutOfRange", "Measured value out of range"},
    NamedText{"ConfigurationChanged", "Configuration changed"},
    NamedText{"SimulationActive", "Simulation active: the output is held"},
    NamedText{"WriteProtection", "Write protection"},
    NamedText{"OutputCurrent", "Output current"},
    // Reviewing a transfer; backing up and restoring a device's configuration.
    NamedText{"BackupConfiguration", "Back up device configuration…"},
    NamedText{"RestoreConfiguration", "Restore device configuration…"},
    NamedText{"ProjectColumn", "In the project"},
    NamedText{"DeviceColumn", "In the device"},
    NamedText{"BackupColumn", "In the backup"},
    // The offline form's block of parameters its type does not define.
    NamedText{"OtherParameters", "Other parameters"},
    // The commissioning report and the project window's state icons.
    NamedText{"CommissioningReport", "Commissioning report"},
    NamedText{"ReportDateTime", "Date and time"},
    NamedText{"Project", "Project"},
    NamedText{"ProjectDescription", "Project description"},
    NamedText{"AsFound", "As found"},
    NamedText{"AsLeft", "As left"},
    NamedText{"UnitColumn", "Unit"},
    NamedText{"NotRead", "not read"},
    NamedText{"SignatureName", "Name"},
    NamedText{"SignatureDate", "Date"},
    NamedText{"Signature", "Signature"},
    NamedText{"NotAnswering", "Not answering"},
    NamedText{"DiagnosticCondition", "Diagnostic condition"},
    // The online dialog: trend pause and export, device status, service functions.
    NamedText{"Diagnostics", "Diagnostics"},
    NamedText{"DeviceInOrder", "Everything in order"},
    NamedText{"PauseTrend", "Pause"},
    NamedText{"ResumeTrend", "Resume"},
    NamedText{"ExportTrend", "Export..."},
    NamedText{"ServiceFunctions", "Service functions"},
    NamedText{"LoopTest", "Loop test"},
    NamedText{"StartLoopTest", "Start"},
    NamedText{"EndLoopTest", "End"},
    NamedText{"ZeroTrim", "Zero trim"},
    NamedText{"ResetToFactorySettings", "Reset to factory settings"},
    // A measured value the device does not vouch for.
    NamedText{"ValueNotValid", "Not valid"},
    // Connecting again from the offline form.
    NamedText{"ConnectDevice", "Connect"},
};

constexpr std::array kBuiltInChoices = {
    ChoiceText{"PressureUnit", "bar", "bar"},
    ChoiceText{"PressureUnit", "mbar", "mbar"},
    ChoiceText{"PressureUnit", "kPa", "kPa"},
    ChoiceText{"PressureUnit", "MPa", "MPa"},
    ChoiceText{"PressureUnit", "psi", "psi"},
    ChoiceText{"TemperatureUnit", "degC", "°C"},
    ChoiceText{"TemperatureUnit", "degF", "°F"},
    ChoiceText{"TemperatureUnit", "K", "K"},
    ChoiceText{"FlowUnit", "m3/h", "m³/h"},
    ChoiceText{"FlowUnit", "l/s", "l/s"},
    ChoiceText{"FlowUnit", "l/min", "l/min"},
    ChoiceText{"Damping", "Off", "Off"},
    ChoiceText{"Damping", "On", "On"},
    ChoiceText{"TransferFunction", "Linear", "Linear"},
    ChoiceText{"TransferFunction", "SquareRoot", "Square root"},
    ChoiceText{"FailSafe", "High", "High (21 mA)"},
    ChoiceText{"FailSafe", "Low", "Low (3.6 mA)"},
    ChoiceText{"WriteProtection", "On", "On: the device refuses every change"},
    ChoiceText{"WriteProtection", "Off", "Off"},
    ChoiceText{"DeviceStatus", "Good", "Good"},
    ChoiceText{"DeviceStatus", "MaintenanceRequired", "Maintenance required"},
    ChoiceText{"DeviceStatus", "Failure", "Failure"},
    ChoiceText{"Connection", "Connected", "Connected"},
    ChoiceText{"Connection", "NotConnected", "Not connected"},
    ChoiceText{"DtmState", "configured", "Configured"},
    ChoiceText{"DtmState", "goingonline", "Connecting"},
    ChoiceText{"DtmState", "online", "Online"},
    ChoiceText{"DtmState", "goingoffline", "Disconnecting"},
};

constexpr std::array kBuiltInMessages = {
    NamedText{"NoProject", "No project is open."},
    NamedText{"ProjectOpened", "Project %1 opened: %2 devices."},
    NamedText{"ProjectOpenedOne", "Project %1 opened: %2 device."},
    NamedText{"ProjectNotLoaded", "The project %1 could not be opened. %2"},
    NamedText{"ProjectSaved", "Project saved as %1."},
    NamedText{"ProjectNotSaved", "The project could not be saved as %1. %2"},
    NamedText{"Connecting", "%1: connecting to the device at bus address %2..."},
    NamedText{"Connected", "%1: online."},
    NamedText{"NoAnswer", "%1: the device at bus address %2 does not answer."},
    NamedText{"DeviceNotReachable", "%1: the device cannot be reached."},
    NamedText{"Disconnected", "%1: offline."},
    NamedText{"NotConnected", "%1: the device is not connected."},
    NamedText{"UnknownDevice", "There is no device %1 in this project."},
    NamedText{"UnknownFunction", "%1 has no function %2."},
    NamedText{"UnknownDeviceType",
              "%1 is a device type without a DTM. Its parameters are shown read-only."},
    NamedText{"Uploading", "%1: loading the parameters from the device..."},
    NamedText{"Uploaded", "%1: parameters loaded from the device."},
    NamedText{"Downloading", "%1: storing the parameters in the device..."},
    NamedText{"Downloaded", "%1: parameters stored in the device."},
    NamedText{"DownloadRefused", "%1: The device refused the parameters. %2"},
    NamedText{"TransferBusy", "%1: a transfer is already running."},
    NamedText{"InvalidNumber", "Enter a number from %1 to %2."},
    NamedText{"InvalidChoice", "\"%1\" is not one of the choices."},
    NamedText{"NothingToPrint", "There is no device to print."},
    NamedText{"Printed", "%1: parameters printed."},
    NamedText{"PrintCancelled", "%1: printing cancelled."},
    NamedText{"PrintFailed", "%1: Printing failed. %2"},
    NamedText{"PrinterNotReady", "The printer is not ready."},
    NamedText{"PrintFileNotWritable", "The file %1 cannot be written."},
    NamedText{"ParametersSavedOnClose", "Changed parameters saved in %1."},
    NamedText{"InvalidEntry", "%1: The entry in \"%2\" is not valid. %3"},
    NamedText{"RangeOrder", "The lower range value must lie below the upper range value."},
    NamedText{"ClosingProject", "Closing the project"},
    NamedText{"UploadCompletedOnClose",
              "%1: The project was closed while the parameters were being read from the device. "
              "Reading was completed, and the parameters read are saved with the project."},
    NamedText{"DownloadCompletedOnClose",
              "%1: The project was closed while the parameters were being written to the device. "
              "Writing was completed, and the device holds the new parameters."},
    NamedText{"DownloadRefusedOnClose",
              "%1: The project was closed while the parameters were being written to the device. "
              "The device refused them. %2 It keeps its previous parameters."},
    NamedText{"ParametersNotSavedOnClose",
              "The changed parameters could not be saved in %1. %2 Do you want to save them in "
              "another file? If not, the changes are lost."},
    NamedText{"ProjectDataFilter", "Project data (*.pfr)|*.pfr|All files (*.*)|*.*||"},
    // Why a device refused a parameter set, why a file could not be read or written.
    NamedText{"UnknownParameter", "The device has no parameter \"%1\"."},
    NamedText{"InvalidParameterValue", "\"%1\" is not a valid value of \"%2\"."},
    NamedText{"PlantNotRead", "The simulated plant %1 cannot be read. %2"},
    NamedText{"PlantNotWritten", "The simulated plant %1 could not be written."},
    NamedText{"FileNotReadable", "The file cannot be read."},
    NamedText{"NotValidXmlAt", "The file is not a valid XML file (line %1, column %2)."},
    NamedText{"NotValidXml", "The file is not a valid XML file."},
    NamedText{"NotAProjectFile", "The file is not a project file of the device configuration."},
    NamedText{"NotAPlantFile", "The file is not a file of the simulated plant."},
    NamedText{"InvalidDeviceEntry",
              "The file names a device without device tag or with a bus address outside %1 to %2."},
    NamedText{"UnstorableValue",
              "A value of the device %1 holds characters that a project file cannot keep."},
    NamedText{"WriteProtected", "The file or its folder is write-protected."},
    NamedText{"DiskFull", "There is no space left on the disk."},
    NamedText{"FolderMissing", "The folder does not exist."},
    NamedText{"SystemError", "The system reports: %1."},
    NamedText{"UnknownError", "The reason is unknown."},
    NamedText{"FileWriteProtected", "%1 is write-protected."},
    NamedText{"Percent", "%1%"},
    // The device's protection and its service functions.
    NamedText{"DeviceWriteProtected",
              "The device is write-protected. Turn its write-protection switch off and try again."},
    NamedText{"LoopCurrentOutOfRange", "The loop test current must lie from %1 to %2 mA."},
    NamedText{"ServiceRefused", "%1: The device did not carry out the command. %2"},
    NamedText{"LoopTestStarted", "%1: Loop test running. The output is held."},
    NamedText{"LoopTestEnded", "%1: Loop test ended. The output follows the measured value again."},
    NamedText{"ZeroTrimmed", "%1: zero trim done."},
    NamedText{"FactoryReset", "%1: the device was reset to its factory settings."},
    // Reviewing a transfer before it changes anything; backups of a device's configuration.
    NamedText{"ReviewLoad", "%1: load from device"},
    NamedText{"ReviewStore", "%1: store to device"},
    NamedText{"ReviewRestore", "%1: restore a backup to the device"},
    NamedText{"ReviewLoadIntro", "The parameters read from %1 replace the project's parameters. "
                                 "Check the differences before you confirm."},
    NamedText{
        "ReviewStoreIntro",
        "The project's parameters are written to %1. Check the differences before you confirm."},
    NamedText{
        "ReviewRestoreIntro",
        "The backup's parameters are written to %1. Check the differences before you confirm."},
    NamedText{"ReviewDifferences", "%1 parameters differ."},
    NamedText{"ReviewDifferencesOne", "%1 parameter differs."},
    NamedText{"ValueDiffers", "The two values differ."},
    NamedText{"LoopInManual", "The loop is in manual. Writing to the device may change its output "
                              "and disturb the process."},
    NamedText{"ConfirmLoad", "Load into the project"},
    NamedText{"ConfirmStore", "Store in the device"},
    NamedText{"ConfirmRestore", "Restore to the device"},
    NamedText{"Cancel", "Cancel"},
    NamedText{"NothingToLoad",
              "%1: the device holds the project's parameters, so there is nothing to load."},
    NamedText{"LoadCancelled", "%1: Loading cancelled. The project keeps its parameters."},
    NamedText{"NothingToStore",
              "%1: the device already holds these parameters, so nothing was written."},
    NamedText{"StoreCancelled", "%1: Storing cancelled. Nothing was written to the device."},
    NamedText{"RestoreCancelled", "%1: Restoring cancelled. Nothing was written to the device."},
    NamedText{"WriteRefused", "%1: Nothing was written. %2"},
    NamedText{"UploadNotTakenOnClose",
              "%1: The project was closed while the parameters were being read from the device. "
              "The parameters read were not taken; the project keeps its own."},
    NamedText{"BackupFilter", "Device configuration (*.dcfg)|*.dcfg|All files (*.*)|*.*||"},
    NamedText{"BackedUp", "%1: the device's configuration was saved in %2."},
    NamedText{"BackupNotWritten", "%1: The configuration could not be saved in %2. %3"},
    NamedText{"BackupNotRead", "The backup %1 cannot be read. %2"},
    NamedText{"NotABackupFile", "The file is not a backup of a device configuration."},
    NamedText{"BackupOfOtherType", "%1: The backup %2 was taken from a device of type %3 and "
                                   "cannot be restored to this device of type %4."},
    NamedText{"Restored", "%1: The backup was restored to the device. The project keeps its own "
                          "parameters until you choose \"Load from device\"."},
    // The offline form: identity not read yet, unit conversion, what is not saved or stored.
    NamedText{"IdentityUnknown", "Connect the device to read its identity."},
    NamedText{"RangeConverted", "The range was converted from %1 to %2 %3 to %4 to %5 %6."},
    NamedText{"EntryNotConverted", "This entry was not converted to the new unit. Check it."},
    NamedText{"NotSavedInProject", "Changed: not saved in the project yet."},
    NamedText{"NotStoredInDevice", "Changed: not stored in the device yet."},
    NamedText{"UnsavedChanges", "%1: %2 changed parameters not saved in the project."},
    NamedText{"UnsavedChangesOne", "%1: %2 changed parameter not saved in the project."},
    NamedText{"UnstoredChanges", "%1: %2 changed parameters not stored in the device."},
    NamedText{"UnstoredChangesOne", "%1: %2 changed parameter not stored in the device."},
    NamedText{"UnsavedAndUnstoredChanges",
              "%1: %2 changed parameters not saved in the project, %3 not stored in the device."},
    NamedText{"UnsavedAndUnstoredChangesOne",
              "%1: %2 changed parameter not saved in the project, %3 not stored in the device."},
    NamedText{"NothingUnsaved", "%1: no unsaved changes."},
    // The commissioning report and the project's description.
    NamedText{"ChangedLegend", "Changed: the value as left differs from the value as found."},
    NamedText{"ReportPrinted", "%1: commissioning report printed."},
    NamedText{"UnstorableDescription",
              "The project description holds characters that a project file cannot keep."},
    // The online dialog: trend pause and export, device status, service functions.
    NamedText{"ConfirmLoopTest",
              "%1: The output current will be held at %2 mA until the loop test ends, whatever the "
              "device measures. Put the loop in manual first. Start the loop test?"},
    NamedText{"ConfirmZeroTrim", "%1: The device will take what its sensor measures now as zero, "
                                 "so the sensor must be at its zero point. The output current will "
                                 "change, so put the loop in manual first. Do the zero trim?"},
    NamedText{"ConfirmFactoryReset",
              "%1: The device will be reset to its factory settings. Its measuring range, unit, "
              "output and damping settings and its zero trim will be lost, and the output current "
              "will change. Put the loop in manual first. The parameters in the project stay as "
              "they are. Reset the device?"},
    NamedText{"CsvFilter", "CSV files (*.csv)|*.csv||"},
    NamedText{"TrendExported", "%1: trend exported to %2."},
    NamedText{"TrendNotExported", "%1: The trend could not be exported to %2. %3"},
    NamedText{"InvalidConnectionEntry",
              "The device %1 names a Modbus TCP connection without host or device description, or "
              "with a port or unit id out of range."},
    NamedText{"ConnectingTcp", "%1: connecting to the device at %2 over Modbus TCP."},
    NamedText{"ConnectionFailed", "%1: No connection to %2. %3"},
    NamedText{"ReadFailed", "%1: The device's parameters could not be read. %2"},
    NamedText{"UploadFailed", "%1: Nothing was loaded. %2 The project keeps its parameters."},
    NamedText{"DescriptionRefused", "%1: The device description %2 was refused (line %3). %4"},
    NamedText{"DescriptionNotRead", "%1: The device description %2 could not be read. %4"},
    NamedText{"DescriptionUnusable", "The device's description could not be used; the message "
                                     "shown when the project was opened says why."},
    NamedText{"ModbusRefused", "No Modbus TCP server accepts connections at the device's address."},
    NamedText{"ModbusUnreachable", "The device's address cannot be reached on the network."},
    NamedText{"ModbusTimeout", "The device did not answer in time."},
    NamedText{"ModbusIllegalFunction",
              "The device does not offer this function (Modbus exception 1)."},
    NamedText{"ModbusIllegalAddress",
              "The device does not know a register of its description (Modbus exception 2)."},
    NamedText{"ModbusIllegalAddressOf",
              "The device does not know the register of %1 (Modbus exception 2)."},
    NamedText{"ModbusIllegalValue", "The device refused a value (Modbus exception 3)."},
    NamedText{"ModbusIllegalValueOf", "The device refused the value of %1 (Modbus exception 3)."},
    NamedText{"ModbusDeviceFailure",
              "The device reports a failure of its own (Modbus exception 4)."},
    NamedText{"ModbusBusy",
              "The device is busy and did not take the request (Modbus exception 6)."},
    NamedText{"ModbusException", "The device answered with Modbus exception %1."},
    NamedText{"ModbusMalformed", "The device's answer could not be understood."},
    NamedText{"ModbusConnectionLost", "The connection to the device was lost."},
    NamedText{"ModbusUnknownValue",
              "The device holds %2 for %1, a value its description does not know."},
    NamedText{"ModbusValueNotWritable", "The value %1 of %2 does not fit the device's register."},
    NamedText{"ModbusNotKept", "The device did not keep the value written to %1."},
    NamedText{"ServiceNotOffered", "The device's description offers no such function."},
    NamedText{"ModbusAddress", "%1, unit %2 (Modbus TCP)"},
    // Modbus answers and writes whose outcome is not certain.
    NamedText{"ModbusAcknowledge",
              "The device took the request but has not finished it yet (Modbus exception 5)."},
    NamedText{"ModbusGatewayPath", "The gateway has no path to the device (Modbus exception 10)."},
    NamedText{"ModbusGatewayTarget",
              "No device answered behind the gateway at this unit id (Modbus exception 11)."},
    NamedText{"ModbusLate", "The device's answer came too late."},
    NamedText{"DownloadUncertain", "%1: It is not certain that the device took the parameters. %2"},
    NamedText{"WriteHoldsNew", "Parameters written: %1."},
    NamedText{"WriteHoldsOld", "Parameters not written: %1."},
    NamedText{"WriteNotKnown", "What the device holds of %1 is not known, as it does not answer. "
                               "Store again once it answers."},
    NamedText{"DescriptionTooLarge",
              "The file is larger than a device description can be (%1 MB)."},
    NamedText{
        "DescriptionDocumentType",
        "The file declares a document type or entities, which a device description may not use."},
    NamedText{"DescriptionFormatVersion",
              "The description is written in format version %1; this program reads version %2."},
    NamedText{"DescriptionNotValid", "The file does not follow the format of device descriptions."},
    NamedText{"DescriptionHoldingOverlap",
              "The holding registers of \"%1\" overlap those of \"%2\"."},
    NamedText{"DescriptionInputOverlap", "The input registers of \"%1\" overlap those of \"%2\"."},
    NamedText{"DescriptionPastLastAddress",
              "\"%1\" takes %2 registers from address %3, beyond the last address 65535."},
    NamedText{"DescriptionStringWithoutLength", "The string \"%1\" has no length."},
    NamedText{"DescriptionDefaultNotANumber", "The default \"%2\" of \"%1\" is not a number."},
    NamedText{"DescriptionDefaultOutOfRange",
              "The default %2 of \"%1\" lies outside its range %3 to %4."},
    NamedText{"DescriptionDefaultNotAChoice",
              "The default \"%2\" of \"%1\" is none of its choices."},
    NamedText{"DescriptionDefaultTooLong",
              "The default of \"%1\" is longer than its %2 characters."},
    NamedText{"DescriptionRangeReversed",
              "The minimum %2 of \"%1\" is greater than its maximum %3."},
    NamedText{"DescriptionRangeBeyondType",
              "The range %2 to %3 of \"%1\" cannot be held by its data type %4."},
    NamedText{"DescriptionDuplicateId", "\"%1\" is described twice."},
    NamedText{"DescriptionDuplicateChoice", "\"%1\" has two choices with the id \"%2\"."},
    NamedText{"DescriptionDuplicateRaw", "\"%1\" has two choices with the raw value %2."},
    NamedText{
        "DescriptionRawBeyondType",
        "The raw value %2 of the choice \"%3\" of \"%1\" cannot be held by its data type %4."},
    NamedText{"DescriptionUnitParameterUnknown",
              "\"%1\" takes its unit from \"%2\", which is no parameter with choices."},
    NamedText{"DescriptionUnitTwice", "\"%1\" has both a fixed unit and a unit parameter."},
    NamedText{"DescriptionScaleZero", "The scale of \"%1\" is 0."},
    NamedText{"DescriptionMeasuredVariableUnknown",
              "The primary measured value \"%1\" is none of the measured values."},
    // Units and measuring range of a device description.
    NamedText{"DescriptionFactorZero", "The factor of the unit \"%2\" of \"%1\" is 0."},
    NamedText{"DescriptionFactorsPartly", "\"%1\" has factors for some of its units only."},
    NamedText{"DescriptionRangeEndUnknown",
              "The measuring range's end \"%1\" is no number parameter."},
    NamedText{"DescriptionBitOutOfRange", "The bit %2 of \"%1\" lies outside 0 to 15."},
    NamedText{"DescriptionBitShared",
              "The conditions \"%1\" and \"%2\" share bit %3 of input register %4."},
    NamedText{"DescriptionUnknownCondition",
              "\"%1\" is no diagnostic condition this program knows."},
    NamedText{"DescriptionEnglishMissing", "\"%1\" has no English text."},
    NamedText{"DescriptionTextTwice", "\"%1\" has two texts in the language \"%2\"."},
    NamedText{"DescriptionCaption", "Device description"},
    // A measured value the device does not vouch for.
    NamedText{"ValueNotValidBecause", "Not valid (%1)"},
    NamedText{"ConnectedWithCondition",
              "%1: online. The device reports a diagnostic condition (%2)."},
    // Write protection read again before every write, and shown beside the commands.
    NamedText{"WriteProtectionNotRead", "%1: The device's write protection could not be read. %2"},
    NamedText{"StoreWriteProtected", "The device is write-protected. Turn its write-protection "
                                     "switch off before you store to it."},
    NamedText{"ServiceWriteProtected", "The device is write-protected. It refuses zero trim and "
                                       "reset until its switch is turned off."},
    // An online device that stops answering, told once.
    NamedText{"StoppedAnswering", "%1: The device no longer answers. Its values are shown again "
                                  "as soon as it answers."},
};

template <typename Table>
std::string_view builtInText(const Table& table, std::string_view id) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const NamedText& entry) { return entry.id == id; });
    return found == table.end() ? id : found->text;
}

// Ids go into the path between apostrophes: one holding an apostrophe would end the literal
// early (and could add conditions of its own), one holding a NUL would cut the path short.
bool quotable(std::string_view id) {
    return id.find('\'') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::string substitute(std::string_view pattern, const std::vector<std::string_view>& byNumber) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto number = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (number < byNumber.size()) {
                text += byNumber[number];
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

} // namespace

DtmTexts::DtmTexts(std::shared_ptr<IZetFdtTranslation> translator)
    : translator_(std::move(translator)) {}

bool DtmTexts::selectLanguage(std::uint32_t lcid) {
    if (!translator_)
        return false;
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (Failed(translator_->SetCurrentLanguage(lcid, &ok)) || ok == VARIANT_FALSE)
        return false;
    language_ = lcid;
    return true;
}

void DtmTexts::addDescribedName(const std::string& id, const LanguageTexts& texts) {
    described_.try_emplace(id, texts);
}

void DtmTexts::addDescribedChoice(const std::string& parameterId, const std::string& choiceId,
                                  const LanguageTexts& texts) {
    described_.try_emplace(parameterId + "\n" + choiceId, texts);
}

std::optional<std::string> DtmTexts::described(const std::string& key) const {
    const auto found = described_.find(key);
    if (found == described_.end())
        return std::nullopt;
    // The primary language is the low ten bits of a locale identifier.
    const std::uint32_t primary = language_ & 0x3FFU;
    const char* code = primary == 0x07U ? "de" : primary == 0x0CU ? "fr" : "en";
    for (const char* wanted : {code, "en"}) {
        const auto text = found->second.find(std::string_view(wanted));
        if (text != found->second.end() && !text->second.empty())
            return text->second;
    }
    return std::nullopt;
}

std::string DtmTexts::name(std::string_view id) const {
    std::string builtIn(builtInText(kBuiltInNames, id));
    if (builtIn == id)
        builtIn = described(builtIn).value_or(builtIn);
    if (!quotable(id))
        return builtIn;
    return lookUp("localization/DTM/ParameterList/Parameter[@id='" + std::string(id) + "']",
                  builtIn);
}

std::string DtmTexts::title(std::string_view tag, std::string_view id) const {
    return std::string(tag) + " \u2013 " + name(id);
}

std::string DtmTexts::choice(std::string_view parameterId, std::string_view choiceId) const {
    const auto found =
        std::find_if(kBuiltInChoices.begin(), kBuiltInChoices.end(), [&](const ChoiceText& entry) {
            return entry.parameter == parameterId && entry.choice == choiceId;
        });
    std::string builtIn(found == kBuiltInChoices.end() ? choiceId : found->text);
    if (found == kBuiltInChoices.end())
        builtIn =
            described(std::string(parameterId) + "\n" + std::string(choiceId)).value_or(builtIn);
    if (!quotable(parameterId) || !quotable(choiceId))
        return builtIn;
    return lookUp("localization/DTM/EnumerationList/Enumeration[@parId='" +
                      std::string(parameterId) + "' and @id='" + std::string(choiceId) + "']",
                  builtIn);
}

std::string DtmTexts::countedId(std::string_view id, std::uint64_t count) const {
    // The primary language is the low ten bits of a locale identifier; French (0x0C) writes
    // "0 appareil" as it writes "1 appareil".
    const bool french = (language_ & 0x3FFU) == 0x0CU;
    const bool singular = count == 1 || (french && count == 0);
    return singular ? std::string(id) + "One" : std::string(id);
}

std::string DtmTexts::message(std::string_view id,
                              std::initializer_list<std::string_view> arguments) const {
    return substitute(messagePattern(id), std::vector<std::string_view>(arguments));
}

std::string DtmTexts::message(const DtmMessage& message) const {
    std::vector<std::string> shown;
    shown.reserve(message.arguments.size());
    for (const DtmMessage::Argument& argument : message.arguments)
        shown.push_back(argument.isParameterName ? name(argument.text) : argument.text);
    std::string text = substitute(messagePattern(message.id), {shown.begin(), shown.end()});
    // A library's own words (a parser's English, the network's) are for a technician: they go
    // to the program's log, not into the sentence the user reads.
    if (!message.detail.empty())
        qInfo().noquote() << QString::fromStdString(text)
                          << "Details:" << QString::fromStdString(message.detail);
    return text;
}

std::string DtmTexts::messagePattern(std::string_view id) const {
    const std::string_view builtIn = builtInText(kBuiltInMessages, id);
    if (!quotable(id))
        return std::string(builtIn);
    return lookUp("localization/DTM/MessageList/Message[@id='" + std::string(id) + "']", builtIn);
}

std::string DtmTexts::lookUp(const std::string& path, std::string_view builtIn) const {
    if (translator_) {
        std::string text;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (Succeeded(translator_->GetTranslatedText(path, &text, &found)) &&
            found != VARIANT_FALSE && !text.empty())
            return text;
    }
    return std::string(builtIn);
}

} // namespace calden::pluginframe
