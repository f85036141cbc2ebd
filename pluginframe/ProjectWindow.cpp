/*
 * Shows the session's devices as rows of a tree and passes the user's choices on to the run
 * function. A row is tied to its device by the tag in its data, not by a pointer, so each use
 * looks the device up again in the session. fill builds the rows, and updateRow sets their texts,
 * state icon and tooltips, also for the periodic refresh and a change of language. The widget has
 * to exist at construction; the later methods do nothing once it is gone.
 */
#include "pluginframe/ProjectWindow.h"

#include <QMenu>
#include <QTreeWidget>

#include "dtm/DeviceConditions.h"
#include "dtm/ParameterTexts.h"
#include "dtmui/DialogParts.h"
#include "dtmui/ProjectWindowIcons.h"

namespace calden::pluginframe {

namespace {

// Where a row of the project window keeps the condition its state icon shows.
constexpr int kConditionRole = Qt::UserRole + 1;

QString tagOf(const QTreeWidgetItem& item) {
    return item.data(PlugInFrameWidget::TagColumn, Qt::UserRole).toString();
}

} // namespace

ProjectWindow::ProjectWindow(ControlContext& context, const ProjectSession& session,
                             RunFunction run)
    : context_(context), session_(session), run_(std::move(run)) {
    PlugInFrameWidget* widget = context_.widget();
    QTreeWidget* window = widget->projectWindow();
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    // connections_ is the context object of the connections: when it is destroyed they end, so no
    // lambda runs with a dangling `this`.
    QObject::connect(window, &QTreeWidget::customContextMenuRequested, &connections_,
                     [this](const QPoint& position) { showDeviceMenu(position); });
    // Just as the host asks for the offline dialog.
    QObject::connect(
        widget, &PlugInFrameWidget::deviceActivated, &connections_,
        [this](const QString& tag) { run_(tag.toStdString(), kOfflineDialogFunction); });
}

void ProjectWindow::fill() {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return;
    QTreeWidget* window = widget->projectWindow();
    window->clear();
    for (const auto& dtm : session_.dtms()) {
        auto* item = new QTreeWidgetItem(window); // owned by the tree
        // The tag must be stored before updateRow runs, which finds the row by it; without it the
        // new row would match no device and stay blank.
        item->setData(PlugInFrameWidget::TagColumn, Qt::UserRole, ToQString(dtm->tag()));
        // The type's icon is set only here, as updateRow does not touch it.
        item->setIcon(PlugInFrameWidget::TagColumn, DeviceTypeIcon(dtm->device().type));
        updateRow(*dtm);
    }
    // With a row current from the start, chosenTag has an answer before the user clicks. An empty
    // project leaves no current row.
    if (window->topLevelItemCount() > 0)
        window->setCurrentItem(window->topLevelItem(0));
}

// Does nothing when no row carries the tag. The search goes on after a match, so every row with
// that tag is updated.
void ProjectWindow::updateRow(const DeviceDtm& dtm) {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return;
    const DtmTexts& texts = context_.texts();
    QTreeWidget* window = widget->projectWindow();
    for (int i = 0; i < window->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = window->topLevelItem(i);
        if (tagOf(*item) != ToQString(dtm.tag()))
            continue;
        item->setText(PlugInFrameWidget::TagColumn, ToQString(dtm.tag()));
        item->setText(PlugInFrameWidget::TypeColumn, ToQString(texts.name(dtm.device().type)));
        item->setText(PlugInFrameWidget::StateColumn, ToQString(ConnectionText(dtm, texts)));
        // The icon is set only when the condition changed: this runs with every refresh.
        const DeviceCondition condition = ConditionOf(dtm);
        const QVariant shown = item->data(PlugInFrameWidget::StateColumn, kConditionRole);
        // The validity test matters for a new row: an unset QVariant reads as 0 through toInt(),
        // so a condition whose value is 0 would look already shown and its icon would never be
        // set.
        if (!shown.isValid() || shown.toInt() != static_cast<int>(condition)) {
            item->setData(PlugInFrameWidget::StateColumn, kConditionRole,
                          static_cast<int>(condition));
            item->setIcon(PlugInFrameWidget::StateColumn, ConditionIcon(condition));
        }
        item->setToolTip(PlugInFrameWidget::StateColumn,
                         ToQString(ConditionText(condition, dtm, texts)));
        item->setToolTip(PlugInFrameWidget::TagColumn, ToQString(texts.name(dtm.device().type)));
    }
}

void ProjectWindow::refreshConditions() {
    for (const auto& dtm : session_.dtms()) {
        // Comes before the row is updated, so that the row is drawn from what the DTM holds
        // afterwards.
        dtm->followAnswering();
        updateRow(*dtm);
    }
}

void ProjectWindow::retranslate() {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return;
    const DtmTexts& texts = context_.texts();
    // The labels go by position and must keep the order of PlugInFrameWidget::Column: tag, type,
    // state.
    widget->projectWindow()->setHeaderLabels({ToQString(texts.name("DeviceTag")),
                                              ToQString(texts.name("DeviceType")),
                                              ToQString(texts.name("Connection"))});
    for (const auto& dtm : session_.dtms())
        updateRow(*dtm);
}

std::optional<std::string> ProjectWindow::chosenTag() const {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return std::nullopt;
    const QTreeWidget* window = widget->projectWindow();
    // isHidden() is true when the window itself was hidden, not merely when a parent is not on
    // screen, so the choice still counts while the whole control is out of view.
    if (const QTreeWidgetItem* item = window->currentItem(); item != nullptr && !window->isHidden())
        return tagOf(*item).toStdString();
    return std::nullopt;
}

void ProjectWindow::showDeviceMenu(const QPoint& position) {
    PlugInFrameWidget* widget = context_.widget();
    if (widget == nullptr)
        return;
    QTreeWidget* window = widget->projectWindow();
    // The position is in the viewport's coordinates, which itemAt expects and which popup below
    // needs mapped to the screen. A click beside the rows finds no item and opens no menu.
    const QTreeWidgetItem* item = window->itemAt(position);
    if (item == nullptr)
        return;
    const std::string tag = tagOf(*item).toStdString();
    const DeviceDtm* device = session_.dtm(tag);
    if (device == nullptr)
        return;
    // A menu made anew for the device under the mouse; it deletes itself when closed.
    auto* menu = new QMenu(window); // owned by the project window
    menu->setObjectName(QStringLiteral("deviceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const DtmTexts& texts = context_.texts();
    const auto add = [&](std::string_view function, std::string_view caption, bool enabled) {
        QAction* action = menu->addAction(ToQString(texts.name(caption)));
        action->setObjectName(ToQString(function));
        action->setEnabled(enabled);
        // The action runs after this method has returned, so it holds its own copies of the tag
        // and the function's name; a string_view or the row's item might be gone by then.
        QObject::connect(action, &QAction::triggered, &connections_,
                         [this, tag, function = std::string(function)] { run_(tag, function); });
    };
    add(kOfflineDialogFunction, "OfflineDialog", true);
    add(kOnlineDialogFunction, "OnlineDialog", true);
    menu->addSeparator();
    // Backup and restore are offered only for a device that is online. This is decided as the menu
    // opens and is not updated while it stays open.
    add(kBackupFunction, "BackupConfiguration", device->online());
    add(kRestoreFunction, "RestoreConfiguration", device->online());
    // popup() returns at once, unlike exec(), which is why the menu lives on the heap and not in
    // this method's scope.
    menu->popup(window->viewport()->mapToGlobal(position));
}

} // namespace calden::pluginframe
