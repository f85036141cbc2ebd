#include "mainwindow/MainWindowLayout.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

TEST(MainWindowLayout, WithoutBannerTheTreeStartsNinetySevenPixelsDownAndTheFrameAt176) {
    const QRect area(0, 50, 1000, 600);
    const MainWindowLayout layout = ComputeMainWindowLayout({area, true, false, {}});
    EXPECT_EQ(layout.shadowLine, QRect(0, 50, 174, 1));
    EXPECT_EQ(layout.highlightLine, QRect(0, 51, 174, 1));
    EXPECT_EQ(layout.banner, QRect(2, 77, 170, 65));
    EXPECT_EQ(layout.tree, QRect(0, 147, 174, 503));
    EXPECT_EQ(layout.plugInFrame, QRect(176, 50, 824, 600));
}

TEST(MainWindowLayout, BannerSizeDrivesThePane) {
    const QRect area(0, 40, 800, 500);
    const MainWindowLayout layout = ComputeMainWindowLayout({area, true, true, QSize(200, 80)});
    EXPECT_EQ(layout.banner, QRect(2, 67, 200, 80));
    EXPECT_EQ(layout.tree, QRect(0, 152, 204, 388));
    EXPECT_EQ(layout.plugInFrame.left(), 206);
    EXPECT_EQ(layout.plugInFrame.right(), 799);
}

TEST(MainWindowLayout, HiddenLeftPaneGivesTheFrameTheWholeArea) {
    const QRect area(0, 40, 800, 500);
    const MainWindowLayout layout = ComputeMainWindowLayout({area, false, true, QSize(200, 80)});
    EXPECT_FALSE(layout.leftPane);
    EXPECT_EQ(layout.plugInFrame, area);
}

} // namespace
} // namespace calden
