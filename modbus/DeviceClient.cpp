/*
 * Reads and writes the values of a device over Modbus in planned blocks of registers. Each value
 * becomes a register span, and a block refers back to its values by their index in the span list,
 * so spans, ids and values must be kept in the same order. Reads collect into locals and hand the
 * result out only when everything succeeded. Writes are encoded completely first, then sent block
 * by block, read back and compared; the first failure ends them and reports which parameters hold
 * the new value, which do not and which are unknown. An empty optional means success throughout.
 */
#include "modbus/DeviceClient.h"

#include <algorithm>
#include <span>
#include <utility>

#include "modbus/RegisterBlocks.h"

namespace calden::modbus {

namespace {

// A value to read: what it is called and how it lies in the registers.
struct Readable {
    std::string id;
    RegisterValue value;
    // Not owned: points into the description, which must outlive the read. Null for values that
    // have no choices, such as identity fields.
    const std::vector<Choice>* choices = nullptr;
};

RegisterSpan SpanOf(const RegisterValue& value) {
    // A negative count becomes 0, since the count is later cast to an unsigned length.
    return {value.table, value.address, std::max(0, value.registerCount())};
}

// `ids` must be the list built alongside the spans the block was planned from.
std::vector<std::string> IdsOf(const RegisterBlock& block, const std::vector<std::string>& ids) {
    std::vector<std::string> named;
    for (const std::size_t index : block.values)
        named.push_back(ids[index]);
    return named;
}

// Names all values of the transfer, since a failed request does not tell which of them it failed
// for.
DeviceFailure TransferFailure(ModbusFailure failure, std::vector<std::string> values) {
    DeviceFailure result;
    result.kind = DeviceFailure::Kind::Transfer;
    result.transfer = std::move(failure);
    result.values = std::move(values);
    return result;
}

// Names one value only: its registers arrived, but they could not be decoded.
DeviceFailure UnreadableFailure(CodecError error, std::string id) {
    DeviceFailure failure;
    failure.kind = DeviceFailure::Kind::Unreadable;
    failure.codec = std::move(error);
    failure.values = {std::move(id)};
    return failure;
}

// Reads the registers of `spans` in planned blocks and hands each value's registers to
// `take(index, registers)`, which may refuse them with a failure.
template <typename Take>
std::optional<DeviceFailure> ReadBlocks(ModbusClient& client,
                                        const std::vector<RegisterSpan>& spans,
                                        const std::vector<std::string>& ids, const Take& take) {
    // One buffer serves all blocks, so the registers handed to `take` are valid only during that
    // call and have to be decoded or copied there.
    std::vector<std::uint16_t> registers;
    for (const RegisterBlock& block : PlanReads(spans)) {
        if (auto failure =
                client.readRegisters(block.table, block.address, block.count, &registers))
            return TransferFailure(std::move(*failure), IdsOf(block, ids));
        for (const std::size_t index : block.values) {
            const RegisterSpan& span = spans[index];
            // The value's place within the block: for a block at address 100, a value at 104 with
            // two registers gets elements 4 and 5.
            const std::span<const std::uint16_t> own(registers.data() +
                                                         (span.address - block.address),
                                                     static_cast<std::size_t>(span.count));
            if (auto failure = take(index, own))
                return failure;
        }
    }
    return std::nullopt;
}

std::optional<DeviceFailure> ReadValues(ModbusClient& client, const std::vector<Readable>& values,
                                        std::vector<ParameterValue>* texts) {
    std::vector<RegisterSpan> spans;
    std::vector<std::string> ids;
    for (const Readable& value : values) {
        spans.push_back(SpanOf(value.value));
        ids.push_back(value.id);
    }
    // A named empty list lets the conditional below yield a reference on both sides, so the
    // choices are not copied for each value.
    static const std::vector<Choice> kNoChoices;
    // Sized beforehand because values arrive in the order of the blocks, which need not be that of
    // `values`; each is put at its own index.
    std::vector<ParameterValue> decoded(values.size());
    const auto decode =
        [&](std::size_t index,
            std::span<const std::uint16_t> registers) -> std::optional<DeviceFailure> {
        const Readable& value = values[index];
        CodecError error;
        auto text = DecodeValue(value.value, value.choices ? *value.choices : kNoChoices, registers,
                                &error);
        if (!text)
            return UnreadableFailure(std::move(error), value.id);
        decoded[index] = {value.id, std::move(*text)};
        return std::nullopt;
    };
    // On a failure `texts` stays untouched, so the caller never gets half a set.
    if (auto failure = ReadBlocks(client, spans, ids, decode))
        return failure;
    *texts = std::move(decoded);
    return std::nullopt;
}

// A writable parameter of the set with its registers.
struct Writable {
    // Points into the description, which must outlive the write.
    const ParameterDescription* parameter;
    Registers registers;
};

// The writable parameters of the set, encoded; a value without registers' form fails them all.
std::optional<DeviceFailure> EncodeWritables(const DeviceDescription& description,
                                             const std::vector<ParameterValue>& set,
                                             std::vector<Writable>* writables) {
    for (const ParameterValue& entry : set) {
        const ParameterDescription* parameter = description.findParameter(entry.id);
        // Entries of the set that the description does not know, or that are read-only, are passed
        // over without a failure.
        if (!parameter || parameter->readOnly)
            continue;
        CodecError error;
        auto registers = EncodeValue(parameter->value, parameter->choices, entry.text, &error);
        // Encoding is finished before the first register is sent, so a value that cannot be
        // encoded stops the write while the device is still unchanged.
        if (!registers) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::Unwritable;
            failure.codec = std::move(error);
            failure.values = {entry.id};
            return failure;
        }
        writables->push_back({parameter, std::move(*registers)});
    }
    return std::nullopt;
}

// Lays the values' registers out as one request: in a block at 200 with three registers, a value
// at 201 with two fills elements 1 and 2. A register no value covers would be sent as 0, so this
// relies on blocks without gaps.
Registers BlockRegisters(const RegisterBlock& block, const std::vector<Writable>& writables) {
    Registers registers(static_cast<std::size_t>(block.count), 0);
    for (const std::size_t index : block.values) {
        const Writable& writable = writables[index];
        std::copy(writable.registers.begin(), writable.registers.end(),
                  registers.begin() + (writable.parameter->value.address - block.address));
    }
    return registers;
}

// The parameters of a block whose registers read back differ from those written.
std::vector<std::string> NotKept(const RegisterBlock& block, const std::vector<Writable>& writables,
                                 const Registers& readBack) {
    std::vector<std::string> ids;
    for (const std::size_t index : block.values) {
        const Writable& writable = writables[index];
        const auto offset = writable.parameter->value.address - block.address;
        // Compares raw registers, not decoded text, so rounding in the encoding cannot look like a
        // value the device changed.
        if (!std::equal(writable.registers.begin(), writable.registers.end(),
                        readBack.begin() + offset))
            ids.push_back(writable.parameter->id);
    }
    return ids;
}

// Whether a failed write certainly changed nothing: the device said no. An acknowledgement (5)
// only says that the device is still at work on the request.
bool IsRefusal(const ModbusFailure& failure) {
    // Failures of other kinds, such as a lost answer, leave open whether the device carried out
    // the write.
    return failure.kind == ModbusFailure::Kind::Exception && failure.exceptionCode != 5;
}

// In Modbus, 2 is an illegal data address and 3 an illegal data value, which can be due to a
// single value in the block. Other exceptions would not be narrowed down by trying values alone.
// The code means something only for an exception, so callers ask IsRefusal first.
bool NamesAValue(const ModbusFailure& failure) {
    return failure.exceptionCode == 2 || failure.exceptionCode == 3;
}

// The write of a set, block by block: what holds the new values so far, and how a failed block
// ends.
class ParameterWrite {
public:
    ParameterWrite(ModbusClient& client, const std::vector<Writable>& writables,
                   const std::vector<std::string>& ids)
        : client_(client), writables_(writables), ids_(ids) {}

    // Returns nothing only if the block was written and read back the same. Otherwise the failure
    // tells of this block and the earlier ones; writeParameters adds those never sent.
    std::optional<DeviceFailure> block(const RegisterBlock& block) {
        const std::vector<std::string> blockIds = IdsOf(block, ids_);
        auto failure = client_.writeRegisters(block.address, BlockRegisters(block, writables_));
        if (failure && IsRefusal(*failure)) {
            // With a single value there is nothing to narrow down: the refusal already names it.
            if (block.values.size() > 1 && NamesAValue(*failure))
                return valueByValue(block, std::move(*failure));
            // A refused request changed nothing, so the whole block counts as not written.
            return failed(TransferFailure(std::move(*failure), blockIds), {}, blockIds);
        }
        // What is left here may or may not have been carried out, so the device is asked what it
        // holds now. The outcome stays marked as unknown even if that read succeeds.
        if (failure) {
            DeviceFailure unsure = TransferFailure(std::move(*failure), blockIds);
            unsure.outcomeUnknown = true;
            return readBack(block, std::move(unsure));
        }
        Registers readBack;
        if (auto notSeen = client_.readRegisters(RegisterTable::Holding, block.address, block.count,
                                                 &readBack)) {
            // The answer to the write said that the device took it; whether it kept it is not
            // known.
            DeviceFailure unseen = TransferFailure(std::move(*notSeen), blockIds);
            unseen.outcomeUnknown = true;
            // The values are listed as written on the strength of the device's answer, with the
            // unknown outcome beside them.
            return failed(std::move(unseen), blockIds, {});
        }
        const std::vector<std::string> notKept = NotKept(block, writables_, readBack);
        if (notKept.empty()) {
            // Grows only here, after the comparison, so it holds confirmed blocks alone.
            written_.insert(written_.end(), blockIds.begin(), blockIds.end());
            return std::nullopt;
        }
        DeviceFailure failed;
        failed.kind = DeviceFailure::Kind::NotKept;
        failed.values = notKept;
        // `values` names just the parameters that differ; split also lists the others of the block
        // as written.
        return split(block, readBack, std::move(failed));
    }

private:
    // The block refused as a whole: each value alone finds the one the device refuses.
    std::optional<DeviceFailure> valueByValue(const RegisterBlock& block, ModbusFailure refusal) {
        // Stops at the first value that fails. Those before it are already changed in the device
        // and those after it are not sent, so the whole block is read back to sort them. Even if
        // each is taken, a failure is returned, and the write ends with this block.
        for (const std::size_t index : block.values) {
            const Writable& writable = writables_[index];
            auto failure =
                client_.writeRegisters(writable.parameter->value.address, writable.registers);
            if (!failure)
                continue;
            DeviceFailure named = TransferFailure(std::move(*failure), {writable.parameter->id});
            // Looks at named.transfer because `failure` has been moved from by now.
            named.outcomeUnknown = !IsRefusal(named.transfer);
            return readBack(block, std::move(named));
        }
        // Each alone was taken: the device refused only their combination, and now holds them.
        return readBack(block, TransferFailure(std::move(refusal), IdsOf(block, ids_)));
    }

    // Tells per value of `block` what the device holds now.
    DeviceFailure readBack(const RegisterBlock& block, DeviceFailure failure) {
        Registers registers;
        // If this read fails too, nothing can be said about any value of the block: all become
        // unknown, and only earlier blocks count as written. The failure of the write is the one
        // reported, not that of the read.
        if (client_.readRegisters(RegisterTable::Holding, block.address, block.count, &registers)) {
            failure.written = written_;
            failure.unknown = IdsOf(block, ids_);
            return failure;
        }
        return split(block, registers, std::move(failure));
    }

    // Sorts by what the registers hold, not by what was sent: a value that had the new registers
    // all along counts as written.
    DeviceFailure split(const RegisterBlock& block, const Registers& registers,
                        DeviceFailure failure) {
        const std::vector<std::string> notHeld = NotKept(block, writables_, registers);
        std::vector<std::string> held;
        for (const std::string& id : IdsOf(block, ids_))
            if (std::find(notHeld.begin(), notHeld.end(), id) == notHeld.end())
                held.push_back(id);
        return failed(std::move(failure), held, notHeld);
    }

    // Puts the confirmed blocks first, then the values held in this one. `notWritten` is replaced,
    // so later blocks can be added only after this.
    DeviceFailure failed(DeviceFailure failure, const std::vector<std::string>& held,
                         const std::vector<std::string>& notHeld) {
        failure.written = written_;
        failure.written.insert(failure.written.end(), held.begin(), held.end());
        failure.notWritten = notHeld;
        return failure;
    }

    // These three are references to locals and members of the caller, so the object must not
    // outlive the call that makes it. `writables_` and `ids_` share their indexes.
    ModbusClient& client_;
    const std::vector<Writable>& writables_;
    const std::vector<std::string>& ids_;
    std::vector<std::string> written_; // blocks written and read back the same
};

} // namespace

std::optional<DeviceFailure> DeviceClient::readParameters(const DeviceDescription& description,
                                                          std::vector<ParameterValue>* set) {
    std::vector<Readable> values;
    for (const ParameterDescription& parameter : description.parameters)
        values.push_back({parameter.id, parameter.value, &parameter.choices});
    return ReadValues(client_, values, set);
}

std::optional<DeviceFailure> DeviceClient::writeParameters(const DeviceDescription& description,
                                                           const std::vector<ParameterValue>& set) {
    std::vector<Writable> writables;
    // Must come before any transfer, so that a bad value is found while nothing has been sent.
    if (auto failure = EncodeWritables(description, set, &writables))
        return failure;
    std::vector<RegisterSpan> spans;
    std::vector<std::string> ids;
    for (const Writable& writable : writables) {
        // The same loop fills spans and ids, which gives a block's indexes the same meaning in
        // spans, ids and writables.
        spans.push_back(SpanOf(writable.parameter->value));
        ids.push_back(writable.parameter->id);
    }
    const std::vector<RegisterBlock> blocks = PlanWrites(spans);
    ParameterWrite write(client_, writables, ids);
    // Blocks after a failed one are not tried: if the second of three fails, the ids of the third
    // are added as not written.
    for (std::size_t next = 0; next < blocks.size(); ++next) {
        if (auto failure = write.block(blocks[next])) {
            // What was never sent keeps what it held.
            for (std::size_t rest = next + 1; rest < blocks.size(); ++rest)
                for (const std::string& id : IdsOf(blocks[rest], ids))
                    failure->notWritten.push_back(id);
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<DeviceFailure> DeviceClient::readIdentity(const DeviceDescription& description,
                                                        std::vector<ParameterValue>* identity) {
    std::vector<Readable> values;
    // Fixed fields have no registers, so only the others are asked of the device.
    for (const IdentityField& field : description.identity)
        if (!field.fixed)
            values.push_back({field.id, field.value, nullptr});
    std::vector<ParameterValue> read;
    if (auto failure = ReadValues(client_, values, &read))
        return failure;
    std::vector<ParameterValue> fields;
    // `read` has one entry per field that is not fixed, in the description's order. For a register
    // field, a fixed one and another register field it holds two entries, and `next` moves on only
    // at the first and third. Both loops must use the same condition, or `next` would run out of
    // step.
    auto next = read.begin();
    for (const IdentityField& field : description.identity)
        fields.push_back(field.fixed ? ParameterValue{field.id, *field.fixed} : *next++);
    *identity = std::move(fields);
    return std::nullopt;
}

// Reads measured values and diagnostic bits in one plan, so that registers lying close together
// can share a request.
std::optional<DeviceFailure> DeviceClient::readMeasuredValues(const DeviceDescription& description,
                                                              MeasuredValues* measured) {
    const auto& values = description.measuredValues;
    std::vector<RegisterSpan> spans;
    std::vector<std::string> ids;
    for (const MeasuredValueDescription& value : values) {
        spans.push_back(SpanOf(value.value));
        ids.push_back(value.id);
    }
    // Bits follow the measured values in the span list: with 3 values, index 3 is the first bit.
    // `take` tells them apart by that.
    for (const DiagnosticBit& bit : description.diagnostics) {
        spans.push_back({RegisterTable::Input, bit.address, 1});
        ids.push_back(bit.condition);
    }
    MeasuredValues result;
    result.values.resize(values.size());
    std::vector<bool> on(description.diagnostics.size(), false);
    const auto take =
        [&](std::size_t index,
            std::span<const std::uint16_t> registers) -> std::optional<DeviceFailure> {
        if (index >= values.size()) {
            const DiagnosticBit& bit = description.diagnostics[index - values.size()];
            // Register 0x0014 has bits 2 and 4 set: shifted by 2 it is 5, whose lowest bit is 1,
            // so bit 2 is on; shifted by 3 it is 2, so bit 3 is off. The range is tested first
            // because a shift by a negative number is undefined; a bit outside 0 to 15 counts as
            // off.
            on[index - values.size()] =
                bit.bit >= 0 && bit.bit < 16 && ((registers[0] >> bit.bit) & 1u) != 0;
            return std::nullopt;
        }
        CodecError error;
        // Measured values have no choices, hence the empty list.
        auto text = DecodeValue(values[index].value, {}, registers, &error);
        if (!text)
            return UnreadableFailure(std::move(error), values[index].id);
        result.values[index] = {values[index].id, std::move(*text)};
        return std::nullopt;
    };
    if (auto failure = ReadBlocks(client_, spans, ids, take))
        return failure;
    // Collected after all blocks are in, so the conditions follow the order of the description and
    // not that of the blocks. A condition described by several bits appears once for each that is
    // on.
    for (std::size_t i = 0; i < on.size(); ++i)
        if (on[i])
            result.conditions.push_back(description.diagnostics[i].condition);
    *measured = std::move(result);
    return std::nullopt;
}

} // namespace calden::modbus
