/*
 * Sends Modbus register requests over TCP through libmodbus and turns its errno values into
 * ModbusFailure data. The register calls wrap their libmodbus function in a lambda and hand it to
 * send(), which connects on demand, runs it and asks sendAgain() after a failure whether another
 * attempt is worthwhile. The connection in context_ is kept between requests; it is dropped when
 * its stream can no longer be relied on, and the next attempt or request opens a fresh one.
 */
#include "modbus/ModbusClient.h"

#include <cerrno>
#include <modbus.h>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace calden::modbus {

namespace {

// Sorts an errno value into the kinds that sendAgain() bases its decision on, so moving a case to
// another kind also changes whether a request is repeated.
ModbusFailure FailureOf(int error) {
    using Kind = ModbusFailure::Kind;
    const std::string words = modbus_strerror(error);
    // libmodbus reports a device's exception as MODBUS_ENOBASE plus its code: exception 2 arrives
    // as MODBUS_ENOBASE + 2 and yields 2. Its own errors, such as EMBBADCRC, are numbered directly
    // after the last exception, hence the upper bound.
    if (error > MODBUS_ENOBASE && error <= MODBUS_ENOBASE + MODBUS_EXCEPTION_GATEWAY_TARGET)
        return {Kind::Exception, error - MODBUS_ENOBASE, words};
    switch (error) {
    case EMBBADCRC:
    case EMBBADDATA:
    case EMBBADEXC:
    case EMBUNKEXC:
    case EMBMDATA:
    case EMBBADSLAVE:
        return {Kind::Malformed, 0, words};
    case ECONNREFUSED:
        return {Kind::Refused, 0, words};
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case EADDRNOTAVAIL:
        return {Kind::Unreachable, 0, words};
    case ETIMEDOUT:
    case EINPROGRESS: // libmodbus's connect leaves it when its wait ran out
    case EAGAIN:
        return {Kind::Timeout, 0, words};
    default:
        // ECONNRESET, EPIPE, EBADF and the like: the transfer did not complete.
        return {Kind::ConnectionLost, 0, words};
    }
}

void SetTimeout(modbus_t* context, std::chrono::milliseconds timeout) {
    // libmodbus rejects a timeout of zero, so at least 1 ms is set. It takes seconds and
    // microseconds apart: 2500 ms becomes 2 and 500000.
    const auto milliseconds = std::max<std::int64_t>(1, timeout.count());
    modbus_set_response_timeout(context, static_cast<std::uint32_t>(milliseconds / 1000),
                                static_cast<std::uint32_t>((milliseconds % 1000) * 1000));
}

// Whether the host's name resolves at all: libmodbus reports an unknown host as a refused
// connection, which would send the user looking for the wrong fault.
std::optional<ModbusFailure> Resolve(const ClientSettings& settings) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings.port);
    const int result = getaddrinfo(settings.host.c_str(), port.c_str(), &hints, &found);
    if (result != 0)
        return ModbusFailure{ModbusFailure::Kind::Unreachable, 0, gai_strerror(result)};
    // Only the outcome counts here; libmodbus looks the name up again when it connects.
    freeaddrinfo(found);
    return std::nullopt;
}

// A busy device did answer, so the connection is still in step and the request can be repeated on
// it.
bool IsBusy(const ModbusFailure& failure) {
    return failure.kind == ModbusFailure::Kind::Exception &&
           failure.exceptionCode == MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY;
}

} // namespace

void ModbusClient::ContextDeleter::operator()(modbus_t* context) const {
    modbus_close(context);
    modbus_free(context);
}

ModbusClient::ModbusClient(ClientSettings settings) : settings_(std::move(settings)) {}

ModbusClient::~ModbusClient() = default;

// Does nothing when a context is already held. The new one stays in a local owner until the
// connection stands, so each early return frees it and context_ never holds a half-opened
// connection.
std::optional<ModbusFailure> ModbusClient::connect() {
    if (context_)
        return std::nullopt;
    if (auto failure = Resolve(settings_))
        return failure;
    const std::string port = std::to_string(settings_.port);
    std::unique_ptr<modbus_t, ContextDeleter> context(
        modbus_new_tcp_pi(settings_.host.c_str(), port.c_str()));
    if (!context)
        return FailureOf(errno);
    if (modbus_set_slave(context.get(), settings_.unitId) == -1)
        return ModbusFailure{ModbusFailure::Kind::Unreachable, 0, modbus_strerror(errno)};
    // libmodbus waits for the connection as long as for an answer.
    SetTimeout(context.get(), settings_.connectTimeout);
    if (modbus_connect(context.get()) == -1)
        return FailureOf(errno);
    SetTimeout(context.get(), settings_.responseTimeout);
    context_ = std::move(context);
    return std::nullopt;
}

void ModbusClient::disconnect() {
    context_.reset();
}

bool ModbusClient::isConnected() const {
    return context_ != nullptr;
}

// Decides whether send() tries again and leaves the connection fit for it. Timeouts, busy answers
// and late answers use up retries; a lost connection is instead reopened once per request. Other
// exceptions are the device's final word and keep the connection.
bool ModbusClient::sendAgain(const ModbusFailure& failure, int* retriesLeft, bool* reconnected) {
    if (failure.kind == ModbusFailure::Kind::Timeout || IsBusy(failure)) {
        if ((*retriesLeft)-- > 0) {
            // Discards bytes already received, so that they are not read as the answer to the
            // repeated request.
            modbus_flush(context_.get());
            if (settings_.retryPause.count() > 0)
                std::this_thread::sleep_for(settings_.retryPause);
            return true;
        }
        // A late answer must not be taken for the next request's.
        if (failure.kind == ModbusFailure::Kind::Timeout)
            disconnect();
        return false;
    }
    if (failure.kind == ModbusFailure::Kind::Exception)
        return false;
    disconnect();
    // A fresh connection carries no more late answers.
    if (failure.kind == ModbusFailure::Kind::Late)
        return (*retriesLeft)-- > 0;
    if (failure.kind == ModbusFailure::Kind::ConnectionLost && !*reconnected) {
        *reconnected = true;
        return true;
    }
    return false;
}

// Each further round uses up a retry or the single reconnection, so the loop ends: with 2 retries
// there are at most 4 attempts.
template <typename Request>
std::optional<ModbusFailure> ModbusClient::send(const Request& request) {
    int retriesLeft = settings_.retries;
    bool reconnected = false;
    bool timedOut = false;
    for (;;) {
        if (auto failure = connect()) {
            // The device went away while the request was under way.
            if (reconnected)
                failure->kind = ModbusFailure::Kind::ConnectionLost;
            return failure;
        }
        // Counts attempts, so a repeated request adds more than one.
        ++requestsSent_;
        if (request(context_.get()) != -1)
            return std::nullopt;
        ModbusFailure failure = FailureOf(errno);
        // The answer to the attempt that timed out arrived in place of this attempt's.
        if (timedOut && failure.kind == ModbusFailure::Kind::Malformed)
            failure.kind = ModbusFailure::Kind::Late;
        timedOut = timedOut || failure.kind == ModbusFailure::Kind::Timeout;
        if (!sendAgain(failure, &retriesLeft, &reconnected))
            return failure;
    }
}

std::optional<ModbusFailure> ModbusClient::readRegisters(RegisterTable table, std::uint16_t address,
                                                         int count,
                                                         std::vector<std::uint16_t>* registers) {
    // libmodbus writes straight into this buffer, so it needs its full size beforehand. The
    // previous content is gone even if the read fails.
    registers->assign(static_cast<std::size_t>(std::max(0, count)), 0);
    const auto read =
        table == RegisterTable::Holding ? modbus_read_registers : modbus_read_input_registers;
    return send([&](modbus_t* context) {
        const int result = read(context, address, count, registers->data());
        if (result != -1 && result != count) {
            // A short answer is passed off as a libmodbus error, so that send() classes it as
            // Malformed like other garbled answers.
            errno = EMBMDATA;
            return -1;
        }
        return result;
    });
}

std::optional<ModbusFailure>
ModbusClient::writeRegisters(std::uint16_t address, std::span<const std::uint16_t> registers) {
    return send([&](modbus_t* context) {
        return modbus_write_registers(context, address, static_cast<int>(registers.size()),
                                      registers.data());
    });
}

} // namespace calden::modbus
