#pragma once

#include <string>

#include <QString>

namespace calden::pluginframe::report_html {

// Pieces of the printed reports' HTML. Every text goes through `escaped`: tags, names, values
// and descriptions come from project files and devices.

inline QString escaped(const std::string& text) {
    // Qt's HTML reader folds the narrow no-break space (between groups of digits, before French
    // punctuation) into a plain space, where a line may break; the no-break space it keeps.
    return QString::fromStdString(text).toHtmlEscaped().replace(QChar(0x202F),
                                                                QStringLiteral("&nbsp;"));
}

// The start of a report's document: its title (also the PDF's) and its heading.
inline QString documentStart(const QString& title, const std::string& heading) {
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped() +
           QStringLiteral("</title></head><body><h2>") + escaped(heading) + QStringLiteral("</h2>");
}

// A row of facts above a report's table (the device, the project): its name as a header cell.
inline QString factRow(const std::string& name, const std::string& value) {
    return QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>")
        .arg(escaped(name), escaped(value));
}

// A table with a line around every cell, as wide as the page.
inline QString ruledTableStart() {
    return QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">");
}

} // namespace calden::pluginframe::report_html
