/*
 * Runs the simulator as a separate process and checks it from outside. SimulatorProgram starts it
 * and carries its standard input and output; the first line printed tells the port, which a
 * ModbusClient then connects to. Commands go in by send(), and their reply is read with line()
 * before the device is asked over Modbus, so the change is in force by then.
 */
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include "devicesim/GenericDevice.h"
#include "modbus/DeviceClient.h"

namespace calden::modbus {
namespace {

// The real calden-device-sim on a free port, ended by SIGTERM when the test ends.
class SimulatorProgram {
public:
    explicit SimulatorProgram(const QStringList& arguments) {
        process_.start(QStringLiteral(DEVICE_SIM_EXECUTABLE), arguments);
    }
    // A test that has seen the program end skips this. Otherwise it is killed and waited for, so
    // that no process outlives its test.
    ~SimulatorProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // The next line of its standard output (waits for the pipe, bounded).
    std::string line() {
        // One second without new output gives up; the count bounds output that arrives in pieces
        // without a line end. The result may then be empty.
        for (int wait = 0; wait < 20 && !process_.canReadLine(); ++wait)
            if (!process_.waitForReadyRead(1000))
                break;
        return process_.readLine().trimmed().toStdString();
    }
    void send(const char* command) { process_.write(command); }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

TEST(SimulatorProgramTest, ServesTheGenericDeviceTakesCommandsAndEndsOnSigterm) {
    SimulatorProgram program({QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--tag"), QStringLiteral("FT-7")});
    // Port 0 lets the system pick a free port, so the number is known only from this line, after
    // its last colon.
    const std::string listening = program.line();
    ASSERT_TRUE(listening.starts_with("listening on 127.0.0.1:")) << listening;
    ClientSettings settings;
    settings.port = std::stoi(listening.substr(listening.rfind(':') + 1));
    settings.responseTimeout = std::chrono::milliseconds(5000);
    ModbusClient client(settings);
    DeviceClient device(client);
    const DeviceDescription description = devicesim::GenericDevice();

    std::vector<ParameterValue> identity;
    ASSERT_FALSE(device.readIdentity(description, &identity));
    EXPECT_EQ(identity.back(), (ParameterValue{"Tag", "FT-7"}));

    program.send("set OutOfRange on\n");
    EXPECT_EQ(program.line(), "ok");
    // A refused command is answered and the program goes on serving, as the reading below shows.
    program.send("fault sideways\n");
    EXPECT_EQ(program.line(), "error: unknown fault sideways");
    MeasuredValues measured;
    ASSERT_FALSE(device.readMeasuredValues(description, &measured));
    EXPECT_EQ(measured.conditions, std::vector<std::string>{"OutOfRange"});

    program.process().terminate();
    ASSERT_TRUE(program.process().waitForFinished(10000));
    // An unhandled SIGTERM would count as a crash exit; NormalExit with code 0 means the program
    // ended by itself.
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(SimulatorProgramTest, RefusesAnUnknownOptionWithoutServing) {
    SimulatorProgram program({QStringLiteral("--fault"), QStringLiteral("sideways")});
    ASSERT_TRUE(program.process().waitForFinished(10000));
    EXPECT_EQ(program.process().exitCode(), 2);
    EXPECT_TRUE(program.process().readAllStandardError().contains("unknown mode sideways"));
}

} // namespace
} // namespace calden::modbus
