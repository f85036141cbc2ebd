// The settings file reader: any bytes as the text of a hive file. A file that reads is written
// and read again, and the written text is a fixed point: writing what was read from it gives it
// back byte for byte, so a settings file written and read again is the same.

#include <array>

#include "FuzzSupport.h"
#include "platform/RegFile.h"

using namespace calden;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    constexpr std::array kHives = {Hive::LocalMachine, Hive::CurrentUser, Hive::ClassesRoot};
    for (const Hive hive : kHives) {
        const regfile::ParseResult read = regfile::parse(bytes, hive);
        if (read.error) {
            FUZZ_REQUIRE(!read.error->reason.empty(), "a refused file without a reason");
            continue;
        }
        const std::string written = regfile::write(read.root, hive);
        const regfile::ParseResult again = regfile::parse(written, hive);
        FUZZ_REQUIRE(!again.error, "the written file does not read: line " +
                                       std::to_string(again.error ? again.error->line : 0) + ": " +
                                       (again.error ? again.error->reason : "") + "\nwritten:\n" +
                                       fuzz::Printable(written));
        const std::string rewritten = regfile::write(again.root, hive);
        FUZZ_REQUIRE(rewritten == written, "read and written again, the file changed:\n" +
                                               fuzz::Printable(written) + "\nbecame\n" +
                                               fuzz::Printable(rewritten));
    }
    return 0;
}
