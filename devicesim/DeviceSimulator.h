#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/DeviceDescription.h"

namespace calden::devicesim {

// The register image of a described device, as a real one would keep it: parameters at their
// defaults, identity filled, the measured values of a process that moves smoothly within the
// range the device left the works with (whatever range is set; the loop current follows the
// range set),
// diagnostic bits set on request. Requests are checked as the description says (see read and
// write). Safe to use from several threads.
class DeviceSimulator {
public:
    // `tag` fills a "Tag" identity field read from registers.
    explicit DeviceSimulator(modbus::DeviceDescription description, std::string tag = "SIM-1");

    // A request's outcome: 0, or the exception code the device answers.
    // Reads: registers no value of the table takes are an illegal address (2).
    int read(modbus::RegisterTable table, std::uint16_t address, int count,
             std::vector<std::uint16_t>* registers);
    // Writes of holding registers, all or nothing: registers of no parameter or a part of a
    // value are an illegal address (2); a read-only value, a number outside its range, a raw
    // value none of the choices has are an illegal value (3).
    int write(std::uint16_t address, std::span<const std::uint16_t> registers);

    // Sets the measured values for the time since the device started.
    void update(double seconds);
    // False for a condition the description has no bit for.
    bool setCondition(std::string_view condition, bool on);
    // The next `requests` requests are answered "busy" (6).
    void answerBusy(int requests);
    // "Read exception status": bit i is the i-th diagnostic condition of the description.
    std::uint8_t exceptionStatus() const;

    // What the holding registers hold now (registers of no value read as 0).
    std::vector<std::uint16_t> holding(std::uint16_t address, int count) const;
    const modbus::DeviceDescription& description() const { return description_; }

private:
    static constexpr int kRegisters = 65536;
    using Registers = std::vector<std::uint16_t>;
    // What each register belongs to: -1 nothing, otherwise an index into values_.
    struct Table {
        Registers registers = Registers(kRegisters, 0);
        std::vector<int> owner = std::vector<int>(kRegisters, -1);
    };
    struct Owned {
        modbus::RegisterValue value;
        const modbus::ParameterDescription* parameter = nullptr; // null: identity, measurement
    };

    void own(const modbus::RegisterValue& value, const modbus::ParameterDescription* parameter);
    static bool store(Table& table, const modbus::RegisterValue& value,
                      const std::vector<modbus::Choice>& choices, std::string_view text);
    Table& tableOf(modbus::RegisterTable table);
    int checkWrite(const Registers& changed, std::uint16_t address, int count) const;
    void updateMeasuredValues(double seconds);
    bool inRange(const Registers& image, const modbus::ParameterDescription& parameter) const;
    // The measuring range as set (`held`) or as the device left the works.
    void measuringRange(double* lower, double* upper, bool held) const;
    // A value in the unit the device left the works with, in the unit it holds now (by the
    // units' declared factors; unchanged without them).
    double inHeldUnit(double value) const;
    std::string textOf(const Registers& image, const modbus::ParameterDescription& parameter) const;

    mutable std::mutex mutex_;
    const modbus::DeviceDescription description_;
    std::vector<Owned> values_;
    Table holding_;
    Table input_;
    int busyAnswers_ = 0;
};

} // namespace calden::devicesim
