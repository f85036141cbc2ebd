#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace calden {

// Where the main window's controls go in the area that the menu and tool bar leave free.
// Compatibility: the pixel rules of the window's layout are kept exactly; banner pictures of
// translation sets are drawn for them.
struct MainWindowLayoutInput {
    QRect area;
    bool leftPaneVisible = false;
    bool bannerShown = false;
    QSize bannerSize; // the size of the loaded banner picture, when bannerShown
};

struct MainWindowLayout {
    bool leftPane = false;
    // The left pane's controls; placed only when the left pane is visible.
    QRect shadowLine;    // control 1005
    QRect highlightLine; // control 1004
    QRect banner;        // control 1003
    QRect tree;          // control 1000
    QRect plugInFrame;   // control 1001, always placed
};

// Without a banner the pane is laid out as for a banner of 170 x 65 pixels.
inline constexpr QSize kDefaultBannerSize{170, 65};

MainWindowLayout ComputeMainWindowLayout(const MainWindowLayoutInput& input);

// Room for the frame a window manager puts around the window (title bar above, borders
// around) before the window is shown and its real frame is known; title bars of the usual
// desktops are lower than the top allowance.
inline constexpr QMargins kFrameAllowance{10, 48, 10, 10};

// The window's client area when it is not maximised: `wanted` centred on the screen's free area
// `available`, shrunk where it does not fit, so that its frame (`frame` around the client area)
// and so the title bar lies on the screen.
QRect NormalWindowGeometry(const QRect& available, const QSize& wanted, const QMargins& frame);

} // namespace calden
