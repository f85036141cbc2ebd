// The plug-in frame's project data file (".pfr"): "<file>\n%%\n<raw devices>". A file that reads
// is written and reads back the same; a file that does not read leaves the data as it was and
// says why. Devices made of raw texts ("tag|type|address|name=value|name=value..." a line; a
// line "#text" is the project's description) are either refused by the write or read back
// exactly.

#include <charconv>

#include "FuzzSupport.h"
#include "dtm/DtmTexts.h"
#include "dtm/files/ProjectDataFile.h"

using namespace calden;
using namespace calden::pluginframe;

namespace {

// Counts stored devices, not lines: lines without a tag and description lines do not use it up.
constexpr std::size_t kMaxRawDevices = 8;

std::string describe(const ProjectData& data) {
    std::string text = "#" + fuzz::Printable(data.description);
    for (const ProjectDevice& device : data.devices) {
        text += "[" + fuzz::Printable(device.tag) + "|" + fuzz::Printable(device.type) + "|" +
                std::to_string(device.address);
        for (const DeviceParameter& parameter : device.parameters)
            text += "|" + fuzz::Printable(parameter.name) + "=" + fuzz::Printable(parameter.value);
        text += "]";
    }
    return text;
}

// Used for data read from a file and for data made from raw texts. A refused write is accepted as
// long as it gives an error id; after a successful write, reading must succeed and give equal
// data.
void checkWrittenReadsBack(const fuzz::Scratch& scratch, const ProjectData& data) {
    const std::string file = scratch.file("written.pfr");
    DtmMessage error;
    if (!WriteProjectData(file, data, &error)) {
        FUZZ_REQUIRE(!error.id.empty(), "a failed write without a reason");
        return;
    }
    ProjectData read;
    // This call also fills read, which the comparison below depends on.
    FUZZ_REQUIRE(ReadProjectData(file, &read, &error),
                 "written with success, the project does not read: " + DtmTexts().message(error) +
                     "\nwritten " + describe(data));
    FUZZ_REQUIRE(read == data, "written and read again, the project changed:\n" + describe(data) +
                                   "\nbecame\n" + describe(read));
}

// Gives one piece more than there are separators, and empty pieces are kept: "a||b" gives "a", ""
// and "b". Even empty text gives one piece, so fields[0] in rawDevices exists for every line. The
// pieces are views into the text passed in.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

// Absent fields keep their defaults, and of several "#" lines the last one read wins. Reading
// stops once the device limit is reached, so a "#" line after the eighth device has no effect.
ProjectData rawDevices(std::string_view text) {
    ProjectData data;
    for (std::string_view line : split(text, '\n')) {
        if (data.devices.size() == kMaxRawDevices)
            break;
        if (line.starts_with('#')) {
            data.description = std::string(line.substr(1));
            continue;
        }
        const auto fields = split(line, '|');
        ProjectDevice device;
        device.tag = std::string(fields[0]);
        device.type = fields.size() > 1 ? std::string(fields[1]) : std::string();
        // The result of from_chars is not looked at: "12x" gives 12, while text without leading
        // digits or a number too large leaves the address at its default.
        if (fields.size() > 2)
            std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), device.address);
        // Brings too large addresses back into range: kMaxDeviceAddress stays as it is and the
        // next number becomes 0.
        device.address %= kMaxDeviceAddress + 1;
        // Parameters start at the fourth field and are cut at the first "=": "a=b=c" is name "a"
        // with value "b=c", and "a" alone is a name with an empty value.
        for (std::size_t i = 3; i < fields.size(); ++i) {
            const auto equals = fields[i].find('=');
            device.parameters.push_back({std::string(fields[i].substr(0, equals)),
                                         equals == std::string_view::npos
                                             ? std::string()
                                             : std::string(fields[i].substr(equals + 1))});
        }
        // A device without tag is no device of a project.
        if (!device.tag.empty())
            data.devices.push_back(std::move(device));
    }
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);

    const std::string file = scratch.write("read.pfr", parts[0]);
    // One recognisable device, so that clearing the data on a failed read shows up just as adding
    // to it does.
    const ProjectData untouched{{{"untouched", "", 0, {}}}};
    ProjectData read = untouched;
    DtmMessage error;
    if (ReadProjectData(file, &read, &error)) {
        checkWrittenReadsBack(scratch, read);
    } else {
        FUZZ_REQUIRE(read == untouched && !error.id.empty(),
                     "a project that does not read changed the data or gave no reason");
    }
    // Runs whether or not the first part could be read, so the raw devices are tried for every
    // input.
    checkWrittenReadsBack(scratch, rawDevices(parts[1]));
    return 0;
}
