/*
 * Sorts the values by table and address, then merges touching or overlapping ones in a single
 * pass, so only the latest block can still grow.
 */
#include "modbus/RegisterBlocks.h"

#include <algorithm>
#include <numeric>

namespace calden::modbus {

std::vector<RegisterBlock> PlanBlocks(std::span<const RegisterSpan> values, int limit) {
    // Blocks refer to values by index, so the indexes are sorted; equal addresses keep their input
    // order.
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const RegisterSpan& first = values[a];
        const RegisterSpan& second = values[b];
        if (first.table != second.table)
            return first.table < second.table;
        return first.address < second.address;
    });

    std::vector<RegisterBlock> blocks;
    for (const std::size_t index : order) {
        const RegisterSpan& value = values[index];
        const int start = value.address;
        // Held as int, so a value at 65535 ends at 65536 without wrapping; a count below 1 takes
        // one register.
        const int end = start + std::max(1, value.count);
        if (!blocks.empty()) {
            RegisterBlock& last = blocks.back();
            const int lastEnd = last.address + last.count;
            // An overlapped value must not shrink the block: with registers 10 to 13 held, a value
            // at 11 leaves the end at 14.
            const int joinedEnd = std::max(lastEnd, end);
            if (last.table == value.table && start <= lastEnd &&
                joinedEnd - last.address <= limit) {
                last.count = joinedEnd - last.address;
                last.values.push_back(index);
                continue;
            }
        }
        blocks.push_back({value.table, value.address, end - start, {index}});
    }
    return blocks;
}

} // namespace calden::modbus
