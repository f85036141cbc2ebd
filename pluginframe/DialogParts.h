#pragma once

#include <string_view>

#include <QLabel>
#include <QString>

namespace calden::pluginframe {

// Small pieces the DTM dialogs share.

// A UTF-8 text of the core as a Qt text.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A label for names and tags that come from project files: never taken as markup.
inline QLabel* PlainLabel(QWidget* parent, const QString& text = {}) {
    auto* label = new QLabel(text, parent); // owned by `parent`
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Bold and `factor` times the size, for captions and the live value.
inline void Emphasize(QLabel& label, double factor) {
    QFont font = label.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * factor);
    label.setFont(font);
}

} // namespace calden::pluginframe
