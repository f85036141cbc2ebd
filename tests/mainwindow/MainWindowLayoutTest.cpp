/*
 * Checks the rectangles computed for the main window's parts and for its unmaximised size, as
 * plain numbers without opening a window. The banner's size sets the width of the left pane and
 * the top of the tree, and the plug-in frame takes what is left of the area.
 */
#include "mainwindow/MainWindowLayout.h"

#include <gtest/gtest.h>

namespace calden {
namespace {

// With no banner size given, its slot still measures 170x65. Its top is 50 + 27 = 77, the tree
// starts at 77 + 65 + 5 = 147 and fills the area down to 650, hence the height of 503.
TEST(MainWindowLayout, WithoutBannerTheTreeStartsNinetySevenPixelsDownAndTheFrameAt176) {
    const QRect area(0, 50, 1000, 600);
    const MainWindowLayout layout = ComputeMainWindowLayout({area, true, false, {}});
    EXPECT_EQ(layout.shadowLine, QRect(0, 50, 174, 1));
    EXPECT_EQ(layout.highlightLine, QRect(0, 51, 174, 1));
    EXPECT_EQ(layout.banner, QRect(2, 77, 170, 65));
    EXPECT_EQ(layout.tree, QRect(0, 147, 174, 503));
    EXPECT_EQ(layout.plugInFrame, QRect(176, 50, 824, 600));
}

// The pane is 2 pixels wider than the banner on each side, 200 + 4 = 204, and the frame starts 2
// pixels further on. QRect::right() is left + width - 1, so 799 is the last column of 800.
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

TEST(MainWindowLayout, TheUnmaximisedWindowKeepsItsFrameOnTheScreen) {
    struct Case {
        const char* name;
        QRect available;
        QSize wanted;
        QRect client;
    };
    // Margins run left, top, right, bottom. The 600x400 client has an outer size of 620x458,
    // centred at (190, 171), which puts the client at (200, 219). Where the margins exceed the
    // screen, the client shrinks to 1x1 rather than to a negative size.
    const QMargins frame(10, 48, 10, 10);
    for (const Case& c : {
             Case{"the whole free area", QRect(0, 0, 800, 600), QSize(800, 600),
                  QRect(10, 48, 780, 542)},
             Case{"a smaller window is centred", QRect(0, 0, 1000, 800), QSize(600, 400),
                  QRect(200, 219, 600, 400)},
             Case{"a panel above and a second screen", QRect(1920, 27, 1280, 997),
                  QSize(1280, 1024), QRect(1930, 75, 1260, 939)},
             Case{"a screen smaller than the frame", QRect(0, 0, 15, 30), QSize(800, 600),
                  QRect(10, 48, 1, 1)},
         }) {
        SCOPED_TRACE(c.name);
        const QRect client = NormalWindowGeometry(c.available, c.wanted, frame);
        EXPECT_EQ(client, c.client);
        // The title bar's top left corner is on the screen, whatever the sizes.
        EXPECT_TRUE(c.available.contains(client.marginsAdded(frame).topLeft()));
    }
}

} // namespace
} // namespace calden
