// A device's configuration backup (".dcfg"). A backup that reads is written and reads back the
// same; one that does not read leaves the backup as it was and says why.

#include "FuzzSupport.h"
#include "dtm/DtmTexts.h"
#include "dtm/files/DeviceBackupFile.h"

using namespace calden;
using namespace calden::pluginframe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    const std::string file = scratch.write("read.dcfg", fuzz::AsText(data, size));
    DeviceBackup untouched;
    untouched.device.tag = "untouched";
    DeviceBackup read = untouched;
    DtmMessage error;
    if (!ReadDeviceBackup(file, &read, &error)) {
        FUZZ_REQUIRE(read == untouched && !error.id.empty(),
                     "a backup that does not read changed the backup or gave no reason");
        return 0;
    }
    const std::string written = scratch.file("written.dcfg");
    if (!WriteDeviceBackup(written, read, &error)) {
        FUZZ_REQUIRE(!error.id.empty(), "a failed write without a reason");
        return 0;
    }
    DeviceBackup again;
    FUZZ_REQUIRE(ReadDeviceBackup(written, &again, &error),
                 "a written backup does not read: " + DtmTexts().message(error));
    FUZZ_REQUIRE(again == read, "written and read again, the backup changed");
    return 0;
}
