/*
 * Overfills a string cache keyed by path, checking its byte limit after each insert, then checks
 * hits, misses and clearing.
 */
#include "localization/PathCache.h"

#include <string>

#include <gtest/gtest.h>

namespace calden {
namespace {

struct TextBytes {
    std::size_t operator()(const std::string& text) const { return text.size(); }
};
using Cache = PathCache<std::string, TextBytes>;

TEST(PathCache, StaysWithinItsBytesHoweverManyOrLongThePaths) {
    Cache cache(64 * 1024);
    for (int i = 0; i < 10'000; ++i) {
        // Padding runs from 0 to 699 characters and text from 0 to 299, about 5 MB in total, so
        // most entries cannot stay.
        const std::string path = "localization/item[" + std::to_string(i) + "]" +
                                 std::string(static_cast<std::size_t>(i % 700), 'x');
        cache.insert(path, std::string(static_cast<std::size_t>(i % 300), 't'));
        ASSERT_LE(cache.bytes(), 64u * 1024) << i;
    }
    EXPECT_GT(cache.size(), 0u) << "recent entries are kept";

    // One entry over the whole bound is not kept at all; what is there stays.
    const std::size_t before = cache.size();
    // The text is only 4 bytes; the path's 71680 against a limit of 65536 must count.
    cache.insert(std::string(70 * 1024, 'p'), "text");
    EXPECT_EQ(cache.size(), before);
    EXPECT_EQ(cache.find(std::string(70 * 1024, 'p')), nullptr);
}

TEST(PathCache, FindsWhatItKeeps) {
    Cache cache(1024);
    cache.insert("a/b", "text");
    // Stops on a null result, which the next line would dereference.
    ASSERT_NE(cache.find("a/b"), nullptr);
    EXPECT_EQ(*cache.find("a/b"), "text");
    EXPECT_EQ(cache.find("a/c"), nullptr);
    cache.clear();
    EXPECT_EQ(cache.find("a/b"), nullptr);
    EXPECT_EQ(cache.bytes(), 0u);
}

} // namespace
} // namespace calden
