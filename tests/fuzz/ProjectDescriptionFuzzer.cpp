// The project description file ("qmx"): "<file>\n%%\n<name>\n%%\n<device tag>\n%%\n<offline
// dialog>\n%%\n<online dialog>". A file that reads is saved and reads back the same; a file that
// does not read leaves the entry as it was and says why. A project made of the raw texts is
// either refused by the save, which then leaves the previous file alone, or reads back exactly:
// a save never reports success for a file that cannot be read back.

#include "FuzzSupport.h"
#include "projects/ProjectFiles.h"

using namespace calden;

namespace {

bool sameTexts(const ProjectEntry& a, const ProjectEntry& b) {
    return a.name == b.name && a.deviceTag == b.deviceTag && a.offlineDlg == b.offlineDlg &&
           a.onlineDlg == b.onlineDlg;
}

std::string describe(const ProjectEntry& entry) {
    return "name \"" + fuzz::Printable(entry.name) + "\", deviceTag \"" +
           fuzz::Printable(entry.deviceTag) + "\", offlineDlg \"" +
           fuzz::Printable(entry.offlineDlg) + "\", onlineDlg \"" +
           fuzz::Printable(entry.onlineDlg) + "\"";
}

// Saves `entry` over a file that holds "previous" and reads it back.
void checkSavedReadsBack(const fuzz::Scratch& scratch, const ProjectEntry& entry) {
    constexpr std::string_view kPrevious = "previous";
    const std::string file = scratch.write("saved.qmx", kPrevious);
    if (WriteProjectDescription(entry, file) != S_OK) {
        FUZZ_REQUIRE(fuzz::ReadWholeFile(file) == std::string(kPrevious),
                     "a failed save changed the previous file");
        return;
    }
    ProjectEntry read;
    XmlParseError error;
    FUZZ_REQUIRE(ReadProjectDescription(file, &read, &error) == S_OK,
                 "saved with success, the description does not read: " + error.reason + "\nsaved " +
                     describe(entry));
    FUZZ_REQUIRE(sameTexts(read, entry), "saved and read again, the project changed:\n" +
                                             describe(entry) + "\nbecame\n" + describe(read));
    FUZZ_REQUIRE(read.path == ReplaceExtension(file, kProjectDataExtension) && read.classId == -1,
                 "the data file is not found beside the description");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    const auto parts = fuzz::SplitParts(fuzz::AsText(data, size), 5);

    const std::string file = scratch.write("read.qmx", parts[0]);
    ProjectEntry entry;
    entry.name = "untouched";
    XmlParseError error;
    if (ReadProjectDescription(file, &entry, &error) == S_OK) {
        checkSavedReadsBack(scratch, entry);
    } else {
        FUZZ_REQUIRE(entry.name == "untouched" && !error.reason.empty(),
                     "a description that does not read changed the entry or gave no reason");
    }

    ProjectEntry raw;
    raw.name = std::string(parts[1]);
    raw.deviceTag = std::string(parts[2]);
    raw.offlineDlg = std::string(parts[3]);
    raw.onlineDlg = std::string(parts[4]);
    checkSavedReadsBack(scratch, raw);

    const std::string path = scratch.path() + "/" + raw.name;
    FUZZ_REQUIRE(BaseName(ReplaceExtension(path, kProjectDataExtension)) == BaseName(path),
                 "replacing the extension changed the base name of " + fuzz::Printable(path));
    return 0;
}
