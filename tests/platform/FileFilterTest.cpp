/*
 * Checks the reading of bar-separated file filters and their conversion to Qt's notation.
 */
#include "platform/FileFilter.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(FileFilter, ReadsPairsUpToTheDoubleBar) {
    // The empty field between the two bars ends the list, so the pair after it is dropped.
    const auto entries = ParseFileFilter("Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||ignored|x|");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description, "Projects (*.qmx)");
    EXPECT_EQ(entries[0].patterns, std::vector<std::string>{"*.qmx"});
    EXPECT_EQ(entries[1].patterns, std::vector<std::string>{"*.*"});
}

TEST(FileFilter, BecomesQtNotationWithEveryFileForStarDotStar) {
    EXPECT_EQ(ToQtFileFilter(ParseFileFilter("Projects (*.qmx)|*.qmx|All Files (*.*)|*.*||")),
              "Projects (*.qmx);;All Files (*)");
    // A description without patterns in parentheses gets them added, separated by spaces instead
    // of semicolons.
    EXPECT_EQ(ToQtFileFilter(ParseFileFilter("Pictures|*.png; *.svg||")), "Pictures (*.png *.svg)");
    EXPECT_EQ(ToQtFileFilter(ParseFileFilter("")), "");
    // A description with no pattern after it makes no entry.
    EXPECT_EQ(ToQtFileFilter(ParseFileFilter("Dangling description|")), "");
}

} // namespace
} // namespace calden
