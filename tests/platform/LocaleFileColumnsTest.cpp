// The file list of Qt's own file dialog in the application's locale: sizes and dates as the
// chosen language writes them, whatever the system's locale is.

#include "platform/LocaleFileColumns.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

// Sets the application's locale for the lifetime of the object.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(before_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale before_;
};

TEST(LocaleFileColumns, SizesAndDatesFollowTheApplicationsLocale) {
    const test::TemporaryDirectory directory;
    const std::string file = directory.write("report.txt", std::string(1500, 'x'));
    directory.write("folder/inner.txt", "x");

    QFileSystemModel files;
    QSignalSpy loaded(&files, &QFileSystemModel::directoryLoaded);
    const QModelIndex root = files.setRootPath(QString::fromStdString(directory.path()));
    ASSERT_TRUE(loaded.wait(10000)) << "the folder was not listed";
    LocaleFileColumns columns;
    columns.setSourceModel(&files);
    const QModelIndex listed = columns.mapFromSource(root);
    const auto row = [&](const char* name) {
        for (int r = 0; r < columns.rowCount(listed); ++r) {
            if (columns.index(r, 0, listed).data().toString() == QLatin1String(name))
                return r;
        }
        return -1;
    };
    ASSERT_GE(row("report.txt"), 0);
    ASSERT_GE(row("folder"), 0);
    const QDateTime modified = QFileInfo(QString::fromStdString(file)).lastModified();

    for (const char* name : {"fr_FR", "de_DE", "en_US"}) {
        SCOPED_TRACE(name);
        const QLocale locale{QLatin1String(name)};
        const DefaultLocale chosen(locale);
        const int report = row("report.txt");
        EXPECT_EQ(columns.index(report, 1, listed).data().toString(),
                  locale.formattedDataSize(1500));
        EXPECT_EQ(columns.index(report, 3, listed).data().toString(),
                  locale.toString(modified, QLocale::ShortFormat));
        // The name and the type are the list's own; a folder has no size.
        EXPECT_EQ(columns.index(report, 2, listed).data(), files.index(report, 2, root).data());
        EXPECT_EQ(columns.index(row("folder"), 1, listed).data(),
                  files.index(row("folder"), 1, root).data());
    }
    {
        const DefaultLocale chosen(QLocale(QStringLiteral("fr_FR")));
        EXPECT_EQ(columns.index(row("report.txt"), 1, listed).data().toString(),
                  QStringLiteral("1,46 Kio"));
    }
}

} // namespace
} // namespace calden
