#include "platform/HelpWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace calden {

namespace {

bool isReadableFile(const QFileInfo& file) {
    return file.isFile() && file.isReadable();
}

// The desktop theme's icon where there is one, else the style's own.
QIcon themeIcon(const QWidget& widget, const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), widget.style()->standardIcon(fallback));
}

bool isHtmlPage(const QFileInfo& file) {
    const QString suffix = file.suffix().toLower();
    return suffix == QStringLiteral("html") || suffix == QStringLiteral("htm");
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent, ExternalOpener openExternal)
    : QWidget(parent, Qt::Window), openExternal_(std::move(openExternal)) {
    if (!openExternal_)
        openExternal_ = [](const QUrl& link) { return QDesktopServices::openUrl(link); };
    setObjectName(QStringLiteral("HelpWindow"));
    resize(760, 680);

    browser_ = new QTextBrowser(this);
    // Every link goes through followLink, which decides where it is shown.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& page) {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QFileInfo(page.toLocalFile()).fileName() : title);
    });

    auto* toolBar = new QToolBar(this);
    back_ = toolBar->addAction(themeIcon(*this, "go-previous", QStyle::SP_ArrowBack), QString(),
                               browser_, &QTextBrowser::backward);
    back_->setShortcut(QKeySequence::Back);
    forward_ = toolBar->addAction(themeIcon(*this, "go-next", QStyle::SP_ArrowForward), QString(),
                                  browser_, &QTextBrowser::forward);
    forward_->setShortcut(QKeySequence::Forward);
    // Home is the page last asked for, not the first page of the history: after a language
    // switch that is the page of the new language.
    home_ = toolBar->addAction(themeIcon(*this, "go-home", QStyle::SP_DirHomeIcon),
                               QStringLiteral("Home"), this,
                               [this] { browser_->setSource(homePage_); });
    back_->setEnabled(false);
    forward_->setEnabled(false);
    home_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);

    nameButtons();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(browser_);
}

bool HelpWindow::showFile(const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !isReadableFile(file))
        return false;
    // A help file of another kind (a PDF manual, say) opens in the desktop's viewer for it.
    if (!isHtmlPage(file))
        return openExternal_(QUrl::fromLocalFile(file.absoluteFilePath()));
    homePage_ = QUrl::fromLocalFile(file.absoluteFilePath());
    home_->setEnabled(true);
    browser_->setSource(homePage_);
    // Home is named by its page, in the page's own language.
    home_->setText(windowTitle());
    bringToFront();
    return true;
}

void HelpWindow::nameButtons() {
    // The words of Qt's own file dialog, so the buttons speak the language Qt was given.
    back_->setText(QCoreApplication::translate("QFileDialog", "Back"));
    forward_->setText(QCoreApplication::translate("QFileDialog", "Forward"));
}

void HelpWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        nameButtons();
    QWidget::changeEvent(event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

HelpWindow::LinkTarget HelpWindow::TargetOf(const QUrl& link, const QUrl& from) {
    const QUrl target = from.resolved(link);
    const QString scheme = target.scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
        scheme == QStringLiteral("mailto"))
        return LinkTarget::Desktop;
    if (!target.isLocalFile())
        return LinkTarget::Ignored;
    const QFileInfo file(target.toLocalFile());
    if (!isReadableFile(file))
        return LinkTarget::Ignored;
    // A picture or a document beside the pages is for the desktop's own viewers.
    return isHtmlPage(file) ? LinkTarget::ShownHere : LinkTarget::Desktop;
}

void HelpWindow::followLink(const QUrl& link) {
    const QUrl target = browser_->source().resolved(link);
    switch (TargetOf(link, browser_->source())) {
    case LinkTarget::ShownHere:
        browser_->setSource(target);
        break;
    case LinkTarget::Desktop:
        openExternal_(target);
        break;
    case LinkTarget::Ignored:
        break;
    }
}

void HelpWindow::bringToFront() {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

} // namespace calden
