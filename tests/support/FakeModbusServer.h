#pragma once

#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "modbus/ModbusClient.h"
#include "platform/AtomicFile.h"

namespace calden::modbus::test {

using Bytes = std::vector<std::uint8_t>;
using atomicfile::FileDescriptor;

// A Modbus TCP server on a raw socket, no libmodbus on its side: answers every request it
// receives with what `reply` makes of it (nothing for no bytes), sending as much as the
// client's socket takes without waiting. Each read of the socket is taken as one request.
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
                if (answer.empty())
                    continue; // no answer to this one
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
inline Bytes Answer(const Bytes& request, int length, Bytes pdu) {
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

// A client's settings for `server`: one retry at once, `timeout` for each answer.
inline ClientSettings SettingsFor(const FakeServer& server, std::chrono::milliseconds timeout) {
    ClientSettings settings;
    settings.port = server.port();
    settings.responseTimeout = timeout;
    settings.retries = 1;
    settings.retryPause = std::chrono::milliseconds(0);
    return settings;
}

} // namespace calden::modbus::test
