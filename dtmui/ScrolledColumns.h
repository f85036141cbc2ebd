#pragma once

#include <QScrollArea>

class QBoxLayout;
class QVBoxLayout;

namespace calden::pluginframe {

// The body of a DTM dialog page: a head across the whole width and under it two columns, side
// by side while the page is wide enough for both, else one above the other, all in a scroll
// area. So every control of the page stays reachable in a small window, beside the project
// window and with the longer texts of other languages.
class ScrolledColumns : public QScrollArea {
    Q_OBJECT
public:
    // How the columns take the width: shared (three parts to the first, two to the second),
    // or each at its own width with what is left over staying empty.
    enum class Width { Shared, OwnWidths };

    explicit ScrolledColumns(Width width, QWidget* parent = nullptr);

    QVBoxLayout* head() const { return head_; }
    QVBoxLayout* first() const { return first_; }
    QVBoxLayout* second() const { return second_; }
    // Whether the columns stand side by side now.
    bool sideBySide() const;
    // As narrow as one column lets it be without scrolling sideways, so that whoever places the
    // page (a splitter beside the project window) never cuts a control in two.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    QVBoxLayout* head_;
    QBoxLayout* columns_;
    QVBoxLayout* first_;
    QVBoxLayout* second_;
};

} // namespace calden::pluginframe
