// Uploading a 100-parameter set from the simulator over loopback: DeviceClient::readParameters
// (planning, requests, decoding) against bare libmodbus reads of the same register blocks, side
// by side in one run. Prints the ratio (goal at most 1.5) and the requests of one upload against
// the description's contiguous blocks (they must be equal).

#include <cstdio>
#include <modbus.h>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchmarkRatios.h"
#include "devicesim/DeviceSimulator.h"
#include "devicesim/SimulatorServer.h"
#include "modbus/DeviceClient.h"
#include "modbus/RegisterBlocks.h"

namespace {

using namespace calden;
using namespace calden::modbus;

// Must divide evenly by kBlocks: 100 / 4 gives 25 parameters a run, and the block index derived
// from it stays within 0 to 3.
constexpr int kParameters = 100;
constexpr int kBlocks = 4;

// 100 parameters of mixed types in four contiguous runs of holding registers, a gap between.
DeviceDescription GeneratedDescription() {
    DeviceDescription description;
    description.type = "BenchmarkDevice";
    // A run of 25 takes five full rounds of these types, so each run holds the same mix.
    const DataType types[] = {DataType::UInt16, DataType::Int16, DataType::Int32, DataType::UInt32,
                              DataType::Float32};
    for (int i = 0; i < kParameters; ++i) {
        const int block = i / (kParameters / kBlocks);
        ParameterDescription parameter;
        parameter.id = "P" + std::to_string(i);
        parameter.value.type = types[i % 5];
        // Alternating by parity against a cycle of five types pairs each type with both word
        // orders within ten parameters.
        parameter.value.wordOrder = i % 2 ? WordOrder::LowFirst : WordOrder::HighFirst;
        parameter.value.scale = parameter.value.type == DataType::Int16 ? 0.1 : 1;
        const auto& previous = description.parameters;
        // The first parameter of a run starts at block * 1000, and each later one begins where the
        // previous one ends, which keeps the run gapless. For example, i = 25 lands on 1000, and i
        // = 26 on 1001 because a UInt16 fills one register.
        parameter.value.address =
            previous.empty() || i % (kParameters / kBlocks) == 0
                ? static_cast<std::uint16_t>(block * 1000)
                : static_cast<std::uint16_t>(previous.back().value.address +
                                             previous.back().value.registerCount());
        parameter.defaultValue = std::to_string(i);
        parameter.minimum = -1000;
        parameter.maximum = 1000;
        description.parameters.push_back(parameter);
    }
    return description;
}

// Serves both as the read list of BareReads and as the expected request count in main, so both
// rest on the same plan.
std::vector<RegisterBlock> BlocksOf(const DeviceDescription& description) {
    std::vector<RegisterSpan> spans;
    for (const ParameterDescription& parameter : description.parameters)
        spans.push_back(
            {parameter.value.table, parameter.value.address, parameter.value.registerCount()});
    return PlanReads(spans);
}

// The simulator serving the generated description on a free port, for the whole run.
struct Device {
    Device() : simulator(description), server(simulator, {0, 1}) {
        std::string error;
        if (!server.listen(&error))
            throw std::runtime_error("cannot listen: " + error);
        server.start();
    }
    // The declaration order matters: members are initialised from top to bottom, the simulator is
    // built from the description and the server from the simulator.
    DeviceDescription description = GeneratedDescription();
    devicesim::DeviceSimulator simulator;
    devicesim::SimulatorServer server;
};

// Built on the first call, which both benchmarks make before their timed loops, so starting the
// server is not measured.
Device& device() {
    static Device instance;
    return instance;
}

// Carries the count from ReadParameters to main. It stays 0 if no upload succeeds, and main then
// prints "NOT equal".
int requestsPerUpload = 0;

void ReadParameters(benchmark::State& state) {
    ClientSettings settings;
    settings.port = device().server.port();
    ModbusClient client(settings);
    DeviceClient deviceClient(client);
    std::vector<ParameterValue> set;
    // A result that tests true means failure, here and for readParameters below.
    if (client.connect()) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        // The client's counter runs on across iterations, so the requests of one upload are the
        // difference around it.
        const int before = client.requestsSent();
        if (deviceClient.readParameters(device().description, &set)) {
            state.SkipWithError("upload failed");
            return;
        }
        requestsPerUpload = client.requestsSent() - before;
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(ReadParameters)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BareReads(benchmark::State& state) {
    // Planned once outside the loop: the bare side pays for neither planning nor decoding.
    const std::vector<RegisterBlock> blocks = BlocksOf(device().description);
    modbus_t* context = modbus_new_tcp("127.0.0.1", device().server.port());
    // The tests stop at the first failure, so the context may be null here or allocated but not
    // connected; only an allocated one is freed.
    if (!context || modbus_set_slave(context, 1) == -1 || modbus_connect(context) == -1) {
        state.SkipWithError("no connection");
        if (context)
            modbus_free(context);
        return;
    }
    // One buffer is reused for every block, so the timed loop allocates nothing itself.
    std::vector<std::uint16_t> registers(kMaxReadRegisters);
    for (auto _ : state) {
        // libmodbus returns the number of registers read, or -1, so a short read counts as a
        // failure too.
        for (const RegisterBlock& block : blocks)
            if (modbus_read_registers(context, block.address, block.count, registers.data()) !=
                block.count)
                state.SkipWithError("read failed");
        benchmark::DoNotOptimize(registers);
    }
    modbus_close(context);
    modbus_free(context);
}
BENCHMARK(BareReads)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows; whatever is left ends the program
    // before any run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    calden::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    calden::bench::printRatio(reporter, "ReadParameters", "BareReads", 1.5);
    const auto blocks = BlocksOf(device().description).size();
    std::printf("requests per upload: %d, contiguous blocks: %zu (%s)\n", requestsPerUpload, blocks,
                requestsPerUpload == static_cast<int>(blocks) ? "equal" : "NOT equal");
    // Only the request count decides the exit code; a missed ratio goal is printed but does not
    // fail the run.
    return requestsPerUpload == static_cast<int>(blocks) ? 0 : 1;
}
