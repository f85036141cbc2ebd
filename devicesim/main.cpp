// calden-device-sim: serves a device description over Modbus TCP on 127.0.0.1, for trying the
// plug-in frame without a real device. Reads commands on standard input; ends on SIGTERM or
// SIGINT.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

#include "devicesim/DeviceSimulator.h"
#include "devicesim/GenericDevice.h"
#include "devicesim/SimulatorCommands.h"
#include "devicesim/SimulatorServer.h"
#include "platform/AtomicFile.h"

using namespace calden;
using namespace calden::devicesim;

namespace {

// Prefixes the messages on standard error and the usage hint, and names the program in the version
// line.
constexpr const char* kProgram = "calden-device-sim";

// Without a description file the built-in generic device is served and loading cannot fail. A
// failed load is told on one line in the form program: file:line: reason arguments (detail), where
// the line number and the detail are left out when there are none.
bool LoadDescription(const SimulatorOptions& options, modbus::DeviceDescription* description) {
    if (options.descriptionFile.empty()) {
        *description = GenericDevice();
        return true;
    }
    modbus::DescriptionError error;
    if (modbus::LoadDeviceDescription(options.descriptionFile, description, &error))
        return true;
    std::cerr << kProgram << ": " << error.file;
    if (error.line > 0)
        std::cerr << ':' << error.line;
    std::cerr << ": " << error.reasonId;
    for (const std::string& argument : error.arguments)
        std::cerr << ' ' << argument;
    if (!error.detail.empty())
        std::cerr << " (" << error.detail << ')';
    std::cerr << '\n';
    return false;
}

// Answers the commands of standard input until a signal to end comes.
void ServeCommands(int signals, DeviceSimulator& simulator, SimulatorServer& server) {
    constexpr std::size_t kLongestLine = 4096;
    std::string pending;
    bool inputOpen = true;
    for (;;) {
        // Rebuilt for each wait with the signals first, so index 0 is always valid, while index 1
        // exists only as long as input is open. That is why inputOpen is tested before watched[1]
        // below.
        std::vector<pollfd> watched = {{signals, POLLIN, 0}};
        if (inputOpen)
            watched.push_back({STDIN_FILENO, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) == -1) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The signal need not be read: returning lets main() end and its objects be destroyed in
        // order.
        if (watched[0].revents != 0)
            return;
        if (!inputOpen || watched[1].revents == 0)
            continue;
        char buffer[512];
        const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input, like a read error, stops the commands but not the server. Were standard
        // input still watched, poll() would keep reporting it at once and the loop would spin.
        if (length <= 0) {
            inputOpen = false;
            continue;
        }
        // One read may bring part of a line or several lines: "a\nb\nc" runs a and b and keeps c
        // until its newline comes.
        pending.append(buffer, static_cast<std::size_t>(length));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            // The command is a view into pending, so the line may be erased only after it was run.
            // std::endl flushes, so a program reading the answers through a pipe gets each at
            // once.
            std::cout << RunCommand(std::string_view(pending).substr(0, end), simulator, server)
                      << std::endl;
            pending.erase(0, end + 1);
        }
        // What is left here is an unfinished line; dropping it above 4096 bytes keeps input
        // without newlines from growing the buffer without end.
        if (pending.size() > kLongestLine)
            pending.clear();
    }
}

} // namespace

// Exit status 2 stands for bad options or an unknown condition, 1 for a description, signal
// descriptor or port that failed, and 0 for help, version and a normal end.
int main(int argc, char** argv) {
    SimulatorOptions options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::cerr << kProgram << ": " << error << "\nTry '" << kProgram << " --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << kProgram << ' ' << CALDEN_VERSION << '\n';
        return 0;
    }
    modbus::DeviceDescription description;
    if (!LoadDescription(options, &description))
        return 1;

    // The signals to end arrive as readable data, before any thread exists to take them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // signalfd needs the signals blocked, else their default action would end the process; threads
    // started later inherit this mask.
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    const atomicfile::FileDescriptor signals(signalfd(-1, &ending, SFD_CLOEXEC));
    if (!signals) {
        std::perror(kProgram);
        return 1;
    }

    DeviceSimulator simulator(std::move(description), options.tag);
    for (const std::string& condition : options.diagnostics) {
        if (!simulator.setCondition(condition, true)) {
            std::cerr << kProgram << ": the device has no condition " << condition << '\n';
            return 2;
        }
    }
    // Declared after the simulator it is given, so it is destroyed before it.
    SimulatorServer server(simulator, {options.port, options.unitId});
    if (!server.listen(&error)) {
        std::cerr << kProgram << ": cannot listen on 127.0.0.1:" << options.port << ": " << error
                  << '\n';
        return 1;
    }
    // The fault and the delay are set before start(), so that they hold from the first request
    // served.
    server.setFault(options.fault);
    server.setSlowAnswer(std::chrono::milliseconds(options.slowMilliseconds));
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    server.start();
    ServeCommands(signals.get(), simulator, server);
    return 0;
}
