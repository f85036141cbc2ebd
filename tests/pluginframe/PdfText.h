#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace calden::pluginframe::test {

// The text of a printed PDF file as pdftotext (poppler-utils) reads it, laid out as on the page
// (a row of a table is one line), ligatures as their letters. Empty, with a failure, when it
// cannot be read.
inline std::string PdfText(const std::string& path) {
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                  QString::fromStdString(path), QStringLiteral("-")});
    if (!reader.waitForFinished() || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path << ": "
                      << reader.errorString().toStdString()
                      << reader.readAllStandardError().toStdString();
        return {};
    }
    // The print engine sets "ff", "fi", "fl", ... as ligatures, which the reader gives as such.
    QString text = QString::fromUtf8(reader.readAllStandardOutput());
    for (const auto& [ligature, letters] :
         {std::pair{u'\uFB00', "ff"}, std::pair{u'\uFB01', "fi"}, std::pair{u'\uFB02', "fl"},
          std::pair{u'\uFB03', "ffi"}, std::pair{u'\uFB04', "ffl"}})
        text.replace(QChar(ligature), QLatin1String(letters));
    return text.toStdString();
}

// The lines of a text.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The line that begins (after blanks) with `start`; empty, with a failure, when none does.
inline std::string LineStartingWith(const std::string& text, const std::string& start) {
    for (const std::string& line : Lines(text)) {
        if (line.find_first_not_of(' ') != std::string::npos &&
            line.compare(line.find_first_not_of(' '), start.size(), start) == 0)
            return line;
    }
    ADD_FAILURE() << "no line starts with \"" << start << "\" in\n" << text;
    return {};
}

// `line` with its runs of blanks (a table's gaps) as one blank, none at either end.
inline std::string Words(const std::string& line) {
    std::istringstream stream(line);
    std::string words;
    for (std::string word; stream >> word;)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

} // namespace calden::pluginframe::test
