// The simulated plant's store file: any bytes as its content. A store that does not load is
// reported and never overwritten; one that loads is saved, and what was saved loads again and
// saves to the same file.

#include "FuzzSupport.h"
#include "dtm/DtmTexts.h"
#include "links/described/DescribedDeviceTypes.h"
#include "links/simulated/SimulatedPlant.h"

using namespace calden;
using namespace calden::pluginframe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Scratch scratch;
    scratch.clear();
    const std::string_view input = fuzz::AsText(data, size);
    const std::string store = scratch.write("plant/store.xml", input);
    static const DeviceTypeCatalogue types =
        LoadDescribedDeviceTypes(CALDEN_SOURCE_DIR "/demo/descriptions").catalogue;

    SimulatedPlant plant(types, store);
    DtmMessage error;
    if (!plant.load(&error)) {
        FUZZ_REQUIRE(!error.id.empty(), "a store that does not load gave no reason");
        plant.deviceFor({"new", "PressureTransmitter", 1, {}});
        plant.save(&error);
        FUZZ_REQUIRE(fuzz::ReadWholeFile(store) == std::string(input),
                     "a store that does not load was overwritten");
        return 0;
    }
    FUZZ_REQUIRE(plant.save(&error), "a loaded plant could not be saved: " + error.id);
    const auto saved = fuzz::ReadWholeFile(store);

    SimulatedPlant again(types, store);
    FUZZ_REQUIRE(again.load(&error), "a saved plant does not load: " + DtmTexts().message(error) +
                                         "\nsaved:\n" + fuzz::Printable(saved.value_or("")));
    FUZZ_REQUIRE(again.save(&error), "a reloaded plant could not be saved: " + error.id);
    const auto resaved = fuzz::ReadWholeFile(store);
    FUZZ_REQUIRE(resaved == saved, "loaded and saved again, the plant changed:\n" +
                                       fuzz::Printable(saved.value_or("")) + "\nbecame\n" +
                                       fuzz::Printable(resaved.value_or("")));
    return 0;
}
