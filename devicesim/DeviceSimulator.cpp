/*
 * Keeps two register images, holding and input, with an owner index beside each register that says
 * which described value it belongs to. Construction claims and fills registers from the
 * description; after that, read and write consult the owners before they touch data, and update
 * recomputes the measured values from the elapsed seconds and the registers held now. Values pass
 * through text on their way in and out of registers, by modbus::EncodeValue and
 * modbus::DecodeValue. Public methods that touch the images or the busy count take one mutex; the
 * private helpers do not lock.
 */
#include "devicesim/DeviceSimulator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>

#include "device/LoopCurrent.h"
#include "modbus/RegisterCodec.h"

namespace calden::devicesim {

using modbus::RegisterTable;
using modbus::RegisterValue;

namespace {

// Modbus exception codes. None may be 0, since 0 means success and write tests the result of
// checkWrite as a truth value.
constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;
constexpr int kBusy = 6;
// Modbus limits for one request. A write carries fewer registers than a read because its address
// and count share the frame with the data.
constexpr int kMaxWrite = 123;
constexpr int kMaxRead = 125;

const std::vector<modbus::Choice> kNoChoices;

// What a simulated device says of itself where the description leaves it to the registers.
std::string IdentityText(const std::string& id, const modbus::DeviceDescription& description,
                         const std::string& tag) {
    if (id == "Manufacturer")
        return "Calden Simulation";
    if (id == "Model")
        return description.type;
    if (id == "SerialNumber")
        return "1001";
    if (id == "HardwareRevision")
        return "1";
    if (id == "FirmwareRevision")
        return "1";
    if (id == "Tag")
        return tag;
    if (id == "Descriptor")
        return "Simulated device";
    if (id == "LastConfigured")
        return "2026-03-02";
    return "";
}

// The whole text must be a number: "12.5" gives 12.5, while "12.5 bar" and the empty text give
// nothing. from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<double> NumberOf(const std::string& text) {
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

std::string TextOf(double number) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                      std::chars_format::fixed, 6);
    return {buffer.data(), result.ptr};
}

// Whether a value's registers lie inside the table (a description may claim more).
bool Fits(const RegisterValue& value) {
    // A two-register value at 65535 would end at 65537 and does not fit; textOf and inRange ask
    // this before they form a span over the image.
    return value.registerCount() > 0 && value.address + value.registerCount() <= 65536;
}

const modbus::Choice* ChoiceOf(const modbus::ParameterDescription& parameter, std::string_view id) {
    for (const modbus::Choice& choice : parameter.choices)
        if (choice.id == id)
            return &choice;
    return nullptr;
}

// A value in unit `from` in unit `to`, by their declared factors.
double Convert(double value, const modbus::Choice& from, const modbus::Choice& to) {
    // Goes through a common base unit: factor and offset of `from` lead to it, those of `to` lead
    // back. With factor 1000 and offset 0 to factor 10 and offset 20, 5 becomes 5000, then 4980,
    // then 498. A missing factor counts as 1, so callers that need real factors check for them
    // first.
    return (value * from.factor.value_or(1) + from.offset - to.offset) / to.factor.value_or(1);
}

// A parameter with choices decodes to the id of a choice, not to a number, so limits and ranges do
// not apply to it.
bool IsNumber(const modbus::ParameterDescription& parameter) {
    return parameter.choices.empty() && parameter.value.type != modbus::DataType::String;
}

} // namespace

DeviceSimulator::DeviceSimulator(modbus::DeviceDescription description, std::string tag)
    : description_(std::move(description)) {
    for (const modbus::ParameterDescription& parameter : description_.parameters) {
        // The pointer aims into the member description_, not into the constructor's argument, and
        // stays valid because that member is const and lives as long as values_.
        own(parameter.value, &parameter);
        // The result is not checked: a default that cannot be encoded leaves the registers at 0,
        // yet they are claimed and can be read.
        store(tableOf(parameter.value.table), parameter.value, parameter.choices,
              parameter.defaultValue);
    }
    // Identity registers a parameter shares (a tag) keep the parameter's rules but show the
    // identity's text.
    for (const modbus::IdentityField& field : description_.identity) {
        if (field.fixed)
            continue;
        own(field.value, nullptr);
        const std::string text = IdentityText(field.id, description_, tag);
        // A field whose type cannot take the text, such as a name in a numeric register, gets "1"
        // instead.
        if (!store(tableOf(field.value.table), field.value, kNoChoices, text))
            store(tableOf(field.value.table), field.value, kNoChoices, "1");
    }
    // Measured values and diagnostic words are claimed so that read accepts them; without a
    // parameter they cannot be written.
    for (const modbus::MeasuredValueDescription& measured : description_.measuredValues)
        own(measured.value, nullptr);
    for (const modbus::DiagnosticBit& bit : description_.diagnostics)
        own({RegisterTable::Input, bit.address}, nullptr);
    // Fills the measured values for time 0, so a read before the first update already finds them.
    updateMeasuredValues(0);
}

DeviceSimulator::Table& DeviceSimulator::tableOf(RegisterTable table) {
    return table == RegisterTable::Holding ? holding_ : input_;
}

void DeviceSimulator::own(const RegisterValue& value,
                          const modbus::ParameterDescription* parameter) {
    const int index = static_cast<int>(values_.size());
    values_.push_back({value, parameter});
    Table& table = tableOf(value.table);
    for (int i = 0; i < value.registerCount() && value.address + i < kRegisters; ++i) {
        int& owner = table.owner[std::size_t{value.address} + static_cast<std::size_t>(i)];
        // A parameter takes a register from whoever had it, anything else takes only a free one.
        // If a parameter is entry 3 and a Tag field on the same register is entry 9, the owner
        // stays 3 and writes keep being checked by the parameter's rules.
        if (owner == -1 || parameter)
            owner = index;
    }
}

bool DeviceSimulator::store(Table& table, const RegisterValue& value,
                            const std::vector<modbus::Choice>& choices, std::string_view text) {
    // Encoding and the bounds check come before the copy, so a false result leaves the table as it
    // was. Owners and limits are not looked at here.
    const auto registers = modbus::EncodeValue(value, choices, text, nullptr);
    if (!registers || value.address + registers->size() > kRegisters)
        return false;
    std::copy(registers->begin(), registers->end(), table.registers.begin() + value.address);
    return true;
}

int DeviceSimulator::read(RegisterTable table, std::uint16_t address, int count,
                          std::vector<std::uint16_t>* registers) {
    const std::lock_guard lock(mutex_);
    // Counted down before the request is checked, so a malformed request uses up a busy answer
    // too.
    if (busyAnswers_ > 0) {
        --busyAnswers_;
        return kBusy;
    }
    if (count < 1 || count > kMaxRead)
        return kIllegalValue;
    if (address + count > kRegisters)
        return kIllegalAddress;
    const Table& image = tableOf(table);
    const auto first = image.owner.begin() + address;
    // One unclaimed register refuses the whole read, and `registers` is then left untouched.
    // Unlike a write, a read may begin or end inside a value.
    if (std::find(first, first + count, -1) != first + count)
        return kIllegalAddress;
    registers->assign(image.registers.begin() + address, image.registers.begin() + address + count);
    return 0;
}

int DeviceSimulator::write(std::uint16_t address, std::span<const std::uint16_t> registers) {
    const std::lock_guard lock(mutex_);
    if (busyAnswers_ > 0) {
        --busyAnswers_;
        return kBusy;
    }
    const int count = static_cast<int>(registers.size());
    if (count < 1 || count > kMaxWrite)
        return kIllegalValue;
    if (address + count > kRegisters)
        return kIllegalAddress;
    // The check runs on a copy that already holds the request, so a unit and a limit written
    // together are judged by the new unit. The copy replaces the image only once every value has
    // passed.
    Registers changed = holding_.registers;
    std::copy(registers.begin(), registers.end(), changed.begin() + address);
    if (const int exception = checkWrite(changed, address, count))
        return exception;
    holding_.registers = std::move(changed);
    return 0;
}

int DeviceSimulator::checkWrite(const Registers& changed, std::uint16_t address, int count) const {
    const auto first = holding_.owner.begin() + address;
    if (std::find(first, first + count, -1) != first + count)
        return kIllegalAddress;
    // Only whole values: the first register starts one, the last ends one.
    const RegisterValue& firstValue = values_[static_cast<std::size_t>(*first)].value;
    // For a two-register value at 100, a write of 100 and 101 passes; 101 alone does not start a
    // value, and 100 alone ends at 101 where the value ends at 102.
    const RegisterValue& lastValue = values_[static_cast<std::size_t>(*(first + count - 1))].value;
    if (firstValue.address != address ||
        lastValue.address + lastValue.registerCount() != address + count)
        return kIllegalAddress;
    // The set drops repeats, so a value over several registers is checked once.
    const std::set<int> owners(first, first + count);
    for (const int owner : owners) {
        const modbus::ParameterDescription* parameter =
            values_[static_cast<std::size_t>(owner)].parameter;
        // A register claimed by an identity field or a measurement has an owner but no parameter
        // and answers illegal value; an unclaimed one has already answered illegal address.
        if (!parameter || parameter->readOnly || !inRange(changed, *parameter))
            return kIllegalValue;
    }
    return 0;
}

// Takes the image as an argument so that it can decode a pending write as well as the registers
// held. An undecodable value gives the empty text, which NumberOf turns into no number.
std::string DeviceSimulator::textOf(const Registers& image,
                                    const modbus::ParameterDescription& parameter) const {
    const RegisterValue& value = parameter.value;
    if (!Fits(value))
        return "";
    const std::span<const std::uint16_t> registers(image.data() + value.address,
                                                   static_cast<std::size_t>(value.registerCount()));
    return modbus::DecodeValue(value, parameter.choices, registers, nullptr).value_or("");
}

bool DeviceSimulator::inRange(const Registers& image,
                              const modbus::ParameterDescription& parameter) const {
    const RegisterValue& value = parameter.value;
    if (!Fits(value))
        return false;
    const std::span<const std::uint16_t> registers(image.data() + value.address,
                                                   static_cast<std::size_t>(value.registerCount()));
    const auto text = modbus::DecodeValue(value, parameter.choices, registers, nullptr);
    if (!text)
        return false; // a raw value no choice has, a float that is no number
    // Choices and strings need only decode. A minimum not below the maximum means that no limits
    // are declared.
    if (!IsNumber(parameter) || parameter.minimum >= parameter.maximum)
        return true;
    double minimum = parameter.minimum;
    double maximum = parameter.maximum;
    // Limits are given in the unit parameter's first choice: they convert by the units'
    // factors, and hold only in that unit where the description declares none.
    if (!parameter.unitParameter.empty()) {
        const modbus::ParameterDescription* unit =
            description_.findParameter(parameter.unitParameter);
        if (unit && !unit->choices.empty()) {
            const modbus::Choice& first = unit->choices.front();
            // The unit is read from `image`, which during a write is the state as it would be
            // afterwards.
            const modbus::Choice* held = ChoiceOf(*unit, textOf(image, *unit));
            if (held == nullptr || held->id != first.id) {
                if (held == nullptr || !held->factor || !first.factor)
                    return true;
                // Limits 0 to 1 in a unit of factor 1000 become 0 to 1000 in one of factor 1. The
                // slack is then 0.01 at both ends, taken from the larger limit so that the end at
                // 0 gets it too.
                minimum = Convert(minimum, first, *held);
                maximum = Convert(maximum, first, *held);
                // A limit converted is told rounded to six digits: that much is taken.
                const double slack = 1e-5 * std::max(std::fabs(minimum), std::fabs(maximum));
                minimum -= slack;
                maximum += slack;
            }
        }
    }
    const auto number = NumberOf(*text);
    // Both limits are included. NaN fails both comparisons and is refused.
    return number && *number >= minimum && *number <= maximum;
}

void DeviceSimulator::measuringRange(double* lower, double* upper, bool held) const {
    std::vector<double> ends;
    const auto take = [&](const modbus::ParameterDescription& parameter) {
        if (const auto number =
                NumberOf(held ? textOf(holding_.registers, parameter) : parameter.defaultValue))
            ends.push_back(*number);
    };
    const modbus::ParameterDescription* named[] = {
        description_.findParameter(description_.rangeLower),
        description_.findParameter(description_.rangeUpper)};
    // The two parameters named by the description are used only as a pair; if either is missing or
    // not numeric, all numeric parameters of the Range group supply the ends.
    if (named[0] != nullptr && named[1] != nullptr && IsNumber(*named[0]) && IsNumber(*named[1])) {
        take(*named[0]);
        take(*named[1]);
    } else {
        for (const modbus::ParameterDescription& parameter : description_.parameters)
            if (parameter.group == modbus::ParameterGroup::Range && IsNumber(parameter))
                take(parameter);
    }
    // Fewer than two readable ends give 0 to 100. Otherwise the smallest and largest are taken, so
    // a range set as 100 to 20 comes out as 20 to 100.
    if (ends.size() < 2) {
        *lower = 0;
        *upper = 100;
        return;
    }
    *lower = *std::min_element(ends.begin(), ends.end());
    *upper = *std::max_element(ends.begin(), ends.end());
}

double DeviceSimulator::inHeldUnit(double value) const {
    const modbus::MeasuredValueDescription* primary =
        description_.findMeasuredValue(description_.measuredVariable);
    const modbus::ParameterDescription* unit =
        primary == nullptr ? nullptr : description_.findParameter(primary->unitParameter);
    if (unit == nullptr)
        return value;
    const modbus::Choice* first = ChoiceOf(*unit, unit->defaultValue);
    const modbus::Choice* held = ChoiceOf(*unit, textOf(holding_.registers, *unit));
    // Without both choices and both factors the number is passed on unchanged, as no conversion is
    // known.
    if (first == nullptr || held == nullptr || !first->factor || !held->factor)
        return value;
    return Convert(value, *first, *held);
}

void DeviceSimulator::update(double seconds) {
    // std::mutex is not recursive: code that runs under this lock must call updateMeasuredValues
    // and not update.
    const std::lock_guard lock(mutex_);
    updateMeasuredValues(seconds);
}

void DeviceSimulator::updateMeasuredValues(double seconds) {
    // The process does not care how the device is set up: it swings within the range the
    // device left the works with, in the unit it holds now.
    double lower = 0;
    double upper = 0;
    measuringRange(&lower, &upper, false);
    lower = inHeldUnit(lower);
    upper = inHeldUnit(upper);
    // The held range is read from the registers and needs no conversion, unlike the default range
    // above.
    double heldLower = 0;
    double heldUpper = 0;
    measuringRange(&heldLower, &heldUpper, true);
    constexpr double kPeriodSeconds = 60;
    double phase = 0;
    // The share of the range the primary value stands at: the loop current (a value in mA)
    // follows it, 4 to 20 mA over the range, as a transmitter's output does.
    double primaryValue = (lower + upper) / 2;
    for (const modbus::MeasuredValueDescription& measured : description_.measuredValues) {
        const double wave = std::sin(2 * std::numbers::pi * seconds / kPeriodSeconds + phase);
        // The share runs from 0.1 to 0.9, so a range of 0 to 100 swings between 10 and 90. The
        // first value stands at 50 at time 0 and at 90 after 15 seconds.
        const double share = 0.5 + 0.4 * wave;
        if (measured.id == description_.measuredVariable)
            primaryValue = lower + (upper - lower) * share;
        // Each value runs one radian ahead of the one before, so they do not move in step. Values
        // in mA wait for the second loop, because the primary value may come later in the list.
        phase += 1;
        if (measured.unit == "mA")
            continue;
        store(tableOf(measured.value.table), measured.value, kNoChoices,
              TextOf(lower + (upper - lower) * share));
    }
    // The loop current follows the range set.
    const double current = LoopCurrent(primaryValue, heldLower, heldUpper);
    for (const modbus::MeasuredValueDescription& measured : description_.measuredValues) {
        if (measured.unit == "mA")
            store(tableOf(measured.value.table), measured.value, kNoChoices, TextOf(current));
    }
}

std::uint8_t DeviceSimulator::exceptionStatus() const {
    const std::lock_guard lock(mutex_);
    unsigned status = 0;
    for (std::size_t i = 0; i < description_.diagnostics.size() && i < 8; ++i) {
        const modbus::DiagnosticBit& bit = description_.diagnostics[i];
        // The status bit follows the place in the description, not the bit in the register: the
        // third diagnostic, kept in bit 9 of its word, sets status bit 2. Diagnostics after the
        // eighth have no place in the byte.
        if (bit.bit >= 0 && bit.bit < 16 && ((input_.registers[bit.address] >> bit.bit) & 1u) != 0)
            status |= 1u << i;
    }
    return static_cast<std::uint8_t>(status);
}

bool DeviceSimulator::setCondition(std::string_view condition, bool on) {
    const std::lock_guard lock(mutex_);
    bool known = false;
    for (const modbus::DiagnosticBit& bit : description_.diagnostics) {
        // The loop goes on after a match, so a condition described by several bits has all of them
        // switched.
        if (bit.condition != condition || bit.bit < 0 || bit.bit > 15)
            continue;
        std::uint16_t& word = input_.registers[bit.address];
        const auto mask = static_cast<std::uint16_t>(1u << bit.bit);
        word = static_cast<std::uint16_t>(on ? word | mask : word & ~mask);
        known = true;
    }
    return known;
}

void DeviceSimulator::answerBusy(int requests) {
    const std::lock_guard lock(mutex_);
    // Replaces the count still left instead of adding to it; 0 or a negative number ends the busy
    // answers.
    busyAnswers_ = std::max(0, requests);
}

std::vector<std::uint16_t> DeviceSimulator::holding(std::uint16_t address, int count) const {
    const std::lock_guard lock(mutex_);
    // Cut off at the table's end: 10 registers from 65530 give 6, and a negative count gives none.
    // Neither busy answers nor owners apply here.
    const int end = std::min(kRegisters, address + std::max(0, count));
    return {holding_.registers.begin() + address, holding_.registers.begin() + end};
}

} // namespace calden::devicesim
