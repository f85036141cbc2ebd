/*
 * Computes geometry from plain values without touching a widget: one function divides the free
 * area between left pane and plug-in frame, the other places the window on the screen. QRect's
 * right() and bottom() are the last pixel inside, hence the + 1 in the remaining sizes.
 */
#include "mainwindow/MainWindowLayout.h"

#include <algorithm>

namespace calden {

MainWindowLayout ComputeMainWindowLayout(const MainWindowLayoutInput& input) {
    const QRect& area = input.area;
    const QSize banner = input.bannerShown ? input.bannerSize : kDefaultBannerSize;
    const int width = banner.width();
    const int height = banner.height();

    MainWindowLayout layout;
    layout.leftPane = input.leftPaneVisible;
    int frameLeft = area.left();
    if (input.leftPaneVisible) {
        layout.shadowLine = QRect(area.left(), area.top(), width + 4, 1);
        layout.highlightLine = QRect(area.left(), area.top() + 1, width + 4, 1);
        layout.banner = QRect(area.left() + 2, area.top() + 27, width, height);
        // Default banner, area 800 x 600 at 0, 0: the tree starts at 65 + 32 = 97 and is 503 high.
        const int treeTop = area.top() + height + 32;
        layout.tree =
            QRect(area.left(), treeTop, width + 4, std::max(0, area.bottom() + 1 - treeTop));
        frameLeft = area.left() + width + 6;
    }
    layout.plugInFrame =
        QRect(frameLeft, area.top(), std::max(0, area.right() + 1 - frameLeft), area.height());
    return layout;
}

QRect NormalWindowGeometry(const QRect& available, const QSize& wanted, const QMargins& frame) {
    // The 1 x 1 minimum keeps the size valid when the frame alone exceeds the screen.
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    const QSize client = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    QRect outer(QPoint(), client.grownBy(frame));
    outer.moveCenter(available.center());
    // A frame larger than a tiny screen starts at its top left: the title bar stays on it.
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), available.left()), std::max(outer.top(), available.top())));
    return outer.marginsRemoved(frame);
}

} // namespace calden
