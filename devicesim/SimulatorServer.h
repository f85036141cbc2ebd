#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicesim/DeviceSimulator.h"
#include "platform/AtomicFile.h"

struct _modbus;
struct _modbus_mapping_t;

namespace calden::devicesim {

// How the server misbehaves, for trying a client's fault handling.
enum class Fault {
    None,
    Slow,    // answers after the slow time
    Silent,  // reads the request and never answers
    Lost,    // carries the request out, but its answer is lost
    Drop,    // closes the connection on the request
    Garbage, // answers bytes that do not parse (wrong transaction id, wrong length, an oversized
             // length field, random bytes, in turn)
};

struct ServerSettings {
    int port = 1502; // 0: a free one, see port()
    // Requests to another unit (but 255) are answered with exception 11; unit 0 is a
    // broadcast: writes are carried out, nothing is answered.
    int unitId = 1;
};

// A Modbus TCP server of a simulated device on 127.0.0.1, serving any number of clients at once
// (one request at a time). It reads each request whole by its header's length, so that a function
// it does not serve (exception 1) leaves the connection in step. Runs on a thread of its own
// (start) or in the calling thread (run) until stopped; the destructor stops it and waits for its
// thread.
class SimulatorServer {
public:
    SimulatorServer(DeviceSimulator& simulator, ServerSettings settings);
    ~SimulatorServer();
    SimulatorServer(const SimulatorServer&) = delete;
    SimulatorServer& operator=(const SimulatorServer&) = delete;

    // Opens the listening socket; false with the system's words in `error`.
    bool listen(std::string* error);
    // The port listened on (known after listen).
    int port() const { return port_; }
    void start();
    void run();
    void stop();

    // The fault takes effect after `afterRequests` more requests were answered normally, for
    // `forRequests` requests (all that follow when negative).
    void setFault(Fault fault, int afterRequests = 0, int forRequests = -1);
    void setSlowAnswer(std::chrono::milliseconds delay);
    // Requests received since start, faulty answers included.
    int requestsReceived() const { return requestsReceived_; }

private:
    struct ContextDeleter {
        void operator()(_modbus* context) const;
    };
    struct MappingDeleter {
        void operator()(_modbus_mapping_t* mapping) const;
    };
    // False when the connection is to be closed.
    bool serve(int socket);
    bool answer(int socket, const std::uint8_t* request, int length);
    // Carries out a read or write of registers (into the mapping, for the answer): 0 or the
    // exception code.
    int carryOut(const std::uint8_t* request, int length);
    // The answers libmodbus does not give as the protocol says: "read exception status" (7) and
    // "report server id" (17).
    std::vector<std::uint8_t> ownAnswer(const std::uint8_t* request, int length);
    bool sendGarbage(int socket, const std::uint8_t* request, int length);
    Fault faultNow();
    // Waits `delay` or until stopped; false when stopped.
    bool pause(std::chrono::milliseconds delay);

    DeviceSimulator& simulator_;
    const ServerSettings settings_;
    std::unique_ptr<_modbus, ContextDeleter> context_;
    std::unique_ptr<_modbus_mapping_t, MappingDeleter> mapping_;
    atomicfile::FileDescriptor listener_;
    atomicfile::FileDescriptor wakeRead_; // a byte here ends the wait for sockets
    atomicfile::FileDescriptor wakeWrite_;
    int port_ = 0;
    std::vector<atomicfile::FileDescriptor> clients_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requestsReceived_{0};
    std::mutex faultMutex_;
    std::condition_variable stopped_;
    Fault fault_ = Fault::None;
    int faultAfter_ = 0;
    int faultFor_ = -1;
    std::chrono::milliseconds slowAnswer_{500};
    int garbageKind_ = 0;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

} // namespace calden::devicesim
