#pragma once

#include <optional>
#include <string>
#include <vector>

#include "modbus/DeviceDescription.h"
#include "modbus/ModbusClient.h"
#include "modbus/RegisterCodec.h"

namespace calden::modbus {

// One value of a parameter set, identity or measurement: its id and its text as a parameter
// set keeps it (a plain decimal number with the point, a choice's id, a string).
struct ParameterValue {
    std::string id;
    std::string text;
    bool operator==(const ParameterValue&) const = default;
};

// Why a transfer with a device failed, as data; `values` names what it concerns.
struct DeviceFailure {
    enum class Kind {
        Transfer,   // a request failed (`transfer` says how)
        Unreadable, // the device answered a value its description does not know (`codec`)
        Unwritable, // a value of the set has no registers' form (`codec`); nothing was written
        NotKept,    // written, but read back different: the device did not keep it
    };
    Kind kind = Kind::Transfer;
    ModbusFailure transfer;
    CodecError codec;
    std::vector<std::string> values; // ids of the values concerned
    // A write: the parameters that hold the new values, those that still hold what they held,
    // and those of which it is not known (the device did not answer the reading back).
    std::vector<std::string> written;
    std::vector<std::string> notWritten;
    std::vector<std::string> unknown;
    // A write whose answer was lost or garbled (or only acknowledged): whether the device took
    // it is not known, so the lists above come from reading the device back.
    bool outcomeUnknown = false;
};

// The measured values and the diagnostic conditions that are on.
struct MeasuredValues {
    std::vector<ParameterValue> values;
    std::vector<std::string> conditions;
};

// The transfers of a described device over a client: each in as few requests as the protocol
// allows (contiguous registers together, `RegisterBlocks`). On failure the results are left as
// they were.
class DeviceClient {
public:
    explicit DeviceClient(ModbusClient& client) : client_(client) {}

    // Every parameter of the description, in its order.
    std::optional<DeviceFailure> readParameters(const DeviceDescription& description,
                                                std::vector<ParameterValue>* set);
    // The writable parameters of `set` (ids the description does not have and read-only ones
    // are left out), block by block in address order, each block read back and compared. A
    // block the device refuses (exception 2 or 3) is written again value by value, so that the
    // refusal names the value refused; the values it took stay written. After a write whose
    // answer was lost the block is read back, and the failure tells per parameter what the
    // device holds.
    std::optional<DeviceFailure> writeParameters(const DeviceDescription& description,
                                                 const std::vector<ParameterValue>& set);
    // The identity fields, fixed ones as the description gives them.
    std::optional<DeviceFailure> readIdentity(const DeviceDescription& description,
                                              std::vector<ParameterValue>* identity);
    std::optional<DeviceFailure> readMeasuredValues(const DeviceDescription& description,
                                                    MeasuredValues* measured);

private:
    ModbusClient& client_;
};

} // namespace calden::modbus
