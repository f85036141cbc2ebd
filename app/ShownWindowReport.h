#pragma once

#include <string>

class QWidget;

namespace calden {

// What the main window shows, as plain lines: "caption: ...", "menu: ..." for each title of the
// menu bar, "tree: ..." for each item of the project tree (two spaces more per level), and
// "help: ..." with the help file in force.
std::string DescribeShownWindow(const QWidget& window, const std::string& helpFile);

} // namespace calden
