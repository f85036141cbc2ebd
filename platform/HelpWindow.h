#pragma once

#include <functional>

#include <QUrl>
#include <QWidget>

class QAction;
class QKeyEvent;
class QTextBrowser;

namespace calden {

// The program's own window for the HTML help pages, so that help needs no web browser. One
// window serves every request: it shows the page asked for and comes to the front. Links and
// anchors inside the help are followed in the window; web and mail links, and files that are
// no HTML page, go to the desktop, so the window itself never fetches anything from the
// network.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // Hands a link that the window does not show itself to the desktop; false when it could
    // not.
    using ExternalOpener = std::function<bool(const QUrl&)>;

    explicit HelpWindow(QWidget* parent = nullptr, ExternalOpener openExternal = {});

    // Shows the HTML page at `path` (relative paths from the current directory) as the window's
    // home page and brings the window to the front; another kind of file goes to the desktop.
    // False, with the window left as it was, when the path names no readable file or the
    // desktop cannot open it.
    bool showFile(const QString& path);

    QTextBrowser* browser() const { return browser_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QAction* homeAction() const { return home_; }

    // What a link followed from the page at `from` does.
    enum class LinkTarget { ShownHere, Desktop, Ignored };
    static LinkTarget TargetOf(const QUrl& link, const QUrl& from);

protected:
    void changeEvent(QEvent* event) override;
    // Escape closes the window, as it closes the program's other windows of their own.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void nameButtons();
    void followLink(const QUrl& link);
    void bringToFront();

    QTextBrowser* browser_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* home_ = nullptr;
    QUrl homePage_;
    ExternalOpener openExternal_;
};

} // namespace calden
