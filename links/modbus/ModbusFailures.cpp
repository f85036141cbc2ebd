/*
 * Turns failures of the Modbus layer into messages made of a text id, arguments and a technical
 * detail. The overload for a device failure hands a failed transfer to the overload for a
 * connection failure, then makes an exception message more precise when the value concerned is
 * known.
 */
#include "links/modbus/ModbusFailures.h"

namespace calden::pluginframe {

namespace {

using Argument = DtmMessage::Argument;

std::string_view exceptionId(int code) {
    switch (code) {
    case 1:
        return "ModbusIllegalFunction";
    case 2:
        return "ModbusIllegalAddress";
    case 3:
        return "ModbusIllegalValue";
    case 4:
        return "ModbusDeviceFailure";
    case 5:
        return "ModbusAcknowledge";
    case 6:
        return "ModbusBusy";
    case 10:
        return "ModbusGatewayPath";
    case 11:
        return "ModbusGatewayTarget";
    // Codes without an id of their own, such as 7, share this one; the number still reaches the
    // reader as the message's argument.
    default:
        return "ModbusException";
    }
}

} // namespace

DtmMessage FailureMessage(const modbus::ModbusFailure& failure, const std::string& address) {
    using Kind = modbus::ModbusFailure::Kind;
    switch (failure.kind) {
    case Kind::Refused:
        return DtmMessage("ModbusRefused", {address}, failure.detail);
    case Kind::Unreachable:
        return DtmMessage("ModbusUnreachable", {address}, failure.detail);
    // The sentence says all that libmodbus would add of a timeout or an exception.
    case Kind::Timeout:
        return DtmMessage("ModbusTimeout");
    case Kind::Exception:
        return DtmMessage(std::string(exceptionId(failure.exceptionCode)),
                          {std::to_string(failure.exceptionCode)});
    case Kind::Malformed:
        return DtmMessage("ModbusMalformed", {}, failure.detail);
    case Kind::ConnectionLost:
        return DtmMessage("ModbusConnectionLost", {}, failure.detail);
    case Kind::Late:
        return DtmMessage("ModbusLate");
    }
    // Reached only if kind matches no case. Without a default label the compiler can warn when a
    // new kind is not handled.
    return DtmMessage("ModbusMalformed", {}, failure.detail);
}

DtmMessage FailureMessage(const modbus::DeviceFailure& failure, const std::string& address) {
    using Kind = modbus::DeviceFailure::Kind;
    // A refusal names the value refused: a block's is found value by value before it is told.
    const std::string first = failure.values.empty() ? std::string() : failure.values.front();
    switch (failure.kind) {
    case Kind::Transfer: {
        DtmMessage message = FailureMessage(failure.transfer, address);
        // The device refused a register or a value: say whose.
        if (failure.transfer.kind == modbus::ModbusFailure::Kind::Exception &&
            (failure.transfer.exceptionCode == 2 || failure.transfer.exceptionCode == 3) &&
            !failure.values.empty()) {
            // Exception 2 on parameter X turns ModbusIllegalAddress with the argument "2" into
            // ModbusIllegalAddressOf with the name of X, so the ids for codes 2 and 3 each need a
            // second text ending in "Of".
            message.id += "Of";
            message.arguments = {Argument::parameterName(first)};
        }
        return message;
    }
    case Kind::Unreadable:
        return DtmMessage("ModbusUnknownValue",
                          {Argument::parameterName(first), failure.codec.value});
    // The value comes first here and the parameter second, the reverse of ModbusUnknownValue; the
    // texts' placeholders depend on this order.
    case Kind::Unwritable:
        return DtmMessage("ModbusValueNotWritable",
                          {failure.codec.value, Argument::parameterName(first)});
    case Kind::NotKept:
        return DtmMessage("ModbusNotKept", {Argument::parameterName(first)});
    }
    return DtmMessage("ModbusMalformed");
}

DtmMessage DescriptionReason(const modbus::DescriptionError& error) {
    std::vector<Argument> arguments(error.arguments.begin(), error.arguments.end());
    return DtmMessage(error.reasonId, std::move(arguments), error.detail);
}

} // namespace calden::pluginframe
