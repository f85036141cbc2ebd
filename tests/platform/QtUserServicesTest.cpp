/*
 * Checks the cursor, help and pause calls of QtUserServices. The cursor tests share QApplication's
 * stack of override cursors, which belongs to the whole process, so a test must leave it empty for
 * the next one.
 */
#include "platform/QtUserServices.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/HelpWindow.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

TEST(QtUserServices, WaitCursorIsUndoneByOneArrow) {
    QtUserServices services;
    services.setCursor(CursorShape::Wait);
    // If both Wait calls pushed a cursor, the single Arrow below would pop one and leave the
    // other, and overrideCursor() would not be null.
    services.setCursor(CursorShape::Wait);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    services.setCursor(CursorShape::Arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtUserServices, TheArrowLeavesCursorsThatOthersSet) {
    QtUserServices services;
    QApplication::setOverrideCursor(Qt::CrossCursor); // e.g. the plug-in frame's
    services.setCursor(CursorShape::Wait);
    services.setCursor(CursorShape::Arrow);
    // No Wait is pending any more, so an unconditional restore would pop the cross cursor here.
    services.setCursor(CursorShape::Arrow);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtUserServices, HelpFileThatDoesNotExistIsNotOpened) {
    QtUserServices services;
    const test::TemporaryDirectory directory;
    EXPECT_FALSE(services.openHelpFile(directory.file("missing.html")));
    EXPECT_FALSE(services.openHelpFile(directory.path())) << "a directory is no help file";
    EXPECT_FALSE(services.openHelpFile(""));
    // The window need not exist yet; no window and a hidden one both count as not opened.
    EXPECT_TRUE(services.helpWindow() == nullptr || services.helpWindow()->isHidden());
}

TEST(QtUserServices, PauseOfZeroReturns) {
    QtUserServices services;
    services.pause(std::chrono::milliseconds(0));
}

} // namespace
} // namespace calden
