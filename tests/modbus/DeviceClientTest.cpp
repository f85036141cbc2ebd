/*
 * Runs DeviceClient and the ModbusClient beneath it over a loopback connection, against a
 * simulated device or a hand-written fake server, and checks the values read, the registers
 * written and what a failure reports. The calls return a failure that tests as false on success.
 * Tests that need their own time limits or server build the server side first and then a client
 * from its settings. Faults are set on the server, while requestsSent() counts on the client and
 * adds up over its life, which makes retries visible.
 */
#include "modbus/DeviceClient.h"

#include <algorithm>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeModbusServer.h"
#include "support/LoopbackDevice.h"

namespace calden::modbus {
namespace {

using Kind = ModbusFailure::Kind;

std::string TextOf(const std::vector<ParameterValue>& set, const std::string& id) {
    const auto found = std::find_if(set.begin(), set.end(),
                                    [&](const ParameterValue& value) { return value.id == id; });
    return found == set.end() ? "(missing)" : found->text;
}

// Every writable parameter of the generic device changed, in both holding blocks.
const std::vector<ParameterValue> kChangedSet = {
    {"Mode", "On"},        {"Offset", "-12.3"},  {"Counter", "305419896"}, {"Limit", "-9876.54"},
    {"Gain", "0.1"},       {"Damping", "12.75"}, {"Tag", "PT-101"},        {"RangeLower", "-0.5"},
    {"RangeUpper", "250"}, {"Unit", "mbar"},
};

class DeviceClientTest : public ::testing::Test {
protected:
    // The order of these three members matters: the client takes its settings from the device, and
    // the device client is built on the client. Members are destroyed in reverse, so the device
    // goes last.
    LoopbackDevice device;
    ModbusClient client{device.clientSettings()};
    DeviceClient deviceClient{client};
};

// The map has two contiguous runs, 0 to 17 and 20 to 25, with a gap at 18 and 19. One request for
// each of the eleven parameters would make eleven; one per run makes two.
TEST_F(DeviceClientTest, ReadsTheDefaultsInOneRequestPerContiguousBlock) {
    std::vector<ParameterValue> set;
    ASSERT_FALSE(deviceClient.readParameters(device.simulator.description(), &set));
    const std::vector<ParameterValue> expected = {
        {"Mode", "Auto"},      {"Offset", "0.0"},   {"Counter", "0"}, {"Limit", "-12.50"},
        {"Gain", "1"},         {"Damping", "2.5"},  {"Tag", "SIM-1"}, {"RangeLower", "0"},
        {"RangeUpper", "100"}, {"Unit", "percent"}, {"Address", "1"},
    };
    EXPECT_EQ(set, expected);
    EXPECT_EQ(client.requestsSent(), 2); // holding 0-17 and 20-25
}

// Texts go out and texts come back, so rounding shows. Gain is a 32-bit float that can only hold a
// number close to 0.1, yet it must be read back as exactly that text.
TEST_F(DeviceClientTest, WritesEveryDataTypeAndWordOrderAndReadsItBackExactly) {
    const DeviceDescription& description = device.simulator.description();
    ASSERT_FALSE(deviceClient.writeParameters(description, kChangedSet));
    std::vector<ParameterValue> set;
    ASSERT_FALSE(deviceClient.readParameters(description, &set));
    for (const ParameterValue& value : kChangedSet)
        EXPECT_EQ(TextOf(set, value.id), value.text) << value.id;
    // On the wire: 0x12345678 high word first at 2, -987654 low word first at 4.
    EXPECT_EQ(device.simulator.holding(2, 4),
              (std::vector<std::uint16_t>{0x1234, 0x5678, 0xEDFA, 0xFFF0}));
}

// Gain at 6 and Damping at 8 are neighbours and share one write. Its refusal does not say which
// value was at fault, so the values have to be written singly to find out, which also gets the
// acceptable one onto the device.
TEST_F(DeviceClientTest, ARefusedBlockNamesTheValueTheDeviceRefused) {
    const DeviceDescription& description = device.simulator.description();
    const std::vector<std::uint16_t> damping = device.simulator.holding(8, 2);
    // Gain is fine, Damping beyond its 60 s: the device refuses the block, then Damping alone.
    const auto failure =
        deviceClient.writeParameters(description, {{"Gain", "3"}, {"Damping", "61"}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, DeviceFailure::Kind::Transfer);
    EXPECT_EQ(failure->transfer.kind, Kind::Exception);
    EXPECT_EQ(failure->transfer.exceptionCode, 3);
    EXPECT_FALSE(failure->outcomeUnknown);
    EXPECT_EQ(failure->values, (std::vector<std::string>{"Damping"}));
    EXPECT_EQ(failure->written, (std::vector<std::string>{"Gain"}));
    EXPECT_EQ(failure->notWritten, (std::vector<std::string>{"Damping"}));
    EXPECT_EQ(device.simulator.holding(6, 2), (std::vector<std::uint16_t>{0x4040, 0})); // 3.0f
    EXPECT_EQ(device.simulator.holding(8, 2), damping);
}

TEST_F(DeviceClientTest, ExceptionsOfTheDeviceGiveTheirCodeAndChangeNothing) {
    struct Case {
        const char* name;
        bool write;
        std::uint16_t address;
        std::vector<std::uint16_t> registers; // written, or as many read
        // Modbus exception codes: 2 for an illegal address, 3 for an illegal value.
        int code;
    };
    // The address cases rest on the register map: a read of 16 to 19 runs past the end of the
    // first block at 17 into the gap, and 3 is the second half of Counter, which occupies 2 and 3.
    const Case cases[] = {
        {"read across the gap", false, 16, {0, 0, 0, 0}, 2},
        {"read where nothing is", false, 200, {0}, 2},
        {"write half a value", true, 3, {1}, 2},
        {"write into the gap", true, 18, {1, 1}, 2},
        {"a raw value no choice has", true, 24, {7}, 3},
        {"a read-only parameter", true, 25, {5}, 3},
        {"a number beyond its range", true, 20, {0x4580, 0x0000}, 3}, // 4096
    };
    const std::vector<std::uint16_t> before = device.simulator.holding(0, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> read;
        const auto failure =
            c.write ? client.writeRegisters(c.address, c.registers)
                    : client.readRegisters(RegisterTable::Holding, c.address,
                                           static_cast<int>(c.registers.size()), &read);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, Kind::Exception);
        EXPECT_EQ(failure->exceptionCode, c.code);
        EXPECT_FALSE(failure->detail.empty());
    }
    EXPECT_EQ(device.simulator.holding(0, 30), before);
}

// One try and two retries make three requests. Two busy answers therefore still end in success on
// the third request, while three use up the tries and surface as exception 6, the Modbus code for
// a busy device. The second count of 6 includes the 3 requests of the first read.
TEST_F(DeviceClientTest, ABusyDeviceIsAskedAgainUpToTheRetries) {
    device.simulator.answerBusy(2);
    std::vector<std::uint16_t> registers;
    EXPECT_FALSE(client.readRegisters(RegisterTable::Holding, 0, 1, &registers));
    EXPECT_EQ(client.requestsSent(), 3);

    device.simulator.answerBusy(3);
    const auto failure = client.readRegisters(RegisterTable::Holding, 0, 1, &registers);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::Exception);
    EXPECT_EQ(failure->exceptionCode, 6);
    EXPECT_EQ(client.requestsSent(), 6);
}

TEST(DeviceClientTimeTest, ASilentOrSlowDeviceTimesOutAfterItsRetries) {
    for (const auto fault : {devicesim::Fault::Silent, devicesim::Fault::Slow}) {
        SCOPED_TRACE(static_cast<int>(fault));
        LoopbackDevice device;
        device.server.setFault(fault);
        // Three tries of 30 ms are over after about 90 ms, well before the slow answer at 300 ms.
        // A much shorter delay could let the answer to one try arrive during the next, which is a
        // different failure, Kind::Late.
        device.server.setSlowAnswer(std::chrono::milliseconds(300));
        ClientSettings settings = device.clientSettings();
        settings.responseTimeout = std::chrono::milliseconds(30);
        settings.retries = 2;
        ModbusClient client(settings);
        std::vector<ParameterValue> set;
        const auto failure =
            DeviceClient(client).readParameters(device.simulator.description(), &set);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->transfer.kind, Kind::Timeout);
        EXPECT_EQ(failure->values.front(), "Mode");
        // One try and two retries; the second block is not asked for once the first has failed.
        EXPECT_EQ(client.requestsSent(), 3);
        EXPECT_TRUE(set.empty());
    }
}

const std::vector<std::string> kFirstBlock = {"Mode", "Offset",  "Counter", "Limit",
                                              "Gain", "Damping", "Tag"};
const std::vector<std::string> kSecondBlock = {"RangeLower", "RangeUpper", "Unit"};

// A block is written and read back before the next one is sent, so the number of answered requests
// decides where the connection breaks: after 2 the first block is done, after 1 it is written but
// not checked. The client then has to sort the values into written, unknown and notWritten.
TEST(DeviceClientDropTest, AConnectionDroppedDuringAWriteTellsWhatTheDeviceHolds) {
    const struct {
        const char* name;
        int answered; // requests answered before the connection drops for good
        std::vector<std::string> unknown;
        std::vector<std::string> notWritten;
    } cases[] = {
        // The second block's write is dropped, again after reconnecting, and so is the
        // reading back (twice).
        {"the write of the second block", 2, kSecondBlock, {}},
        // The first block's write is answered, its reading back dropped: the answer said it
        // was taken; the second block was never sent.
        {"the reading back of the first block", 1, {}, kSecondBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackDevice device;
        ModbusClient client(device.clientSettings());
        device.server.setFault(devicesim::Fault::Drop, c.answered);
        const std::vector<std::uint16_t> secondBlock = device.simulator.holding(20, 6);
        const auto failure =
            DeviceClient(client).writeParameters(device.simulator.description(), kChangedSet);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, DeviceFailure::Kind::Transfer);
        EXPECT_EQ(failure->transfer.kind, Kind::ConnectionLost);
        // True in the second case as well, although no value is left unknown there, so the state
        // of a single value has to be taken from the lists and not from this flag.
        EXPECT_TRUE(failure->outcomeUnknown);
        EXPECT_EQ(failure->written, kFirstBlock);
        EXPECT_EQ(failure->unknown, c.unknown);
        EXPECT_EQ(failure->notWritten, c.notWritten);
        // The client cannot know this in the first case, which is why it reports the block as
        // unknown and not as notWritten.
        EXPECT_EQ(device.simulator.holding(20, 6), secondBlock);
    }
}

// A lost answer leaves open whether the write took effect. Reading the block back settles it: the
// registers hold the new values, so they count as written and the unknown list stays empty.
TEST(DeviceClientLostAnswerTest, AWriteWhoseAnswerIsLostIsReadBackValueByValue) {
    LoopbackDevice device;
    ClientSettings settings = device.clientSettings();
    settings.responseTimeout = std::chrono::milliseconds(100);
    settings.retries = 0;
    ModbusClient client(settings);
    // The device takes the first block, but its answer is lost; it answers the reading back.
    device.server.setFault(devicesim::Fault::Lost, 0, 1);
    const std::vector<std::uint16_t> secondBlock = device.simulator.holding(20, 6);
    const auto failure =
        DeviceClient(client).writeParameters(device.simulator.description(), kChangedSet);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->transfer.kind, Kind::Timeout);
    EXPECT_TRUE(failure->outcomeUnknown);
    EXPECT_EQ(failure->written, kFirstBlock);
    // The second block is not tried after a failure in the first, even though the device answers
    // again.
    EXPECT_EQ(failure->notWritten, kSecondBlock);
    EXPECT_TRUE(failure->unknown.empty());
    EXPECT_EQ(device.simulator.holding(20, 6), secondBlock);
}

// A garbled confirmation is worth as little as a lost one, so the block is read back. The handler
// damages only its answers to writes; reading therefore succeeds and confirms the first block.
TEST(DeviceClientLostAnswerTest, AWriteWhoseAnswerIsGarbledIsReadBack) {
    using test::Bytes;
    const struct {
        const char* name;
        // Counted from the start of the frame. The Modbus TCP header takes bytes 0 to 6, with the
        // transaction id in 0 and 1; the function is byte 7, the address 8 and 9, the count 10 and
        // 11. So 1 and 11 are the low bytes of id and count.
        std::size_t byte; // of the answer to a write, changed
    } cases[] = {{"another transaction id", 1}, {"a wrong count in the echo", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A device with registers of its own: it reads as it should, takes writes, and garbles
        // its answer to them.
        std::vector<std::uint16_t> registers(64, 0);
        test::FakeServer server([&](const Bytes& request) -> Bytes {
            const int function = request[7];
            const auto address = static_cast<std::size_t>(request[8] << 8 | request[9]);
            const auto count = static_cast<std::size_t>(request[10] << 8 | request[11]);
            if (address + count > registers.size())
                return test::Answer(request, 3, {static_cast<std::uint8_t>(function | 0x80), 2});
            if (function == 3) {
                Bytes pdu = {3, static_cast<std::uint8_t>(2 * count)};
                for (std::size_t i = 0; i < count; ++i) {
                    pdu.push_back(static_cast<std::uint8_t>(registers[address + i] >> 8));
                    pdu.push_back(static_cast<std::uint8_t>(registers[address + i] & 0xFF));
                }
                // The length counts the unit id besides the PDU, hence the extra 1: one register
                // gives a PDU of 4 bytes and a length of 5.
                return test::Answer(request, static_cast<int>(1 + pdu.size()), pdu);
            }
            // What is not a read is taken as a write of several registers. Byte 12 holds the byte
            // count, so the data starts at 13, two bytes for each register, high byte first.
            for (std::size_t i = 0; i < count; ++i)
                registers[address + i] =
                    static_cast<std::uint16_t>(request[13 + 2 * i] << 8 | request[14 + 2 * i]);
            Bytes echo =
                test::Answer(request, 6, {16, request[8], request[9], request[10], request[11]});
            // Flipping all bits changes the byte whatever it held: a count of 18, 0x12, becomes
            // 0xED, or 237.
            echo[c.byte] ^= 0xFF;
            return echo;
        });
        ClientSettings settings;
        settings.port = server.port();
        settings.responseTimeout = std::chrono::milliseconds(5000);
        ModbusClient client(settings);
        const auto failure =
            DeviceClient(client).writeParameters(devicesim::GenericDevice(), kChangedSet);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->transfer.kind, Kind::Malformed) << failure->transfer.detail;
        EXPECT_TRUE(failure->outcomeUnknown);
        EXPECT_EQ(failure->written, kFirstBlock);
        EXPECT_EQ(failure->notWritten, kSecondBlock);
    }
}

// The first request gets an empty answer and runs into the 100 ms timeout. The second is answered
// with the id of the first, which the client must recognise as an earlier request of its own and
// report as Late, where an id that fits none of its requests is Malformed.
TEST(DeviceClientLostAnswerTest, AnAnswerThatComesAfterTheTimeoutIsLate) {
    // Each answer carries the transaction id of the request before: the first comes too late
    // for its request, in time for the next one.
    std::optional<test::Bytes> previous;
    test::FakeServer server([&](const test::Bytes& request) {
        test::Bytes answer;
        if (previous)
            answer = test::Answer(*previous, 5, {3, 2, 0, 1});
        // Stored only after the answer is built; otherwise the answer would carry the id of the
        // current request and be valid.
        previous = request;
        return answer;
    });
    ModbusClient client(test::SettingsFor(server, std::chrono::milliseconds(100)));
    std::vector<std::uint16_t> registers;
    const auto failure = client.readRegisters(RegisterTable::Holding, 0, 1, &registers);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::Late) << failure->detail;
    EXPECT_EQ(client.requestsSent(), 2);
}

// One client goes through both phases: it fails while the server drops connections, then succeeds
// with no call to reset or reopen it.
TEST_F(DeviceClientTest, AfterALostConnectionTheNextRequestConnectsAgain) {
    device.server.setFault(devicesim::Fault::Drop);
    std::vector<std::uint16_t> registers;
    const auto failure = client.readRegisters(RegisterTable::Holding, 0, 1, &registers);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::ConnectionLost);
    EXPECT_EQ(client.requestsSent(), 2); // once more after opening the connection again
    device.server.setFault(devicesim::Fault::None);
    EXPECT_FALSE(client.readRegisters(RegisterTable::Holding, 0, 1, &registers));
}

TEST(DeviceClientConnectTest, APortNobodyListensOnIsRefused) {
    // Bound but not listening: a connection to it is refused, and no one else can take it.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    // The port stays 0, so the system picks a free one, and getsockname() then tells which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);

    ClientSettings settings;
    settings.port = ntohs(address.sin_port);
    ModbusClient client(settings);
    std::vector<std::uint16_t> registers;
    const auto failure = client.readRegisters(RegisterTable::Holding, 0, 1, &registers);
    ::close(socket);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Kind::Refused);
    EXPECT_EQ(client.requestsSent(), 0);
}

TEST(DeviceClientDecodeTest, AValueTheDescriptionDoesNotKnowIsAFailureNamingIt) {
    LoopbackDevice device;
    // The client's description knows no "Auto" mode, which the device holds.
    DeviceDescription older = device.simulator.description();
    // parameters[0] is Mode, and its last choice is Auto with the raw value 2, which the device
    // holds by default.
    older.parameters[0].choices.pop_back();
    ModbusClient client(device.clientSettings());
    // A value put in beforehand shows that a failed reading leaves the caller's vector alone and
    // neither clears nor partly fills it.
    std::vector<ParameterValue> set = {{"Kept", "as it was"}};
    const auto failure = DeviceClient(client).readParameters(older, &set);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, DeviceFailure::Kind::Unreadable);
    EXPECT_EQ(failure->values, std::vector<std::string>{"Mode"});
    EXPECT_EQ(failure->codec.kind, CodecError::Kind::UnknownRaw);
    EXPECT_EQ(failure->codec.value, "2");
    EXPECT_EQ(set, (std::vector<ParameterValue>{{"Kept", "as it was"}}));
}

// The values are turned into registers before the first request, so a valid Gain listed ahead of
// the bad Offset is not written either. Offset has one register and one decimal: at steps of 0.1,
// 4000 would be raw 40000, more than the 32767 of a signed 16-bit register.
TEST_F(DeviceClientTest, AValueWithoutRegistersFormWritesNothing) {
    const std::vector<std::uint16_t> before = device.simulator.holding(0, 26);
    const auto failure = deviceClient.writeParameters(device.simulator.description(),
                                                      {{"Gain", "2"}, {"Offset", "4000"}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, DeviceFailure::Kind::Unwritable);
    EXPECT_EQ(failure->values, std::vector<std::string>{"Offset"});
    EXPECT_EQ(failure->codec.kind, CodecError::Kind::DoesNotFit);
    EXPECT_EQ(client.requestsSent(), 0);
    EXPECT_EQ(device.simulator.holding(0, 26), before);
}

TEST_F(DeviceClientTest, ReadsIdentityMeasuredValuesAndDiagnostics) {
    const DeviceDescription& description = device.simulator.description();
    std::vector<ParameterValue> identity;
    ASSERT_FALSE(deviceClient.readIdentity(description, &identity));
    EXPECT_EQ(identity, (std::vector<ParameterValue>{{"Manufacturer", "Calden"},
                                                     {"Model", "Generic"},
                                                     {"SerialNumber", "1001"},
                                                     {"FirmwareRevision", "1"},
                                                     {"Tag", "SIM-1"}}));

    ASSERT_TRUE(device.simulator.setCondition("SensorFault", true));
    ASSERT_TRUE(device.simulator.setCondition("WriteProtected", true));
    MeasuredValues measured;
    ASSERT_FALSE(deviceClient.readMeasuredValues(description, &measured));
    EXPECT_EQ(measured.conditions, (std::vector<std::string>{"SensorFault", "WriteProtected"}));
    ASSERT_EQ(measured.values.size(), 2u);
    // Only the range is checked, not a particular number. std::stod throws if the text does not
    // begin with a number.
    const double value = std::stod(measured.values[0].text);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
}

} // namespace
} // namespace calden::modbus
