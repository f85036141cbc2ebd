#pragma once

#include <QIdentityProxyModel>

namespace calden {

// The file list of Qt's own file dialog with sizes and dates written as the application's
// locale writes them. The list itself writes them in the system's locale, which does not follow
// the language chosen in the program ("13 bytes", "12/15/26" in a French dialog). Set on a
// QFileDialog with setProxyModel; a dialog of the desktop does not use it.
class LocaleFileColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // The size and date columns of a file system model in QLocale()'s writing; everything
    // else, and any other model, as the source gives it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace calden
