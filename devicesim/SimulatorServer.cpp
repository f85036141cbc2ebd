/*
 * Serves Modbus TCP from a single poll loop, with libmodbus building most answers and the
 * DeviceSimulator holding the data. listen must succeed before run or start; the loop then takes
 * one request from each ready client, and serve reads it, applies the current fault and passes it
 * to answer. Register requests go through carryOut to the simulator, and the mapping merely
 * carries the values to libmodbus. The fault settings may change from other threads and are
 * guarded by faultMutex_, while stop ends both the loop's wait and a slow answer's delay.
 */
#include "devicesim/SimulatorServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>

namespace calden::devicesim {

namespace {

// A register address has 16 bits, so 0 to 65535 are possible and a table of this size can be
// indexed by any of them.
constexpr int kAllRegisters = 65536;

// Modbus sends the high byte first: the bytes 0x01 0x02 give 258.
int Word(const std::uint8_t* bytes) {
    return (bytes[0] << 8) | bytes[1];
}

// The frame header: transaction id, protocol id, length of what follows, unit id.
constexpr int kHeader = 7;
// A request begun but not finished must not hold the others up for long.
constexpr int kRestOfRequestMilliseconds = 1000;

// Reads exactly `size` bytes; false when the connection closed or the rest did not come.
bool ReceiveExactly(int socket, std::uint8_t* into, std::size_t size) {
    std::size_t received = 0;
    while (received < size) {
        pollfd watched{socket, POLLIN, 0};
        const int ready = ::poll(&watched, 1, kRestOfRequestMilliseconds);
        // A signal interrupted the wait and says nothing about the connection, so the wait begins
        // again.
        if (ready == -1 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // May deliver less than asked for, since TCP keeps no message boundaries; the loop then
        // asks for what is still missing.
        const ssize_t result = ::recv(socket, into + received, size - received, 0);
        if (result <= 0)
            return false;
        received += static_cast<std::size_t>(result);
    }
    return true;
}

bool SendAll(int socket, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error return;
        // without it SIGPIPE could end the whole process.
        const ssize_t result =
            ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return false;
        sent += static_cast<std::size_t>(result);
    }
    return true;
}

} // namespace

// Defined here because the header only declares the libmodbus types; their memory has to go back
// through the library's own functions.
void SimulatorServer::ContextDeleter::operator()(modbus_t* context) const {
    modbus_free(context);
}

void SimulatorServer::MappingDeleter::operator()(modbus_mapping_t* mapping) const {
    modbus_mapping_free(mapping);
}

SimulatorServer::SimulatorServer(DeviceSimulator& simulator, ServerSettings settings)
    : simulator_(simulator), settings_(settings) {}

// The order matters: joining before stop would wait for a loop that has no reason to end. When run
// was called directly there is no thread to join.
SimulatorServer::~SimulatorServer() {
    stop();
    if (thread_.joinable())
        thread_.join();
}

bool SimulatorServer::listen(std::string* error) {
    // Reads errno, so it has to be called straight after the step that failed, before another call
    // can change it.
    const auto failed = [&] {
        if (error)
            *error = std::strerror(errno);
        return false;
    };
    context_.reset(modbus_new_tcp("127.0.0.1", settings_.port));
    if (!context_)
        return failed();
    // No coils or discrete inputs, but every holding and input register, so that carryOut can
    // store values at their own address without translating it.
    mapping_.reset(modbus_mapping_new(0, 0, kAllRegisters, kAllRegisters));
    if (!mapping_)
        return failed();
    listener_ = atomicfile::FileDescriptor(modbus_tcp_listen(context_.get(), 16));
    if (!static_cast<bool>(listener_))
        return failed();
    // Asks the system for the real port, because with port 0 in the settings it is chosen only
    // when the socket is bound.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) == -1)
        return failed();
    port_ = ntohs(address.sin_port);
    std::array<int, 2> wake{};
    // Not blocking, so that stop can never hang on a full pipe, however often it is called.
    if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) == -1)
        return failed();
    wakeRead_ = atomicfile::FileDescriptor(wake[0]);
    wakeWrite_ = atomicfile::FileDescriptor(wake[1]);
    return true;
}

// Call it after listen, as the loop ends at once without a listening socket, and only once:
// assigning to a thread that is still joinable terminates the program.
void SimulatorServer::start() {
    thread_ = std::thread([this] { run(); });
}

void SimulatorServer::stop() {
    {
        // The flag is atomic, yet the lock is needed: without it the flag could change between
        // pause checking it and going to sleep, and the notification would be missed.
        const std::lock_guard lock(faultMutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (wakeWrite_) {
        const char byte = 0;
        // The result can be ignored: if the pipe is full, bytes are already waiting in it and the
        // loop wakes up anyway.
        [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &byte, 1);
    }
}

void SimulatorServer::run() {
    while (static_cast<bool>(listener_) && !stopping_) {
        // The order is relied on below: entry 0 is the wake pipe, entry 1 the listening socket,
        // and the clients start at entry 2. The list is rebuilt in each round because clients come
        // and go.
        std::vector<pollfd> watched = {{wakeRead_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
        for (const atomicfile::FileDescriptor& client : clients_)
            watched.push_back({client.get(), POLLIN, 0});
        // Waits without a time limit, so a stop gets through only by the byte in the wake pipe.
        if (::poll(watched.data(), watched.size(), -1) == -1) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents != 0)
            break;
        std::vector<int> closed;
        // Each ready client gets one request per round, so a busy one cannot shut out the others.
        // An error or hang-up also counts as ready; serve then fails to read and the client is
        // dropped.
        for (std::size_t i = 2; i < watched.size(); ++i)
            if (watched[i].revents != 0 && !serve(watched[i].fd))
                closed.push_back(watched[i].fd);
        // Removal waits until all clients were served and goes by descriptor, so clients_ does not
        // change while the round is still using its list.
        std::erase_if(clients_, [&](const atomicfile::FileDescriptor& client) {
            return std::find(closed.begin(), closed.end(), client.get()) != closed.end();
        });
        if (watched[1].revents & POLLIN) {
            const int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                clients_.emplace_back(client);
        }
    }
    clients_.clear();
}

void SimulatorServer::setFault(Fault fault, int afterRequests, int forRequests) {
    const std::lock_guard lock(faultMutex_);
    fault_ = fault;
    faultAfter_ = std::max(0, afterRequests);
    faultFor_ = forRequests;
}

void SimulatorServer::setSlowAnswer(std::chrono::milliseconds delay) {
    const std::lock_guard lock(faultMutex_);
    slowAnswer_ = delay;
}

// Call it exactly once per request, since it counts down. After setFault(Drop, 2, 1) the first two
// requests get None, the third gets Drop and switches the fault off, and the fourth is normal
// again.
Fault SimulatorServer::faultNow() {
    const std::lock_guard lock(faultMutex_);
    if (fault_ == Fault::None)
        return fault_;
    if (faultAfter_ > 0) {
        --faultAfter_;
        return Fault::None;
    }
    // Copied first, because the last faulty request resets fault_ and must still get the fault
    // itself.
    const Fault fault = fault_;
    if (faultFor_ > 0 && --faultFor_ == 0)
        fault_ = Fault::None;
    return fault;
}

// The wait releases the mutex, so fault settings can be changed meanwhile. It runs on the serving
// thread, so the other clients wait as well.
bool SimulatorServer::pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(faultMutex_);
    return !stopped_.wait_for(lock, delay, [&] { return stopping_.load(); });
}

bool SimulatorServer::serve(int socket) {
    // One context serves all connections, so it must point at this client before libmodbus sends
    // an answer.
    modbus_set_socket(context_.get(), socket);
    // Exactly one request, as long as its header says, whatever its function: the next one
    // then starts where it is expected.
    std::array<std::uint8_t, MODBUS_TCP_MAX_ADU_LENGTH> request{};
    if (!ReceiveExactly(socket, request.data(), kHeader))
        return false; // closed by the client, or half a header
    const int protocol = Word(request.data() + 2);
    const int following = Word(request.data() + 4); // unit id and function's data
    // The length counts the unit id and what follows, so 2 is the least: unit id and function. The
    // upper limit keeps the whole request within the buffer, as the unit id is already part of the
    // 7 header bytes.
    if (protocol != 0 || following < 2 || following > MODBUS_TCP_MAX_ADU_LENGTH - kHeader + 1)
        return false; // no Modbus frame: nothing tells where the next one would start
    if (!ReceiveExactly(socket, request.data() + kHeader, static_cast<std::size_t>(following - 1)))
        return false;
    // The header without its unit id, plus the length it announces: a register read announces 6,
    // which gives 12 bytes in all.
    const int length = kHeader - 1 + following;
    ++requestsReceived_;
    switch (faultNow()) {
    case Fault::Silent:
        return true;
    case Fault::Lost: {
        // Carried out as usual, the answer going nowhere.
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere == -1)
            return true;
        const atomicfile::FileDescriptor sink(nowhere);
        // An answer can leave in two ways, through the context or through the socket passed to
        // answer, so both are diverted. The result is ignored because sending is meant to fail
        // here, and the connection stays open.
        modbus_set_socket(context_.get(), -1);
        answer(nowhere, request.data(), length);
        modbus_set_socket(context_.get(), socket);
        return true;
    }
    case Fault::Drop:
        // The request has been read and counted but is not carried out, so a dropped write leaves
        // the device unchanged.
        return false;
    case Fault::Garbage:
        return sendGarbage(socket, request.data(), length);
    case Fault::Slow: {
        std::chrono::milliseconds delay{};
        {
            // The lock covers only the copy, since pause takes the same mutex and would deadlock
            // if it were still held. A new time set during the wait applies from the next slow
            // answer.
            const std::lock_guard lock(faultMutex_);
            delay = slowAnswer_;
        }
        // False means the server is stopping, so the request is given up without being carried
        // out.
        if (!pause(delay))
            return false;
        break;
    }
    case Fault::None:
        break;
    }
    return answer(socket, request.data(), length);
}

bool SimulatorServer::answer(int socket, const std::uint8_t* request, int length) {
    modbus_t* context = context_.get();
    const int header = modbus_get_header_length(context);
    const int unit = request[header - 1];
    const int function = request[header];
    // Unit 0 is a broadcast: every device carries out a write, none answers.
    const bool broadcast = unit == 0;
    // Returns true for a broadcast without sending anything, so the checks below need not treat
    // broadcasts separately.
    const auto exception = [&](int code) {
        return broadcast ||
               modbus_reply_exception(context, request, static_cast<unsigned>(code)) != -1;
    };
    // 255 is "no unit" on TCP, which a device with its own address also answers.
    if (!broadcast && unit != settings_.unitId && unit != 0xFF)
        return exception(MODBUS_EXCEPTION_GATEWAY_TARGET);
    const bool served = function == MODBUS_FC_READ_HOLDING_REGISTERS ||
                        function == MODBUS_FC_READ_INPUT_REGISTERS ||
                        function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS ||
                        function == MODBUS_FC_WRITE_SINGLE_REGISTER;
    // Answered before the check of served functions, which does not include them, and sent
    // directly because the bytes are put together here and not by libmodbus.
    if (function == MODBUS_FC_READ_EXCEPTION_STATUS || function == MODBUS_FC_REPORT_SLAVE_ID)
        return broadcast || SendAll(socket, ownAnswer(request, length));
    if (!served)
        return exception(MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    // Function, address and a count or value take 5 bytes after the header; carryOut reads them
    // without checking again.
    if (length < header + 5)
        return exception(MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
    const bool write = function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS ||
                       function == MODBUS_FC_WRITE_SINGLE_REGISTER;
    if (broadcast && !write)
        return true;
    // Must come before the reply: the simulator decides whether the request is allowed, and a read
    // puts its values into the mapping that modbus_reply answers from.
    if (const int code = carryOut(request, length); code != 0)
        return exception(code);
    return broadcast || modbus_reply(context, request, length, mapping_.get()) != -1;
}

// Relies on answer having checked that address and count or value are there. The simulator holds
// the device's state; the mapping is filled afresh for the registers of each successful read.
int SimulatorServer::carryOut(const std::uint8_t* request, int length) {
    const int header = modbus_get_header_length(context_.get());
    const int function = request[header];
    const auto address = static_cast<std::uint16_t>(Word(request + header + 1));
    int code = 0;
    switch (function) {
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS: {
        const int count = Word(request + header + 3);
        const bool input = function == MODBUS_FC_READ_INPUT_REGISTERS;
        // Measured values depend on time, so they are brought up to date just before being read.
        // The time is in seconds since this server object was created; holding registers do not
        // need it.
        if (input)
            simulator_.update(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
        std::vector<std::uint16_t> registers;
        code =
            simulator_.read(input ? modbus::RegisterTable::Input : modbus::RegisterTable::Holding,
                            address, count, &registers);
        if (code == 0)
            std::copy(registers.begin(), registers.end(),
                      (input ? mapping_->tab_input_registers : mapping_->tab_registers) + address);
        break;
    }
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
        const int count = Word(request + header + 3);
        // A request that ends before its byte count gets -1, which can never equal twice the
        // register count and is refused below.
        const int bytes = length > header + 5 ? request[header + 5] : -1;
        // The byte count must agree with the register count, and the data must really be there: 2
        // registers need a byte count of 4 and at least 17 bytes in all.
        if (bytes != count * 2 || length < header + 6 + bytes)
            return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        const std::uint8_t* values = request + header + 6;
        std::vector<std::uint16_t> registers;
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i)
            registers.push_back(static_cast<std::uint16_t>(Word(values + 2 * i)));
        code = simulator_.write(address, registers);
        break;
    }
    case MODBUS_FC_WRITE_SINGLE_REGISTER: {
        // This function has the value itself where the others have a count, and it takes the same
        // path as a write of several registers.
        const std::array<std::uint16_t, 1> registers{
            static_cast<std::uint16_t>(Word(request + header + 3))};
        code = simulator_.write(address, registers);
        break;
    }
    default:
        code = MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
        break;
    }
    return code;
}

// Builds the complete frame, header included. Only the part from the function code on differs
// between the cases; the header is put in front at the end, when the length is known.
std::vector<std::uint8_t> SimulatorServer::ownAnswer(const std::uint8_t* request, int length) {
    const int header = modbus_get_header_length(context_.get());
    const auto function = static_cast<std::uint8_t>(request[header]);
    std::vector<std::uint8_t> pdu = {function};
    if (length != header + 1) {
        // Both functions carry no data.
        pdu = {static_cast<std::uint8_t>(function | 0x80), MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE};
    } else if (function == MODBUS_FC_READ_EXCEPTION_STATUS) {
        pdu.push_back(simulator_.exceptionStatus());
    } else {
        // Report server id: the unit id, "running", and the device type as its text.
        const std::string& type = simulator_.description().type;
        // Cut to 64 characters, so that the byte count fits its single byte and the answer stays
        // within a Modbus frame. "GenericDevice" has 13 characters, which makes the count 15 with
        // the two bytes in front.
        const std::string text = type.substr(0, 64);
        pdu.push_back(static_cast<std::uint8_t>(2 + text.size()));
        pdu.push_back(static_cast<std::uint8_t>(settings_.unitId));
        pdu.push_back(0xFF);
        pdu.insert(pdu.end(), text.begin(), text.end());
    }
    // The extra byte is the unit id. Transaction id and unit id are copied from the request so
    // that the client can match the answer.
    const auto following = static_cast<int>(pdu.size() + 1);
    std::vector<std::uint8_t> bytes = {request[0],
                                       request[1],
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(following >> 8),
                                       static_cast<std::uint8_t>(following & 0xFF),
                                       request[header - 1]};
    bytes.insert(bytes.end(), pdu.begin(), pdu.end());
    return bytes;
}

bool SimulatorServer::sendGarbage(int socket, const std::uint8_t* request, int length) {
    const int header = modbus_get_header_length(context_.get());
    const std::uint8_t unit = request[header - 1];
    const std::uint8_t function = length > header ? request[header] : 3;
    // The counter moves on with each call and setFault does not reset it, so the four kinds keep
    // taking turns across changes of fault.
    const int kind = garbageKind_++ % 4;
    std::vector<std::uint8_t> bytes;
    switch (kind) {
    case 0: // an answer to another request
        // The exclusive or with a value other than 0 always changes the transaction id. The rest
        // of the frame is consistent: its length of 5 covers unit id, function, byte count and two
        // data bytes.
        bytes = {static_cast<std::uint8_t>(request[0] ^ 0x5A),
                 request[1],
                 0,
                 0,
                 0,
                 5,
                 unit,
                 function,
                 2,
                 0x12,
                 0x34};
        break;
    case 1: // fewer data than the answer must have
        // The length of 4 matches what is sent, so the frame arrives whole; the flaw is a single
        // data byte, half a register.
        bytes = {request[0], request[1], 0, 0, 0, 4, unit, function, 1, 0x12};
        break;
    case 2: // a length field far beyond any answer, and data to match
        // Announces 65535 bytes, of which 4099 follow the length field, so a client that trusts
        // the length waits for data that does not come.
        bytes = {request[0], request[1], 0, 0, 0xFF, 0xFF, unit, function, 0xFF};
        bytes.resize(bytes.size() + 4096, 0xA5);
        break;
    default: { // noise
        // Seeded from the counter, so the noise differs each time but is the same in every run:
        // the first seed is 4, the next 8. The size lies between 8 and 63 bytes.
        std::mt19937 random(static_cast<std::uint32_t>(garbageKind_));
        bytes.resize(8 + random() % 56);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        break;
    }
    }
    // The connection stays open after garbage that could be sent, which leaves it to the client to
    // recover or reconnect.
    return SendAll(socket, bytes);
}

} // namespace calden::devicesim
