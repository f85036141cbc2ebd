#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modbus/DeviceDescription.h"

struct _modbus; // libmodbus's context

namespace calden::modbus {

// Why a request failed, as data; the caller says it in the user's language.
struct ModbusFailure {
    enum class Kind {
        Refused,        // nobody listens on the port
        Unreachable,    // host unknown, no route
        Timeout,        // no (complete) answer in time, also after the retries
        Exception,      // the device answered with an exception code
        Malformed,      // an answer that does not parse
        ConnectionLost, // the connection closed during the transfer, also after reconnecting
        Late,           // an answer that came after the response timeout, out of step
    };
    Kind kind = Kind::Timeout;
    int exceptionCode = 0; // Exception: 1 illegal function, 2 illegal address, 3 illegal value,
                           // 4 device failure, 5 acknowledge, 6 busy, ... 11
    std::string detail;    // what libmodbus or the system said, in English
};

struct ClientSettings {
    std::string host = "127.0.0.1";
    int port = 502;
    int unitId = 1;
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds responseTimeout{1000};
    // Further attempts of a request that timed out or found the device busy.
    int retries = 2;
    // Wait before such a further attempt (a busy device needs a moment).
    std::chrono::milliseconds retryPause{50};
};

// A Modbus TCP client over libmodbus, used by one thread at a time. Connects on the first
// request; a request that times out or finds the device busy (exception 6) is sent again up to
// `retries` times, with the answers still under way flushed first; a connection found closed
// is opened again once before the request fails. After an answer that does not parse the
// connection is closed, so that its rest cannot be taken for the next answer; such an answer
// after a timeout of the same request is a late one (`Late`), and the request is sent once more
// on a fresh connection while retries are left.
class ModbusClient {
public:
    explicit ModbusClient(ClientSettings settings);
    ~ModbusClient();
    ModbusClient(const ModbusClient&) = delete;
    ModbusClient& operator=(const ModbusClient&) = delete;

    std::optional<ModbusFailure> connect();
    void disconnect();
    bool isConnected() const;

    // Reads `count` registers of a table into `registers`.
    std::optional<ModbusFailure> readRegisters(RegisterTable table, std::uint16_t address,
                                               int count, std::vector<std::uint16_t>* registers);
    // Writes holding registers with "write multiple registers".
    std::optional<ModbusFailure> writeRegisters(std::uint16_t address,
                                                std::span<const std::uint16_t> registers);

    // Requests sent since construction, retries included.
    int requestsSent() const { return requestsSent_; }
    const ClientSettings& settings() const { return settings_; }

private:
    struct ContextDeleter {
        void operator()(_modbus* context) const;
    };
    template <typename Request>
    std::optional<ModbusFailure> send(const Request& request);
    // After a failed request: whether to send it again (retries, one reconnection).
    bool sendAgain(const ModbusFailure& failure, int* retriesLeft, bool* reconnected);

    ClientSettings settings_;
    std::unique_ptr<_modbus, ContextDeleter> context_;
    int requestsSent_ = 0;
};

} // namespace calden::modbus
