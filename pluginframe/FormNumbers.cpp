#include "pluginframe/FormNumbers.h"

#include <QDate>
#include <QDateTime>

#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

namespace {

QLocale localeOf(std::uint32_t lcid) {
    // The primary language is the low ten bits of a locale identifier.
    switch (lcid & 0x3FFU) {
    case 0x07:
        return QLocale(QLocale::German, QLocale::Germany);
    case 0x0C:
        return QLocale(QLocale::French, QLocale::France);
    default:
        return QLocale::c();
    }
}

QLocale dateLocaleOf(std::uint32_t lcid) {
    const QLocale locale = localeOf(lcid);
    return locale == QLocale::c() ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

FormNumbers::FormNumbers(std::uint32_t lcid)
    : locale_(localeOf(lcid)), dateLocale_(dateLocaleOf(lcid)) {
    // Group separators are neither shown nor taken: "1.000" in German would otherwise be a
    // thousand, while a user who types a point means the decimal point (see fromScreen).
    locale_.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
}

QString FormNumbers::toScreen(const std::string& fileText) const {
    QString text = QString::fromStdString(fileText);
    double number = 0;
    if (locale_.decimalPoint() != QStringLiteral(".") && ParseParameterNumber(fileText, &number))
        text.replace(QLatin1Char('.'), locale_.decimalPoint());
    return text;
}

std::string FormNumbers::fromScreen(const QString& screenText) const {
    const QString text = screenText.trimmed();
    // The language's own writing first; a text it does not take is kept as typed, so that a
    // point (the only reading left once group separators are refused) is read as the file
    // writes it, and anything else is marked invalid as it stands. The digits are kept as
    // typed ("2,50" gives "2.50"), since values go back exactly as they came.
    bool ok = false;
    locale_.toDouble(text, &ok);
    if (!ok || locale_.decimalPoint() == QStringLiteral("."))
        return text.toStdString();
    QString fileText = text;
    fileText.replace(locale_.decimalPoint(), QStringLiteral("."));
    fileText.replace(locale_.negativeSign(), QStringLiteral("-"));
    return fileText.toStdString();
}

std::string FormNumbers::format(double value) const {
    return locale_.toString(value, 'g', 15).toStdString();
}

QString FormNumbers::fixed(double value, int decimals) const {
    QString number = locale_.toString(value, 'f', decimals);
    if (number.startsWith(locale_.negativeSign()) &&
        QString::number(value, 'f', decimals).toDouble() == 0)
        number.remove(0, locale_.negativeSign().size());
    return number;
}

QString FormNumbers::date(const QDate& date) const {
    // The language's short form, but never a year of two digits on a dated record.
    QString format = dateLocale_.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return dateLocale_.toString(date, format);
}

QString FormNumbers::dateTime(std::chrono::system_clock::time_point when) const {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    return date(local.date()) + QLatin1Char(' ') +
           dateLocale_.toString(local.time(), QLocale::ShortFormat);
}

QString FormNumbers::date(const std::string& isoDate) const {
    const QString text = QString::fromStdString(isoDate);
    const QDate parsed = QDate::fromString(text, Qt::ISODate);
    return parsed.isValid() ? date(parsed) : text;
}

} // namespace calden::pluginframe
