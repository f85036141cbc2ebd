#pragma once

#include <algorithm>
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

// Marks `widget` in the colour of a fault, or takes the mark away. The live pages call this on
// every reading: a style sheet set again, even the same one, has Qt polish the widget anew.
inline void ShowAsFault(QWidget& widget, bool fault) {
    const QString style = fault ? QStringLiteral("color: #c62828;") : QString();
    if (widget.styleSheet() != style)
        widget.setStyleSheet(style);
}

// Shows `text` in the word-wrapping `label` at `width`, the label as high as the text needs
// there: its height then never depends on a layout asking for the height at its width (forms
// with fields at their size do not), so no line of it is cut off.
inline void ShowWrapped(QLabel& label, const QString& text, int width) {
    label.setText(text);
    label.setFixedWidth(width);
    // An empty label has no height for a width (-1): it needs none.
    label.setMinimumHeight(std::max(0, label.heightForWidth(width)));
}

} // namespace calden::pluginframe
