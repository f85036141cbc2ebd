/*
 * Checks how `PlanBlocks` groups register spans into as few transfers as the cases allow, within a
 * limit on registers per block. Each case lists the spans, the limit and the blocks expected, in
 * order. A block refers to its values by their index in the input, which is how callers can find
 * them again after sorting.
 */
#include "modbus/RegisterBlocks.h"

#include <vector>

#include <gtest/gtest.h>

namespace calden::modbus {
namespace {

constexpr RegisterTable H = RegisterTable::Holding;
constexpr RegisterTable I = RegisterTable::Input;

// `values` holds input indexes in address order, not input order: spans at 5 and 4, given as
// numbers 1 and 2, come out as {2, 1}.
struct Expected {
    RegisterTable table;
    int address;
    int count;
    std::vector<std::size_t> values;
};

// `n` values of `size` registers each, one after another from `address`.
std::vector<RegisterSpan> Consecutive(int n, int size, int address = 0) {
    // With n = 70 and size = 2 the spans start at 0, 2, 4 and so on up to 138.
    std::vector<RegisterSpan> spans;
    for (int i = 0; i < n; ++i)
        spans.push_back({H, static_cast<std::uint16_t>(address + i * size), size});
    return spans;
}

// The end is exclusive: from 62 to 70 gives the eight indexes 62 to 69.
std::vector<std::size_t> Indexes(std::size_t from, std::size_t to) {
    std::vector<std::size_t> indexes;
    for (std::size_t i = from; i < to; ++i)
        indexes.push_back(i);
    return indexes;
}

TEST(RegisterBlocksTest, PlansContiguousRunsWithinTheProtocolsLimits) {
    struct Case {
        const char* name;
        std::vector<RegisterSpan> values;
        int limit;
        std::vector<Expected> blocks;
    };
    // For the 125 boundary, 62 two-register values fill 124 registers; the next would need 126, so
    // it opens a block at 124 and the remaining eight values take 16. Shared registers count once:
    // two spans over 10 to 17 and one at 18 make 9 registers, yet all three indexes are kept.
    const Case cases[] = {
        {"adjacent values",
         {{H, 0, 1}, {H, 1, 2}, {H, 3, 1}},
         kMaxReadRegisters,
         {{H, 0, 4, {0, 1, 2}}}},
        {"a gap is not bridged",
         {{H, 0, 2}, {H, 3, 1}},
         kMaxReadRegisters,
         {{H, 0, 2, {0}}, {H, 3, 1, {1}}}},
        {"tables apart, holding first, in address order",
         {{I, 0, 1}, {H, 5, 1}, {H, 4, 1}, {I, 1, 2}},
         kMaxReadRegisters,
         {{H, 4, 2, {2, 1}}, {I, 0, 3, {0, 3}}}},
        {"values sharing registers",
         {{H, 10, 8}, {H, 10, 8}, {H, 18, 1}},
         kMaxReadRegisters,
         {{H, 10, 9, {0, 1, 2}}}},
        {"a run of exactly 125",
         Consecutive(125, 1),
         kMaxReadRegisters,
         {{H, 0, 125, Indexes(0, 125)}}},
        {"one more than 125",
         Consecutive(126, 1),
         kMaxReadRegisters,
         {{H, 0, 125, Indexes(0, 125)}, {H, 125, 1, {125}}}},
        {"a value across the 125 boundary stays whole",
         Consecutive(70, 2),
         kMaxReadRegisters,
         {{H, 0, 124, Indexes(0, 62)}, {H, 124, 16, Indexes(62, 70)}}},
        {"writes split at 123",
         Consecutive(124, 1, 100),
         kMaxWriteRegisters,
         {{H, 100, 123, Indexes(0, 123)}, {H, 223, 1, {123}}}},
        {"nothing to transfer", {}, kMaxReadRegisters, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RegisterBlock> blocks = PlanBlocks(c.values, c.limit);
        // Fatal, since the loop indexes both lists by the planned count.
        ASSERT_EQ(blocks.size(), c.blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].table, c.blocks[i].table);
            EXPECT_EQ(blocks[i].address, c.blocks[i].address);
            EXPECT_EQ(blocks[i].count, c.blocks[i].count);
            EXPECT_EQ(blocks[i].values, c.blocks[i].values);
        }
    }
}

} // namespace
} // namespace calden::modbus
