// The simulator's server as the protocol has it, driven with raw requests on a socket: functions
// it does not serve, "read exception status", "report server id" and broadcasts, each followed
// by a normal read that must be answered in step.
#include <array>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "support/FakeModbusServer.h"
#include "support/LoopbackDevice.h"

namespace calden::modbus {
namespace {

using test::Bytes;

// A client on a raw socket: sends requests, receives answers of a known length, each wait
// bounded.
class RawClient {
public:
    explicit RawClient(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
    }

    // Sends `pdu` to `unit` with the next transaction id.
    void send(int unit, const Bytes& pdu) {
        ++transaction_;
        const auto following = static_cast<int>(pdu.size() + 1);
        Bytes frame = {0,
                       static_cast<std::uint8_t>(transaction_),
                       0,
                       0,
                       static_cast<std::uint8_t>(following >> 8),
                       static_cast<std::uint8_t>(following & 0xFF),
                       static_cast<std::uint8_t>(unit)};
        frame.insert(frame.end(), pdu.begin(), pdu.end());
        ASSERT_EQ(::send(socket_.get(), frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }
    // The next answer whole (its header says how long), without its header but the unit.
    Bytes answer() {
        const Bytes header = receive(7);
        if (header.size() < 7)
            return {};
        EXPECT_EQ(header[1], transaction_) << "an answer out of step";
        Bytes rest = receive(static_cast<std::size_t>((header[4] << 8 | header[5]) - 1));
        rest.insert(rest.begin(), header[6]);
        return rest;
    }

private:
    Bytes receive(std::size_t size) {
        Bytes bytes(size);
        std::size_t received = 0;
        while (received < size) {
            pollfd watched{socket_.get(), POLLIN, 0};
            if (::poll(&watched, 1, 10000) <= 0)
                break;
            const ssize_t result =
                ::recv(socket_.get(), bytes.data() + received, size - received, 0);
            if (result <= 0)
                break;
            received += static_cast<std::size_t>(result);
        }
        bytes.resize(received);
        return bytes;
    }

    atomicfile::FileDescriptor socket_;
    std::uint8_t transaction_ = 0;
};

// "Read holding registers" of the generic device's Mode (register 0) and its answer.
const Bytes kReadMode = {3, 0, 0, 0, 1};

TEST(SimulatorProtocolTest, AFunctionNotServedIsExceptionOneAndTheNextAnswerIsInStep) {
    LoopbackDevice device;
    RawClient client(device.server.port());
    const struct {
        const char* name;
        Bytes pdu;
    } requests[] = {
        {"diagnostics with data", {8, 0, 0, 0x12, 0x34}},
        {"read device identification", {0x2B, 0x0E, 1, 0}},
        {"a user function with data", {0x41, 1, 2, 3, 4, 5}},
        {"read coils", {1, 0, 0, 0, 8}},
        {"a function alone", {0x64}},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        client.send(1, request.pdu);
        EXPECT_EQ(client.answer(), (Bytes{1, static_cast<std::uint8_t>(request.pdu[0] | 0x80), 1}));
        client.send(1, kReadMode);
        EXPECT_EQ(client.answer(), (Bytes{1, 3, 2, 0, 2})); // "Auto"
    }
}

TEST(SimulatorProtocolTest, ExceptionStatusAndServerIdAreAnsweredAsTheProtocolSays) {
    LoopbackDevice device;
    RawClient client(device.server.port());
    client.send(1, {7});
    EXPECT_EQ(client.answer(), (Bytes{1, 7, 0}));
    // The generic device's conditions in the description's order: OutOfRange is the second.
    ASSERT_TRUE(device.simulator.setCondition("OutOfRange", true));
    client.send(1, {7});
    EXPECT_EQ(client.answer(), (Bytes{1, 7, 0b10}));

    client.send(1, {17});
    const std::string type = "GenericDevice";
    Bytes expected = {1, 17, static_cast<std::uint8_t>(2 + type.size()), 1, 0xFF};
    expected.insert(expected.end(), type.begin(), type.end());
    EXPECT_EQ(client.answer(), expected);

    // Both carry no data: more is a wrong value, and the connection stays in step.
    client.send(1, {7, 0});
    EXPECT_EQ(client.answer(), (Bytes{1, 0x87, 3}));
    client.send(1, kReadMode);
    EXPECT_EQ(client.answer(), (Bytes{1, 3, 2, 0, 2}));
}

TEST(SimulatorProtocolTest, ABroadcastIsCarriedOutAndNotAnswered) {
    LoopbackDevice device;
    RawClient client(device.server.port());
    client.send(0, {6, 0, 0, 0, 1});           // Mode "On" to every device
    client.send(0, {16, 0, 0, 0, 1, 2, 0, 0}); // then "Off"
    client.send(0, {16, 0, 0, 0, 1, 2, 0, 9}); // a raw value Mode does not have
    client.send(0, kReadMode);                 // a read is no broadcast: nobody answers
    client.send(1, kReadMode);
    // The first answer is the last request's: the device holds "Off".
    EXPECT_EQ(client.answer(), (Bytes{1, 3, 2, 0, 0}));
    EXPECT_EQ(device.simulator.holding(0, 1), (std::vector<std::uint16_t>{0}));
}

} // namespace
} // namespace calden::modbus
