#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modbus/DeviceDescription.h"

namespace calden::modbus {

// The protocol's limits of one request: "read holding/input registers" returns at most 125
// registers, "write multiple registers" takes at most 123.
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteRegisters = 123;

// The registers one value takes.
struct RegisterSpan {
    RegisterTable table = RegisterTable::Holding;
    std::uint16_t address = 0;
    int count = 1;
};

// One request: a run of registers and the values (their indexes in the list planned) it
// carries, each whole.
struct RegisterBlock {
    RegisterTable table = RegisterTable::Holding;
    std::uint16_t address = 0;
    int count = 0;
    std::vector<std::size_t> values;
};

// The requests that transfer `values`: per table (holding first), in address order, values
// whose registers touch or overlap go into one request; a gap is never bridged (a register
// between two values may be an address the device refuses). A run longer than `limit` is split
// between values, never inside one. A single value longer than `limit` gets a request of its
// own (the device will refuse it).
std::vector<RegisterBlock> PlanBlocks(std::span<const RegisterSpan> values, int limit);

inline std::vector<RegisterBlock> PlanReads(std::span<const RegisterSpan> values) {
    return PlanBlocks(values, kMaxReadRegisters);
}
inline std::vector<RegisterBlock> PlanWrites(std::span<const RegisterSpan> values) {
    return PlanBlocks(values, kMaxWriteRegisters);
}

} // namespace calden::modbus
