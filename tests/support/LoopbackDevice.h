#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "devicesim/DeviceSimulator.h"
#include "devicesim/GenericDevice.h"
#include "devicesim/SimulatorServer.h"
#include "modbus/ModbusClient.h"

namespace calden::modbus {

// A simulated device served on a free loopback port by a thread of its own, stopped and joined
// when the test ends.
struct LoopbackDevice {
    explicit LoopbackDevice(DeviceDescription description = devicesim::GenericDevice())
        : simulator(std::move(description)), server(simulator, {0, 1}) {
        std::string error;
        if (!server.listen(&error))
            throw std::runtime_error("cannot listen: " + error);
        server.start();
    }

    // Settings for a client of this device: answers are expected at once, so a test that is not
    // about time never waits; no pause between attempts.
    ClientSettings clientSettings() const {
        ClientSettings settings;
        settings.port = server.port();
        settings.responseTimeout = std::chrono::milliseconds(5000);
        settings.retryPause = std::chrono::milliseconds(0);
        return settings;
    }

    devicesim::DeviceSimulator simulator;
    devicesim::SimulatorServer server;
};

} // namespace calden::modbus
