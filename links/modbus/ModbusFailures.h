#pragma once

#include "dtm/DtmMessage.h"
#include "modbus/DeviceClient.h"

namespace calden::pluginframe {

// Why a transfer with a Modbus TCP device failed, as a reason of the DTM messages: the
// connection refused or lost, no answer in time, the device's exception (illegal address or
// value, busy, ...), an answer that does not parse, a value the description does not know or
// the device did not keep. Parameters concerned are named by their names; the words of
// libmodbus or the system follow only as a detail. `address` names the device ("host:port").
DtmMessage FailureMessage(const modbus::DeviceFailure& failure, const std::string& address);
DtmMessage FailureMessage(const modbus::ModbusFailure& failure, const std::string& address);

// Why a device description was refused (the file and line are the caller's to name).
DtmMessage DescriptionReason(const modbus::DescriptionError& error);

} // namespace calden::pluginframe
