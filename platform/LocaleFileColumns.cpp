#include "platform/LocaleFileColumns.h"

#include <QFileSystemModel>
#include <QLocale>

namespace calden {

namespace {

// The columns of QFileSystemModel: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

} // namespace

QVariant LocaleFileColumns::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr || role != Qt::DisplayRole ||
        (index.column() != kSizeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    // Folders have no size of their own; the list leaves that cell as it is.
    if (index.column() == kSizeColumn && files->isDir(source))
        return QIdentityProxyModel::data(index, role);
    const QFileInfo file = files->fileInfo(source);
    if (index.column() == kSizeColumn)
        return QLocale().formattedDataSize(file.size());
    return QLocale().toString(file.lastModified(), QLocale::ShortFormat);
}

} // namespace calden
