#include "modbus/DeviceClient.h"

#include <algorithm>
#include <map>
#include <utility>

#include "modbus/RegisterBlocks.h"

namespace calden::modbus {

namespace {

// A value to read: what it is called and how it lies in the registers.
struct Readable {
    std::string id;
    RegisterValue value;
    const std::vector<Choice>* choices = nullptr;
};

using RegisterImage = std::map<std::pair<RegisterTable, int>, std::uint16_t>;

RegisterSpan SpanOf(const RegisterValue& value) {
    return {value.table, value.address, value.registerCount()};
}

std::vector<std::uint16_t> RegistersOf(const RegisterImage& image, const RegisterValue& value) {
    std::vector<std::uint16_t> registers;
    for (int i = 0; i < value.registerCount(); ++i)
        registers.push_back(image.at({value.table, value.address + i}));
    return registers;
}

std::vector<std::string> IdsOf(const RegisterBlock& block, const std::vector<std::string>& ids) {
    std::vector<std::string> named;
    for (const std::size_t index : block.values)
        named.push_back(ids[index]);
    return named;
}

DeviceFailure TransferFailure(ModbusFailure failure, std::vector<std::string> values) {
    DeviceFailure result;
    result.kind = DeviceFailure::Kind::Transfer;
    result.transfer = std::move(failure);
    result.values = std::move(values);
    return result;
}

// Reads the registers of `spans` in planned blocks into `image`.
std::optional<DeviceFailure> ReadBlocks(ModbusClient& client,
                                        const std::vector<RegisterSpan>& spans,
                                        const std::vector<std::string>& ids, RegisterImage* image) {
    std::vector<std::uint16_t> registers;
    for (const RegisterBlock& block : PlanReads(spans)) {
        if (auto failure =
                client.readRegisters(block.table, block.address, block.count, &registers))
            return TransferFailure(std::move(*failure), IdsOf(block, ids));
        for (int i = 0; i < block.count; ++i)
            (*image)[{block.table, block.address + i}] = registers[static_cast<std::size_t>(i)];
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
    RegisterImage image;
    if (auto failure = ReadBlocks(client, spans, ids, &image))
        return failure;
    static const std::vector<Choice> kNoChoices;
    std::vector<ParameterValue> decoded;
    for (const Readable& value : values) {
        CodecError error;
        const auto text = DecodeValue(value.value, value.choices ? *value.choices : kNoChoices,
                                      RegistersOf(image, value.value), &error);
        if (!text) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::Unreadable;
            failure.codec = std::move(error);
            failure.values = {value.id};
            return failure;
        }
        decoded.push_back({value.id, *text});
    }
    *texts = std::move(decoded);
    return std::nullopt;
}

// A writable parameter of the set with its registers.
struct Writable {
    const ParameterDescription* parameter;
    Registers registers;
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
    for (const ParameterValue& entry : set) {
        const ParameterDescription* parameter = description.findParameter(entry.id);
        if (!parameter || parameter->readOnly)
            continue;
        CodecError error;
        auto registers = EncodeValue(parameter->value, parameter->choices, entry.text, &error);
        if (!registers) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::Unwritable;
            failure.codec = std::move(error);
            failure.values = {entry.id};
            return failure;
        }
        writables.push_back({parameter, std::move(*registers)});
    }
    std::vector<RegisterSpan> spans;
    std::vector<std::string> ids;
    for (const Writable& writable : writables) {
        spans.push_back(SpanOf(writable.parameter->value));
        ids.push_back(writable.parameter->id);
    }

    std::vector<std::string> written;
    const auto failed = [&](DeviceFailure failure) {
        failure.written = written;
        return failure;
    };
    std::vector<std::uint16_t> readBack;
    for (const RegisterBlock& block : PlanWrites(spans)) {
        std::vector<std::uint16_t> registers(static_cast<std::size_t>(block.count), 0);
        for (const std::size_t index : block.values) {
            const Writable& writable = writables[index];
            std::copy(writable.registers.begin(), writable.registers.end(),
                      registers.begin() + (writable.parameter->value.address - block.address));
        }
        if (auto failure = client_.writeRegisters(block.address, registers))
            return failed(TransferFailure(std::move(*failure), IdsOf(block, ids)));
        if (auto failure = client_.readRegisters(RegisterTable::Holding, block.address, block.count,
                                                 &readBack)) {
            // Written, but not seen kept.
            const std::vector<std::string> blockIds = IdsOf(block, ids);
            written.insert(written.end(), blockIds.begin(), blockIds.end());
            return failed(TransferFailure(std::move(*failure), blockIds));
        }
        std::vector<std::string> notKept;
        for (const std::size_t index : block.values) {
            const Writable& writable = writables[index];
            const auto offset = writable.parameter->value.address - block.address;
            if (!std::equal(writable.registers.begin(), writable.registers.end(),
                            readBack.begin() + offset))
                notKept.push_back(writable.parameter->id);
        }
        if (!notKept.empty()) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::NotKept;
            failure.values = std::move(notKept);
            for (const std::string& id : IdsOf(block, ids))
                if (std::find(failure.values.begin(), failure.values.end(), id) ==
                    failure.values.end())
                    written.push_back(id);
            return failed(std::move(failure));
        }
        const std::vector<std::string> blockIds = IdsOf(block, ids);
        written.insert(written.end(), blockIds.begin(), blockIds.end());
    }
    return std::nullopt;
}

std::optional<DeviceFailure> DeviceClient::readIdentity(const DeviceDescription& description,
                                                        std::vector<ParameterValue>* identity) {
    std::vector<Readable> values;
    for (const IdentityField& field : description.identity)
        if (!field.fixed)
            values.push_back({field.id, field.value, nullptr});
    std::vector<ParameterValue> read;
    if (auto failure = ReadValues(client_, values, &read))
        return failure;
    std::vector<ParameterValue> fields;
    auto next = read.begin();
    for (const IdentityField& field : description.identity)
        fields.push_back(field.fixed ? ParameterValue{field.id, *field.fixed} : *next++);
    *identity = std::move(fields);
    return std::nullopt;
}

std::optional<DeviceFailure> DeviceClient::readMeasuredValues(const DeviceDescription& description,
                                                              MeasuredValues* measured) {
    std::vector<RegisterSpan> spans;
    std::vector<std::string> ids;
    for (const MeasuredValueDescription& value : description.measuredValues) {
        spans.push_back(SpanOf(value.value));
        ids.push_back(value.id);
    }
    for (const DiagnosticBit& bit : description.diagnostics) {
        spans.push_back({RegisterTable::Input, bit.address, 1});
        ids.push_back(bit.condition);
    }
    RegisterImage image;
    if (auto failure = ReadBlocks(client_, spans, ids, &image))
        return failure;
    MeasuredValues result;
    for (const MeasuredValueDescription& value : description.measuredValues) {
        CodecError error;
        const auto text = DecodeValue(value.value, {}, RegistersOf(image, value.value), &error);
        if (!text) {
            DeviceFailure failure;
            failure.kind = DeviceFailure::Kind::Unreadable;
            failure.codec = std::move(error);
            failure.values = {value.id};
            return failure;
        }
        result.values.push_back({value.id, *text});
    }
    for (const DiagnosticBit& bit : description.diagnostics)
        if ((image.at({RegisterTable::Input, bit.address}) >> bit.bit) & 1u)
            result.conditions.push_back(bit.condition);
    *measured = std::move(result);
    return std::nullopt;
}

} // namespace calden::modbus
