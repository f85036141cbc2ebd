#include <atomic>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "support/LoopbackDevice.h"

namespace calden::modbus {
namespace {

using atomicfile::FileDescriptor;
using Bytes = std::vector<std::uint8_t>;
using Kind = ModbusFailure::Kind;

// A server on a raw socket, no libmodbus on its side: answers every request it receives with
// what `reply` makes of it, sending as much as the client's socket takes without waiting.
class FakeServer {
public:
    explicit FakeServer(std::function<Bytes(const Bytes&)> reply) : reply_(std::move(reply)) {
        listener_ = FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_.get(), 4) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        wakeRead_ = FileDescriptor(wake[0]);
        wakeWrite_ = FileDescriptor(wake[1]);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &byte, 1);
        thread_.join();
    }
    int port() const { return port_; }

private:
    // Waits for `socket` to be readable; false when the test ends meanwhile.
    bool readable(int socket) {
        pollfd watched[] = {{wakeRead_.get(), POLLIN, 0}, {socket, POLLIN, 0}};
        return ::poll(watched, 2, -1) > 0 && watched[0].revents == 0;
    }
    void serve() {
        std::vector<FileDescriptor> connections;
        while (readable(listener_.get())) {
            FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            Bytes request(260);
            while (readable(connection.get())) {
                const ssize_t length = ::recv(connection.get(), request.data(), request.size(), 0);
                if (length <= 0)
                    break;
                const Bytes answer = reply_(Bytes(request.begin(), request.begin() + length));
                // What the socket takes now; a client that stops reading is no reason to wait.
                [[maybe_unused]] const auto sent = ::send(
                    connection.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            connections.push_back(std::move(connection));
        }
    }

    std::function<Bytes(const Bytes&)> reply_;
    FileDescriptor listener_;
    FileDescriptor wakeRead_;
    FileDescriptor wakeWrite_;
    int port_ = 0;
    std::thread thread_;
};

// The start of an answer to `request` (transaction id, protocol, length, unit) with `pdu`.
Bytes Answer(const Bytes& request, int length, Bytes pdu) {
    Bytes bytes = {request[0],
                   request[1],
                   0,
                   0,
                   static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length & 0xFF),
                   request[6]};
    bytes.insert(bytes.end(), pdu.begin(), pdu.end());
    return bytes;
}

TEST(GarbageAnswersTest, AnAnswerThatDoesNotParseIsMalformedOrATimeoutNeverACrash) {
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> reply;
    };
    const Case cases[] = {
        {"another transaction id",
         [](const Bytes& request) {
             Bytes bytes = Answer(request, 5, {3, 2, 0x12, 0x34});
             bytes[0] ^= 0xFF;
             return bytes;
         }},
        {"fewer data than asked for",
         [](const Bytes& request) {
             return Answer(request, 4, {3, 1, 0x12});
         }},
        {"more data than asked for",
         [](const Bytes& request) {
             Bytes bytes = Answer(request, 253, {3, 250});
             bytes.resize(bytes.size() + 250, 0x55);
             return bytes;
         }},
        {"an oversized length field and a flood",
         [](const Bytes& request) {
             Bytes bytes = Answer(request, 0xFFFF, {3, 0xFF});
             bytes.resize(bytes.size() + (1 << 20), 0xA5);
             return bytes;
         }},
        {"another function",
         [](const Bytes& request) {
             return Answer(request, 3, {0x2B, 0});
         }},
        {"an exception code nobody knows",
         [](const Bytes& request) {
             return Answer(request, 3, {0x83, 0x42});
         }},
        {"half a header",
         [](const Bytes& request) { return Bytes(request.begin(), request.begin() + 4); }},
        {"noise",
         [](const Bytes&) {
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
        ClientSettings settings;
        settings.port = server.port();
        settings.responseTimeout = std::chrono::milliseconds(50);
        settings.retries = 1;
        settings.retryPause = std::chrono::milliseconds(0);
        ModbusClient client(settings);
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<std::uint16_t> registers;
            const auto failure = client.readRegisters(RegisterTable::Holding, 0, 1, &registers);
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->kind == Kind::Malformed || failure->kind == Kind::Timeout)
                << static_cast<int>(failure->kind) << " " << failure->detail;
        }
    }
}

TEST(GarbageAnswersTest, TheSimulatorsGarbageModeGivesEachKindOfNonsense) {
    LoopbackDevice device;
    device.server.setFault(devicesim::Fault::Garbage);
    ClientSettings settings = device.clientSettings();
    settings.responseTimeout = std::chrono::milliseconds(50);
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
    EXPECT_FALSE(client.readRegisters(RegisterTable::Holding, 0, 2, &registers));
}

} // namespace
} // namespace calden::modbus
