/*
 * Feeds a Modbus client answers that break the protocol and requires each read to return a failure
 * of an expected kind. The first test scripts one wrong reply per case through a fake server. The
 * second uses the simulator's own garbage fault, then clears it and expects the same client to
 * read normally again.
 */
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeModbusServer.h"
#include "support/LoopbackDevice.h"

namespace calden::modbus {
namespace {

using test::Answer;
using test::Bytes;
using test::FakeServer;
using Kind = ModbusFailure::Kind;

TEST(GarbageAnswersTest, AnAnswerThatDoesNotParseIsMalformedOrATimeoutNeverACrash) {
    struct Case {
        const char* name;
        // Gets the request's bytes and returns the complete answer, header included.
        std::function<Bytes(const Bytes&)> reply;
    };
    const Case cases[] = {
        {"another transaction id",
         [](const Bytes& request) {
             // The 5 counts the unit id and the four bytes that follow it, so apart from the
             // transaction id this is a proper answer for one register.
             Bytes bytes = Answer(request, 5, {3, 2, 0x12, 0x34});
             // Flipping every bit of the first byte guarantees an id different from the request's.
             bytes[0] ^= 0xFF;
             return bytes;
         }},
        {"fewer data than asked for",
         [](const Bytes& request) {
             // The length is consistent with the content; only the data is short, one byte where
             // one register needs two.
             return Answer(request, 4, {3, 1, 0x12});
         }},
        {"more data than asked for",
         [](const Bytes& request) {
             // Again consistent in itself: 253 is unit id, function, byte count and 250 data
             // bytes, though only 2 were asked for.
             Bytes bytes = Answer(request, 253, {3, 250});
             bytes.resize(bytes.size() + 250, 0x55);
             return bytes;
         }},
        {"an oversized length field and a flood",
         [](const Bytes& request) {
             Bytes bytes = Answer(request, 0xFFFF, {3, 0xFF});
             // One mebibyte follows a header that announces 65535 bytes, so the client meets more
             // data than even the false length covers.
             bytes.resize(bytes.size() + (1 << 20), 0xA5);
             return bytes;
         }},
        {"another function",
         [](const Bytes& request) {
             return Answer(request, 3, {0x2B, 0});
         }},
        {"an exception code nobody knows",
         [](const Bytes& request) {
             // 0x83 is function 3 with the exception bit 0x80 set.
             return Answer(request, 3, {0x83, 0x42});
         }},
        {"half a header",
         [](const Bytes& request) { return Bytes(request.begin(), request.begin() + 4); }},
        {"noise",
         [](const Bytes&) {
             // Seeded afresh in each call, so every request gets the same 300 bytes and a failure
             // can be repeated.
             std::mt19937 random(7);
             Bytes bytes(300);
             for (std::uint8_t& byte : bytes)
                 byte = static_cast<std::uint8_t>(random());
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.reply);
        ModbusClient client(SettingsFor(server, std::chrono::milliseconds(50)));
        // The second read uses the same client, so it also covers what the first bad answer left
        // behind.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<std::uint16_t> registers;
            const auto failure = client.readRegisters(RegisterTable::Holding, 0, 1, &registers);
            // Fatal, because the lines below dereference `failure`.
            ASSERT_TRUE(failure);
            // A garbled answer after a timeout is taken for the late answer it may be.
            EXPECT_TRUE(failure->kind == Kind::Malformed || failure->kind == Kind::Timeout ||
                        failure->kind == Kind::Late)
                << static_cast<int>(failure->kind) << " " << failure->detail;
        }
    }
}

TEST(GarbageAnswersTest, TheSimulatorsGarbageModeGivesEachKindOfNonsense) {
    LoopbackDevice device;
    device.server.setFault(devicesim::Fault::Garbage);
    ClientSettings settings = device.clientSettings();
    settings.responseTimeout = std::chrono::milliseconds(50);
    // Without retries a read is not repeated behind the test's back, and the eight requests stay
    // eight.
    settings.retries = 0;
    ModbusClient client(settings);
    for (int request = 0; request < 8; ++request) {
        std::vector<std::uint16_t> registers;
        const auto failure = client.readRegisters(RegisterTable::Holding, 0, 2, &registers);
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->kind == Kind::Malformed || failure->kind == Kind::Timeout)
            << static_cast<int>(failure->kind) << " " << failure->detail;
    }
    device.server.setFault(devicesim::Fault::None);
    std::vector<std::uint16_t> registers;
    // An empty result means success: eight failures must not leave the client unusable.
    EXPECT_FALSE(client.readRegisters(RegisterTable::Holding, 0, 2, &registers));
}

} // namespace
} // namespace calden::modbus
